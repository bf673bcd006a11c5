#include "FKeys.h"

namespace FKeys {

int fkey_code(const QString &name)
{
    if (name.size() != 2 || name.at(0) != QLatin1Char('F'))
        return -1;
    const int n = name.at(1).unicode() - '0';
    return n >= 2 && n <= 8 ? kF2 + n - 2 : -1;
}

int fkey_to_digit(int code)
{
    return code >= kF2 && code <= kF8 ? '2' + code - kF2 : -1;
}

bool copy_paste_keys_safe(const QStringList &window_class)
{
    // Terminals mostly carry "term" or "rxvt" in their names (xterm,
    // gnome-terminal, xfce4-terminal, terminator, urxvt); the others by name.
    static const QStringList others = {
        QStringLiteral("alacritty"), QStringLiteral("emacs"),    QStringLiteral("foot"),
        QStringLiteral("footclient"), QStringLiteral("guake"),   QStringLiteral("gvim"),
        QStringLiteral("kgx"),       QStringLiteral("kitty"),    QStringLiteral("konsole"),
        QStringLiteral("org.gnome.console"), QStringLiteral("sakura"), QStringLiteral("st"),
        QStringLiteral("st-256color"), QStringLiteral("tilda"),  QStringLiteral("tilix"),
        QStringLiteral("yakuake")};
    for (const QString &name : window_class) {
        const QString lower = name.toLower();
        if (lower.contains(QLatin1String("term")) || lower.contains(QLatin1String("rxvt"))
            || others.contains(lower))
            return false;
    }
    return true;
}

} // namespace FKeys

void KeyMatcher::set_keys(int spelling_code, int reading_code)
{
    spelling_ = spelling_code > 0 ? spelling_code : -1;
    reading_ = reading_code > 0 ? reading_code : -1;
    spelling_digit_ = FKeys::fkey_to_digit(spelling_);
    reading_digit_ = FKeys::fkey_to_digit(reading_);
}

KeyMatch KeyMatcher::feed(const KeyEvent &event)
{
    KeyMatch match;
    if (event.press && !event.alt && event.code > 0) {
        auto matches = [&](int code, int digit) {
            return code > 0 && (event.code == code || (ctrl_ && event.code == digit));
        };
        if (matches(spelling_, spelling_digit_))
            match = {KeyMatch::Role::Spelling, spelling_, event.code != spelling_};
        else if (matches(reading_, reading_digit_))
            match = {KeyMatch::Role::Reading, reading_, event.code != reading_};
    }
    ctrl_ = event.code == FKeys::kControl ? event.press : event.ctrl;
    return match;
}
