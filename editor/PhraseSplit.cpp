/*
 * Finds the bounds of the phrase around a position in a text. A phrase ends at a mark (. ? ! : ;)
 * or at a line feed, but phrase_start and phrase_end walk past marks inside numbers, ellipses,
 * initials and known abbreviations; ?, ! and ; always end a phrase. split_phrase_at writes the new
 * bounds into the caller's start and end only when they differ, and returns whether it did.
 */
#include "PhraseSplit.h"

#include "AbbreviationMap.h"
#include "SpellingTokens.h"

namespace {

// "?", "!" and ";" always end a phrase.
bool is_hard_mark(QChar c)
{
    return c == QLatin1Char('?') || c == QLatin1Char('!') || c == QLatin1Char(';');
}

bool is_a_or_p(QChar c)
{
    return c == QLatin1Char('a') || c == QLatin1Char('p');
}

// The last mark at or before `from`; -1 when there is none.
int last_mark(const QString &text, int from)
{
    for (int i = qMin(from, text.size() - 1); i >= 0; --i) {
        if (is_phrase_mark(text.at(i)))
            return i;
    }
    return -1;
}

// The first mark at or after `from`; -1 when there is none.
int first_mark(const QString &text, int from)
{
    for (int i = qMax(from, 0); i < text.size(); ++i) {
        if (is_phrase_mark(text.at(i)))
            return i;
    }
    return -1;
}

int last_newline(const QString &text, int from)
{
    // The guard stops a negative from, which QString::lastIndexOf would count from the end.
    return from < 0 ? -1 : text.lastIndexOf(QLatin1Char('\n'), from);
}

int first_newline(const QString &text, int from)
{
    return text.indexOf(QLatin1Char('\n'), qMax(from, 0));
}

// Whether the run of letters that ends just before the mark at `mark` is a
// known abbreviation of one to four letters.
bool abbreviation_before(const QString &text, int mark, const QSet<QString> &abbreviations)
{
    // For "Dr." this looks up "Dr"; a run of five or more letters is never an abbreviation.
    int begin = mark;
    while (begin > 0 && text.at(begin - 1).isLetter())
        --begin;
    const int length = mark - begin;
    return length >= 1 && length <= 4 && abbreviations.contains(text.mid(begin, length));
}

// An initial ("J."), "a.m."/"p.m." or "5p." before the mark at `mark`, given
// which letters may stand before it.
bool initial_before(const QString &text, int mark, bool m_allowed)
{
    // The callers make sure mark is at least 2. "J. " and "5p." pass; "Mr." fails on its r, and
    // "map." fails on the a before its p.
    const QChar before = text.at(mark - 1);
    const QChar second = text.at(mark - 2);
    const bool letter = before.isUpper() || is_a_or_p(before) || (m_allowed && before == QLatin1Char('m'));
    if (!letter)
        return false;
    return !is_letter_or_digit(second) || (second.isDigit() && is_a_or_p(before));
}

int phrase_start(const QString &text, int pos, const QSet<QString> &abbreviations)
{
    // Each continue moves p to an earlier mark, and a break keeps p as the mark the phrase
    // follows.
    int p = last_mark(text, pos);
    while (p >= 1) {
        const QChar mark = text.at(p);
        if (is_hard_mark(mark))
            break;
        if (text.at(p - 1).isDigit() && p + 1 < text.size() && text.at(p + 1).isDigit()) {
            p = last_mark(text, p - 1);  // "3.5", "10:30"
            continue;
        }
        if (p >= 3 && text.at(p - 1) == QLatin1Char('.') && text.at(p - 2) == QLatin1Char('.')) {
            p = last_mark(text, p - 3);  // an ellipsis
            continue;
        }
        // Searching from p - 3 passes over the character before the initial, which may be the
        // first stop of "a.m."; a mark found exactly at p - 3 is passed over as well.
        if (p >= 3 && initial_before(text, p, true)) {
            const int old = p;
            p = last_mark(text, p - 3);
            if (p + 3 == old && p >= 1)
                p = last_mark(text, p - 1);
            continue;
        }
        if (text.at(p - 1).isLetter()) {
            if (abbreviation_before(text, p, abbreviations)) {
                p = last_mark(text, p - 1);
                continue;
            }
            break;
        }
        break;
    }
    // With no mark and no line feed before pos, both values are -1 and the phrase starts at 0.
    const int q = last_newline(text, pos);
    return qMax(p, q) + 1;
}

int phrase_end(const QString &text, int pos, const QSet<QString> &abbreviations)
{
    const int length = text.size();
    int q = first_mark(text, pos);
    while (q >= 0 && q < length - 1) {
        if (is_hard_mark(text.at(q)))
            break;
        // Only the character after the mark is checked here, so ".5" is passed over as well.
        if (text.at(q + 1).isDigit()) {
            q = first_mark(text, q + 1);
            continue;
        }
        if (q < length - 4 && text.at(q + 1) == QLatin1Char('.') && text.at(q + 2) == QLatin1Char('.')) {
            q = first_mark(text, q + 3);  // an ellipsis
            continue;
        }
        // The first initial may not be "m". A second initial needs its stop two characters later,
        // after an upper-case letter or "m", as in "a.m."; a third needs an upper-case letter, as
        // in "J.R.R.". The loop then looks again at whatever mark the search stopped at.
        if (q < length - 4 && q >= 2 && initial_before(text, q, false)) {
            int old = q;
            q = first_mark(text, q + 1);
            auto initial_at = [&](bool m_allowed) {
                if (q != old + 2 || text.at(q) != QLatin1Char('.'))
                    return false;
                const QChar before = text.at(q - 1);
                return before.isUpper() || (m_allowed && before == QLatin1Char('m'));
            };
            if (initial_at(true)) {  // a second initial, "a.m."
                old = q;
                q = first_mark(text, q + 1);
                if (initial_at(false))  // a third initial
                    q = first_mark(text, q + 1);
            }
            continue;
        }
        if (q >= 1 && text.at(q - 1).isLetter() && abbreviation_before(text, q, abbreviations)) {
            q = first_mark(text, q + 1);
            continue;
        }
        break;
    }
    // A line feed that comes before the mark ends the phrase. When the character after it is
    // neither a letter nor a digit, such as a second line feed, the first line feed is taken into
    // the phrase.
    const int n = first_newline(text, pos);
    if (q >= 0 && (n < 0 || n > q))
        return q + 1;
    if (n >= 0) {
        if (n + 1 < length && !is_letter_or_digit(text.at(n + 1)))
            return n + 1;
        return n;
    }
    return length;
}

} // namespace

bool is_phrase_mark(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!')
           || c == QLatin1Char(':') || c == QLatin1Char(';');
}

bool split_phrase_at(int pos, const QString &text, int &start, int &end,
                     const QSet<QString> &abbreviations)
{
    if (pos < 0 || text.isEmpty() || pos >= text.size())
        return false;
    const int new_start = phrase_start(text, pos, abbreviations);
    // A position on a mark belongs to the phrase after it: in "Hi." position 2 gives start 3,
    // which is the text's end, so the result is false.
    if (new_start >= text.size())
        return false;
    // start is past pos when pos lies on the boundary mark or line feed itself.
    const int new_end = phrase_end(text, qMax(pos, new_start), abbreviations);
    if (new_start == start && new_end == end)
        return false;
    start = new_start;
    end = new_end;
    return true;
}

const QSet<QString> &abbreviation_words(const AbbreviationMap *map)
{
    // A null map gives an empty set that lives as long as the program, so the returned reference
    // stays valid.
    static const QSet<QString> none;
    return map ? map->words() : none;
}
