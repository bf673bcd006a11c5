/*
 * Turns text into lower-cased word tokens and derives tense and time features from them.
 * build_grammar_tokens records each word's case pattern, whether the known-word check accepts it,
 * and whether a comma follows it. Tags are read here but not set by it. mark_time_expressions then
 * sets the past-time, future-time, past-verb and future-auxiliary flags from each token's word,
 * tag and neighbours, and find_past_context reads those flags while walking back from a token.
 * WordListMatcher holds tag patterns for find_token_backwards, each matched exactly or as a
 * substring.
 */
#include "GrammarRules.h"

#include "SpellingTokens.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

namespace {

bool contains_any(const QString &text, std::initializer_list<const char *> list)
{
    for (const char *entry : list) {
        if (text.contains(QLatin1String(entry)))
            return true;
    }
    return false;
}

bool is_upper_letter(QChar c)
{
    return c.isLetter() && c.isUpper();
}

const std::initializer_list<const char *> kWeekdays = {
    "sunday", "monday", "tuesday", "wednesday", "thursday", "friday",
    "saturday"};

bool is_weekday(const QString &w)
{
    return is_one_of(w, kWeekdays);
}

// Accepts misspellings. "tomoro" (starts with t, contains tomor, more than five letters) and
// "2moro" (contains 2mor, more than four letters) both count; "tom" alone does not.
bool is_tomorrow_spelling(const QString &w)
{
    if (w.contains(QLatin1String("tomor")) && w.startsWith(QLatin1Char('t'))
        && w.size() > 5)
        return true;
    if (w.contains(QLatin1String("morrow")))
        return true;
    if (w.contains(QLatin1String("2mor")) && w.size() > 4)
        return true;
    return w.contains(QLatin1String("tom")) && w.startsWith(QLatin1Char('t'))
           && w.contains(QLatin1Char('r'))
           && (w.endsWith(QLatin1Char('w')) || w.endsWith(QLatin1Char('u')))
           && w.size() > 5;
}

bool is_future_time(const GrammarTokens &tokens, int i, const QString &x)
{
    const QString &w = tokens[i].word;
    // A tomorrow-like word counts unless the token just before it is tagged IN with no comma
    // between them.
    if (is_tomorrow_spelling(w)
        && (i == 0 || tokens[i - 1].tag != QLatin1String("IN")
            || tokens[i - 1].comma_after))
        return true;
    if (is_one_of(w, {"next", "following"})
        && (x.contains(QLatin1String("day"))
            || is_one_of(x, {"month", "week", "year", "time", "meeting",
                             "session", "summer", "autumn", "winter",
                             "spring", "season"})
            || is_weekday(x)))
        return true;
    // Covers "in 3 days" and "in a few days": in stands two or three tokens back, and in the
    // second case the middle word is a.
    const bool unit =
        is_one_of(w, {"minutes", "hours", "days", "weeks", "months", "years"});
    if (unit && i >= 2 && tokens[i - 2].word == QLatin1String("in"))
        return true;
    if (unit && i >= 3 && tokens[i - 3].word == QLatin1String("in")
        && tokens[i - 2].word == QLatin1String("a"))
        return true;
    return w == QLatin1String("some") && x == QLatin1String("day");
}

bool is_past_time(const QString &w, const QString &x)
{
    if (w.contains(QLatin1String("yesterday")))
        return true;
    // Misspelled yesterday: six to ten letters, starting with y, containing ye and one of da, dy
    // or rd, as in "yesterdy".
    if (w.size() >= 6 && w.size() <= 10 && w.startsWith(QLatin1Char('y'))
        && w.contains(QLatin1String("ye"))
        && contains_any(w, {"da", "dy", "rd"}))
        return true;
    if (w == QLatin1String("ago")
        || (w == QLatin1String("a") && x == QLatin1String("go")))
        return true;
    if (w == QLatin1String("during"))
        return true;
    if (is_one_of(w, {"last", "previous"})
        && (x.contains(QLatin1String("day"))
            || is_one_of(x, {"month", "week", "year", "time", "night",
                             "evening", "morning", "afternoon", "meeting",
                             "session", "summer", "autumn", "winter",
                             "spring", "season"})
            || is_weekday(x)))
        return true;
    if (is_one_of(w, {"day", "night", "week", "month", "year"})
        && is_one_of(x, {"before", "previous"}))
        return true;
    return w == QLatin1String("until") && is_one_of(x, {"last", "recently"});
}

bool is_past_verb(const GrammarTokens &tokens, int i)
{
    const GrammarToken &t = tokens[i];
    if (!t.known || t.tag == QLatin1String("NN"))
        return false;
    const GrammarToken *p = i > 0 ? &tokens[i - 1] : nullptr;
    // A past verb is a VBD of at least four letters; or got, met or saw; or a DOD/HVD/BED-tagged
    // token whose predecessor has no comma after it and is not a wh-word.
    const bool marked =
        (t.tag == QLatin1String("VBD") && t.word.size() >= 4)
        || is_one_of(t.word, {"got", "met", "saw"})
        || (p && contains_any(t.tag, {"DOD", "HVD", "BED"}) && !p->comma_after
            && !is_one_of(p->word, {"what", "when", "where", "why", "how"}));
    if (!marked)
        return false;
    // Excludes subjunctive "if he were", verbs after has or have, and used or accustomed right
    // after to. i >= 2 here ensures p exists.
    if (t.word == QLatin1String("were") && i >= 2
        && (p->tag.contains(QLatin1String("PPS")) || p->tag == QLatin1String("NP"))
        && tokens[i - 2].word == QLatin1String("if"))
        return false;
    if (p && is_one_of(p->word, {"has", "hasn't", "have", "haven't"}))
        return false;
    if (p && is_one_of(t.word, {"used", "accustomed"})
        && p->word == QLatin1String("to"))
        return false;
    return true;
}

bool is_future_auxiliary(const GrammarTokens &tokens, int i)
{
    const GrammarToken &t = tokens[i];
    if (t.word.contains(QLatin1String("'ll")))
        return true;
    // At the first token, only a word containing 'll counts.
    if (i == 0)
        return false;
    const GrammarToken &p = tokens[i - 1];
    if (t.word == QLatin1String("able") && p.word == QLatin1String("be"))
        return true;
    // will with an upper-case first letter only (case_class 1, as in "Will") does not count.
    // Neither does a will after a comma, and or but.
    return is_one_of(t.word, {"will", "won't", "shall", "shan't"})
           && t.case_class != 1 && !p.comma_after
           && !is_one_of(p.word, {"and", "but"});
}

bool is_present_tense(const GrammarTokens &tokens, int i)
{
    const GrammarToken &t = tokens[i];
    if (t.future_aux)
        return true;
    const QString &tag = t.tag;
    // A base-form VB counts only at the start or after to.
    if (tag == QLatin1String("VB")
        && (i == 0 || tokens[i - 1].word == QLatin1String("to")))
        return true;
    return tag == QLatin1String("VBZ") || contains_any(tag, {"BER", "BEZ", "HVZ"})
           || tag == QLatin1String("HV") || tag == QLatin1String("HV*");
}

} // namespace

