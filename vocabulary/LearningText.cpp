/*
 * Helpers for sorting and counting learned text: character tests on words, count maps that
 * saturate instead of overflowing, a lower-cased set with a parallel list, and clean-up of a text
 * before it is learned.
 */
#include "LearningText.h"

#include <limits>

namespace {

bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Every character of s from `from` up to (not including) `to` is a decimal
// digit, ASCII or Unicode.
bool all_decimal_digits(const QString &s, int from, int to)
{
    for (int i = from; i < to; ++i) {
        // Unlike is_all_numbers, only decimal digits pass here, so a fraction or a superscript
        // digit fails.
        if (!is_ascii_digit(s.at(i)) && s.at(i).category() != QChar::Number_DecimalDigit)
            return false;
    }
    return true;
}

} // namespace

void increment_count(CountMap &map, const QString &key)
{
    // A count read from a topic file may already be the largest a count holds.
    qint32 &count = map[key];
    // map[key] has already inserted 0 for a missing key, so a new key ends at 1.
    if (count < std::numeric_limits<qint32>::max())
        ++count;
}

void merge_counts(CountMap &target, const CountMap &source)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        qint32 &count = target[it.key()];
        // The sum is taken in 64 bits and then clamped: 2,000,000,000 plus 2,000,000,000 stores
        // 2,147,483,647.
        count = qint32(qBound<qint64>(std::numeric_limits<qint32>::min(), qint64(count) + it.value(),
                                      std::numeric_limits<qint32>::max()));
    }
}

void clear_counts(CountMap &map)
{
    map.clear();
}

bool has_phrase_punctuation(const QString &s)
{
    for (const QChar c : s) {
        const ushort u = c.unicode();
        // A single separator anywhere in s is enough: "well." gives true, and "don't" with a
        // straight apostrophe gives false.
        switch (u) {
        case '!': case '(': case ')': case '.': case '/': case ';': case '<':
        case '=': case '>': case '?': case '[': case '\\': case ']': case '{':
        case '|': case '}': case '"': case 0x00AB: case 0x00BB: case 0x2039:
        case 0x203A:
            return true;
        default:
            break;
        }
        if ((u >= 0x2018 && u <= 0x201F) || (u >= 0x2032 && u <= 0x2037)
            || (u >= 0x203D && u <= 0x2055))
            return true;
    }
    return false;
}

bool is_all_numbers(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        // ASCII characters must be 0 to 9, so a sign or a decimal point fails; above U+007F, any
        // Unicode number counts.
        if (c.unicode() <= 0x7F ? !is_ascii_digit(c) : !c.isNumber())
            return false;
    }
    return true;
}

bool is_number_with_suffix(const QString &s)
{
    const int n = s.size();
    if (n < 2)
        return false;
    if (s == QLatin1String("1st") || s == QLatin1String("2nd"))
        return true;
    const QChar last = s.at(n - 1);
    // For "1960s", the last character is s and "1960" is all digits, so the result is true.
    if ((last == QLatin1Char('c') || last == QLatin1Char('f') || last == QLatin1Char('s'))
        && all_decimal_digits(s, 0, n - 1))
        return true;
    // For "23rd", n is 4, it ends in "rd" and "23" is all digits, so the result is true; "rd"
    // alone fails n >= 3.
    return n >= 3 && s.endsWith(QLatin1String("rd")) && all_decimal_digits(s, 0, n - 2);
}

bool has_non_alphanumeric(const QString &s)
{
    for (const QChar c : s) {
        const ushort u = c.unicode();
        // Only ASCII counts as alphanumeric, so "café" or "don't" gives true.
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!alnum)
            return true;
    }
    return false;
}

bool set_contains_lower(const WordSet &set, const QString &s)
{
    return set.contains(s.toLower());
}

bool add_new_word(WordSet &set, QStringList &list, const QString &word)
{
    const QString lower = word.toLower();
    // Lower-casing before the check makes "Word" and "word" one entry, and the list gets only new
    // words, in the order they were added.
    if (set.contains(lower))
        return false;
    set.insert(lower);
    list.append(lower);
    return true;
}

QString normalise_learning_text(const QString &text)
{
    // The apostrophe's UTF-8 bytes read as Latin-1, whole or without its
    // last character.
    static const QString mojibake = QStringLiteral("\u00E2\u0080\u0099");
    static const QString mojibake_prefix = QStringLiteral("\u00E2\u0080");
    QString s = text;
    s.replace(QChar(0x2019), QLatin1Char('\''));
    s.replace(QChar(0x0060), QLatin1Char('\''));
    s.replace(QChar(0x201C), QLatin1Char('"'));
    s.replace(QChar(0x201D), QLatin1Char('"'));
    // The whole sequence is replaced before its prefix, so it becomes one apostrophe rather than
    // an apostrophe followed by its leftover character.
    s.replace(mojibake, QStringLiteral("'"));
    s.replace(mojibake_prefix, QStringLiteral("'"));
    return s.toLower();
}
