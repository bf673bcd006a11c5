#include "Checker.h"

#include <QDebug>
#include <QFile>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <vector>

namespace {

QString dictionary_name(const QString &language)
{
    if (language == QLatin1String("UK") || language == QLatin1String("NZ"))
        return QStringLiteral("en_GB");
    if (language == QLatin1String("CA"))
        return QStringLiteral("en_CA");
    if (language == QLatin1String("AU"))
        return QStringLiteral("en_AU");
    if (language == QLatin1String("ZA"))
        return QStringLiteral("en_ZA");
    return QStringLiteral("en_US");
}

// The form of a word given to the dictionary, or empty when the word is not
// checked (numbers, symbols, e-mail parts).
QString checkable(const QString &word)
{
    QString w = word;
    while (w.endsWith(QLatin1Char('\'')))
        w.chop(1);
    bool letter = false;
    for (const QChar c : w) {
        if (c.isLetter())
            letter = true;
        else if (c != QLatin1Char('\''))
            return QString();
    }
    return letter ? w : QString();
}

// Edits (insertion, deletion, substitution, swap of neighbours) between two
// words, ignoring case.
int edit_distance(const QString &a_, const QString &b_)
{
    const QString a = a_.toLower();
    const QString b = b_.toLower();
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (int i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (int j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        for (int j = 1; j <= b.size(); ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

struct Checker::Dictionary
{
    std::mutex mutex;
    std::unique_ptr<Hunspell> hunspell;

    bool spell(const QString &word)
    {
        return hunspell->spell(word.toUtf8().toStdString());
    }

    // Hunspell's suggestions, whole words one edit away first (Hunspell
    // ranks splits such as "He lo" above "Hello" for "Helo"), otherwise in
    // Hunspell's order.
    QStringList suggest(const QString &word)
    {
        QStringList near, far;
        for (const std::string &s : hunspell->suggest(word.toUtf8().toStdString())) {
            const QString suggestion = QString::fromStdString(s);
            const bool whole = !suggestion.contains(QLatin1Char(' '))
                && !suggestion.contains(QLatin1Char('-'));
            (whole && edit_distance(word, suggestion) <= 1 ? near : far) << suggestion;
        }
        return (near + far).mid(0, kMaxSuggestions);
    }
};

Checker::Checker(const QString &dictionary_dir)
    : dictionary_dir_(dictionary_dir)
{
}

Checker::~Checker() = default;

int Checker::load_descriptions(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote() << "Checker::load_descriptions - cannot read" << path << "-"
                              << file.errorString();
        return -1;
    }
    int taken = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        const int blank = line.indexOf(QLatin1Char(' '));
        if (blank <= 0 || blank == line.size() - 1)
            continue;
        QStringList &texts = descriptions_[line.left(blank)];
        if (texts.size() < kMaxDescriptions) {
            texts << line.mid(blank + 1);
            ++taken;
        }
    }
    return taken;
}

QStringList Checker::descriptions(const QString &word) const
{
    auto it = descriptions_.constFind(word);
    if (it == descriptions_.constEnd())
        it = descriptions_.constFind(word.toLower());
    return it == descriptions_.constEnd() ? QStringList() : it.value();
}

Checker::Dictionary *Checker::dictionary(const QString &language)
{
    const QString name = dictionary_name(language);
    std::lock_guard<std::mutex> lock(dictionaries_mutex_);
    auto it = dictionaries_.find(name);
    if (it != dictionaries_.end())
        return it->second.get();

    const QString aff = dictionary_dir_ + QLatin1Char('/') + name + QStringLiteral(".aff");
    const QString dic = dictionary_dir_ + QLatin1Char('/') + name + QStringLiteral(".dic");
    if (!QFile::exists(aff) || !QFile::exists(dic)) {
        qCritical().noquote() << "Checker::dictionary - missing dictionary" << dic;
        return nullptr;
    }
    auto d = std::make_unique<Dictionary>();
    d->hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                             QFile::encodeName(dic).constData());
    Dictionary *raw = d.get();
    dictionaries_.emplace(name, std::move(d));
    return raw;
}

Checker::Result Checker::check(const QString &language, const QList<RequestWord> &words,
                               QList<Finding> &findings)
{
    Dictionary *dict = dictionary(language);
    if (!dict)
        return Result::NoDictionary;
    std::lock_guard<std::mutex> lock(dict->mutex);

    // First the errors, then (when there are not too many) the suggestions,
    // the slow part.
    QList<Finding> found;
    for (int i = 0; i < words.size(); ++i) {
        const QString word = checkable(words[i].text);
        if (word.isEmpty())
            continue;
        const bool correct = dict->spell(word);

        // A word and the next one that are one word when written together,
        // while one of them is not a word on its own.
        if (i + 1 < words.size() && !words[i + 1].after_separator
            && words[i + 1].id == words[i].id + 1) {
            const QString next = checkable(words[i + 1].text);
            if (!next.isEmpty() && (!correct || !dict->spell(next))
                && dict->spell(word + next)) {
                found.append({words[i].id, QStringLiteral("nm"), {word + next}});
                ++i;
                continue;
            }
        }
        if (!correct)
            found.append({words[i].id, QStringLiteral("m"), {word}});
        if (found.size() > kMaxFindings)
            return Result::TooManyErrors;
    }
    QHash<QString, QStringList> suggested; // a word misspelled again costs nothing
    for (Finding &f : found) {
        if (f.code == QLatin1String("m")) {
            const QString word = f.suggestions.first();
            auto it = suggested.constFind(word);
            if (it == suggested.constEnd())
                it = suggested.insert(word, dict->suggest(word));
            f.suggestions = it.value();
        }
        if (!f.suggestions.isEmpty())
            findings.append(f);
    }
    return Result::Checked;
}