WordListMatcher::WordListMatcher(std::initializer_list<const char *> exact,
                                 std::initializer_list<const char *> contained)
{
    for (const char *e : exact)
        add(QLatin1String(e), false);
    for (const char *e : contained)
        add(QLatin1String(e), true);
}

void WordListMatcher::clear()
{
    entries_.fill(QString());
    contained_.fill(false);
    count_ = 0;
}

bool WordListMatcher::add(const QString &entry, bool contained)
{
    // Empty entries are refused, since an empty contained entry would match every tag. Entries
    // past kMaxEntries are dropped and add returns false.
    if (count_ >= kMaxEntries || entry.isEmpty())
        return false;
    entries_[count_] = entry;
    contained_[count_] = contained;
    ++count_;
    return true;
}

bool WordListMatcher::matches(const QString &tag) const
{
    for (int i = 0; i < count_; ++i) {
        // An exact entry must equal the tag. A contained entry may occur anywhere in it, so NN
        // matches NNS.
        if (tag == entries_[i] || (contained_[i] && tag.contains(entries_[i])))
            return true;
    }
    return false;
}

GrammarTokens build_grammar_tokens(const QString &text, const KnownWordCheck &known)
{
    GrammarTokens tokens;
    if (text.isEmpty())
        return tokens;
    QStringList pieces;
    split_text_to_tokens(text, pieces);
    // Pieces starting with a letter or digit become tokens. Other pieces only mark the previous
    // token as followed by a comma, so a comma before the first word is lost.
    for (const QString &piece : qAsConst(pieces)) {
        if (piece.isEmpty())
            continue;
        const QChar first = piece.at(0);
        if (is_letter_or_digit(&first)) {
            GrammarToken token;
            // One point for an upper-case first letter and one for an upper-case second letter:
            // "will" is 0, "Will" is 1, "WILL" is 2.
            token.case_class = (is_upper_letter(piece.at(0)) ? 1 : 0)
                               + (piece.size() > 1 && is_upper_letter(piece.at(1)) ? 1 : 0);
            token.word = piece.toLower();
            token.index = tokens.size();
            // Without a check, every token is unknown.
            token.known = known && known(token.word);
            tokens.append(token);
        } else if (piece.contains(QLatin1Char(',')) && !tokens.isEmpty()) {
            tokens.last().comma_after = true;
        }
    }
    return tokens;
}

