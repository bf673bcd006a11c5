#pragma once

#include <QString>
#include <QStringList>

// The function keys that act on other applications' selections, and the
// matcher that recognises them in the stream of key events the keyboard
// observer reports.
//
// Keys are numbered as the settings and the matcher know them: "F2" to "F8"
// are 113 to 119, the digit keys "2" to "8" are their character codes 50 to
// 56, a Ctrl key is 17; every other key is 0.
namespace FKeys {

constexpr int kControl = 17;
constexpr int kOther = 0;
constexpr int kF2 = 113;
constexpr int kF8 = 119;

// "F2" to "F8" (case-sensitive) give 113 to 119; anything else -1.
int fkey_code(const QString &name);
// 113 to 119 give the character codes of "2" to "8"; anything else -1.
int fkey_to_digit(int code);

// Whether Ctrl+C and Ctrl+V copy and paste in the application whose window
// has this class (its instance and class names, X11's WM_CLASS). Not in a
// terminal, where Ctrl+C interrupts the running command and Ctrl+V inserts
// the next character literally, nor in an editor that takes them as
// commands of its own. True for a window of no known class.
bool copy_paste_keys_safe(const QStringList &window_class);

} // namespace FKeys

// One key event as the observer saw it.
struct KeyEvent
{
    int code = FKeys::kOther;
    bool press = true;  // false: released
    bool alt = false;   // an Alt key was held (the application sees a menu key)
    bool ctrl = false;  // a Ctrl key was held before this event
};

// A recognised function key: which role, the configured key, and whether
// the Ctrl-and-digit form was used.
struct KeyMatch
{
    enum class Role { None, Spelling, Reading };
    Role role = Role::None;
    int code = -1;
    bool digit = false;

    explicit operator bool() const { return role != Role::None; }
};

// Recognises the correction (spelling) and reading keys: the key itself, or
// its digit while a Ctrl key is held. A press with Alt never counts. The
// spelling key is tested first. The test uses the Ctrl state that earlier
// events left; each event then updates it.
class KeyMatcher
{
public:
    // Codes as fkey_code gives them; -1 switches a role off.
    void set_keys(int spelling_code, int reading_code);
    int spelling_code() const { return spelling_; }
    int reading_code() const { return reading_; }
    // At least one role has a key.
    bool active() const { return spelling_ > 0 || reading_ > 0; }

    KeyMatch feed(const KeyEvent &event);

private:
    int spelling_ = -1;
    int reading_ = -1;
    int spelling_digit_ = -1;
    int reading_digit_ = -1;
    bool ctrl_ = false;
};