void mark_time_expressions(GrammarTokens &tokens, int n)
{
    // Only the first n tokens are marked. The token at n-1 gets an empty next word even if more
    // tokens follow, while lookbehind still sees earlier tokens.
    n = qMin(n, tokens.size());
    for (int i = 0; i < n; ++i) {
        const QString x = i + 1 < n ? tokens[i + 1].word : QString();
        GrammarToken &t = tokens[i];
        t.future_time = is_future_time(tokens, i, x);
        t.past_time = is_past_time(t.word, x);
        t.past_verb = is_past_verb(tokens, i);
        t.future_aux = is_future_auxiliary(tokens, i);
    }
}

bool find_token_backwards(const GrammarTokens &tokens, int n,
                          const WordListMatcher &matcher, int skip,
                          int window, int &distance, int &found)
{
    n = qMin(n, tokens.size());
    if (n <= 0 || matcher.empty() || window <= 0)
        return false;
    // visited counts every token stepped over, skipped ones included, so skip 2 with window 2
    // examines nothing.
    int visited = 0;
    for (int j = n - 1; j >= 0 && visited < window; --j) {
        ++visited;
        if (visited <= skip)
            continue;
        const GrammarToken &t = tokens[j];
        if (!matcher.matches(t.tag))
            continue;
        const bool noun = is_one_of(t.tag, {"NN", "NNS", "NP"});
        // A noun right after of, with, from or by is passed over.
        if (j > 0 && noun
            && is_one_of(tokens[j - 1].word, {"of", "with", "from", "by"}))
            continue;
        // Distance counts from the end: with n 5 and a match at index 3, it is 2.
        distance = n - j;
        found = j;
        return true;
    }
    return false;
}

int find_past_context(const GrammarTokens &tokens, int last, int &distance,
                      int window)
{
    // Returns 2 for a past-time expression, 1 when a past verb sets a past context, and 0
    // otherwise. distance is the walk length plus one where a rule decided, and stays 0 when none
    // did.
    distance = 0;
    if (last <= 0 || last >= tokens.size())
        return 0;
    int start = last;
    // When the last token has a comma after it, the walk starts from the nearest earlier
    // comma-marked token, skipping the one right before last. If there is none, no context is
    // found.
    if (tokens[last].comma_after) {
        start = -1;
        for (int j = last - 2; j >= 0; --j) {
            if (tokens[j].comma_after) {
                start = j;
                break;
            }
        }
        if (start < 0)
            return 0;
    }

    bool comma_seen = false;
    bool first_person = is_one_of(tokens[start].word, {"i", "we"});
    bool boundary_crossed = false;
    bool coordinated = false;
    bool and_seen = false;
    bool subject_seen = false;
    bool reporting_seen = false;
    // Judges a token after a reporting verb. said, told or asked end with 0. Any other word ends
    // with 1, unless the reading is still first person, in which case the walk goes on.
    const auto reported = [&](const GrammarToken &t, int d, int &result) {
        // true: the search ends with result; false: it goes on.
        if (is_one_of(t.word, {"said", "told", "asked"})) {
            distance = d + 1;
            result = 0;
            return true;
        }
        if (first_person)
            return false;
        distance = d + 1;
        result = 1;
        return true;
    };

    // Covers at most window tokens. The window grows by four at each clause-boundary word and at
    // each distant past verb.
    for (int d = 0, i = start; i >= 0 && d < window; ++d, --i) {
        const GrammarToken &t = tokens[i];
        if (t.comma_after)
            comma_seen = true;
        // Past a boundary not opened by a coordinating first word, a known present-tense token
        // ends the walk with 0.
        if (boundary_crossed && !coordinated && t.known
            && is_present_tense(tokens, i))
            return 0;

        // Coordinating words count only at the starting token, where d is 0.
        const bool coordinating =
            d == 0 && is_one_of(t.word, {"and", "so", "therefore", "then"});
        if (coordinating
            || is_one_of(t.word, {"that", "if", "who", "when", "who's",
                                  "that's", "which", "while", "whom",
                                  "what's", "what", "wat", "wot"})) {
            window += 4;
            boundary_crossed = true;
            // A boundary right before the start, at the first token, or on a word with only its
            // first letter upper-case drops the first-person reading.
            if (i == start - 1 || i == 0 || t.case_class == 1)
                first_person = false;
            if (coordinating)
                coordinated = true;
        }
        const bool at_boundary = boundary_crossed;

        // Contrastive connectives end the walk with no context.
        if (is_one_of(t.word, {"but", "however", "therefore", "moreover",
                               "furthermore", "nevertheless", "consequently"}))
            return 0;
        if (t.word == QLatin1String("and") && d > 0)
            and_seen = true;
        if (is_one_of(t.tag, {"NN", "NP", "NNS", "NPS", "PPS", "PPSS"}))
            subject_seen = true;

        // A past-time expression decides before any verb test.
        if (t.past_time) {
            distance = d + 1;
            return 2;
        }
        int result = 0;
        if (t.past_verb) {
            // Beyond a boundary, a past verb decides 1 unless the reading is first person; a
            // first-person past verb there is passed over.
            if (at_boundary) {
                if (!first_person) {
                    distance = d + 1;
                    return 1;
                }
            } else if (!subject_seen
                       && is_one_of(t.word, {"did", "didn't", "made"})) {
                // did, didn't or made with no subject seen yet ends the walk with 0.
                distance = d + 1;
                return 0;
            } else if ((d >= 3 || comma_seen)
                       && !is_one_of(t.word, {"thought", "knew", "saw",
                                              "remembered", "forgot",
                                              "understood", "answered"})) {
                // A past verb three or more steps back, or after a comma, decides 1 if an and was
                // seen and d is at most 7. Otherwise it widens the window and waits for a
                // boundary.
                if (and_seen && d <= 7) {
                    distance = d + 1;
                    return 1;
                }
                window += 4;
                reporting_seen = true;
            } else if (reported(t, d, result)) {
                return result;
            }
        } else if (at_boundary && reporting_seen && reported(t, d, result)) {
            // After such a past verb, a token beyond a boundary is judged by reported.
            return result;
        }
    }
    return 0;
}

bool is_one_of(const QString &word, std::initializer_list<const char *> list)
{
    // Exact, case-sensitive comparison with each entry.
    for (const char *entry : list) {
        if (word == QLatin1String(entry))
            return true;
    }
    return false;
}

bool is_preposition_or_relative(const GrammarToken &token)
{
    return is_one_of(token.word, {"from", "of", "for", "by", "with", "in",
                                  "on", "at", "over", "their", "which", "who",
                                  "around", "against", "towards"});
}
