/*
 * Estimates, from the tagged tokens before the cursor, whether the subject of the word being typed
 * is singular or plural, and which verb form the next word should take. detect_subject_number
 * tries a cardinal number first; after a preposition or relative it searches backwards for the
 * subject instead. token_number reads one token's number from its tag, word and neighbours, and
 * token_number_agreed rejects a number that the previous token contradicts.
 * detect_expected_verb_form takes that subject number and looks back from the last token for a
 * coordinated verb, a relative's noun, a subjunctive clause and past context.
 */
#include "SubjectNumber.h"

#include <initializer_list>

namespace {

// Each matcher is built on first use and then shared by every call.
const WordListMatcher &subject_matcher()
{
    static const WordListMatcher m({"BE", "PN"},
                                   {"NN", "NP", "PPS", "BED", "BEM", "BEZ", "BER"});
    return m;
}

const WordListMatcher &one_matcher()
{
    static const WordListMatcher m({}, {"PN"});
    return m;
}

const WordListMatcher &verb_matcher()
{
    static const WordListMatcher m({"VB", "VBZ", "VBD"}, {"BE", "DO", "HV", "MD"});
    return m;
}

const WordListMatcher &noun_matcher()
{
    static const WordListMatcher m({}, {"NN", "NP"});
    return m;
}

const WordListMatcher &noun_or_pronoun_matcher()
{
    static const WordListMatcher m({}, {"NN", "NP", "PPS"});
    return m;
}

bool is_indefinite_pronoun(const QString &w)
{
    return is_one_of(w, {"everyone", "everybody", "anyone", "anybody",
                         "someone", "somebody"});
}

bool is_month_or_weekday(const QString &w)
{
    return is_one_of(w, {"january", "february", "march", "april", "may",
                         "june", "july", "august", "september", "october",
                         "november", "december", "saturday", "sunday",
                         "monday", "tuesday", "wednesday", "thursday",
                         "friday"});
}

// Any four characters starting with 19, 20 or 21 count, so "1999" and "2100" are years.
bool is_year(const QString &w)
{
    return w.size() == 4
           && (w.startsWith(QLatin1String("19")) || w.startsWith(QLatin1String("20"))
               || w.startsWith(QLatin1String("21")));
}

bool is_subjunctive_verb(const QString &w)
{
    return is_one_of(w, {"demand", "demands", "request", "requests", "ask", "asks"});
}

// Needs t >= 2, because it reads the two tokens before t.
bool comma_in_two_before(const GrammarTokens &tokens, int t)
{
    return tokens[t - 1].comma_after || tokens[t - 2].comma_after;
}

// How many tokens before t a phrase-opening preposition or relative stands
// (1, 2, or 3 across an article); 0 when none does.
int skip_to_phrase(const GrammarTokens &tokens, int t)
{
    if (is_preposition_or_relative(tokens[t - 1]))
        return 1;
    if (is_preposition_or_relative(tokens[t - 2]))
        return 2;
    // Example: in "of the red car" with t at "car", "the" (AT) is at t - 2 and "of" is at t - 3
    // with no comma after it, which gives 3.
    if (t >= 3
        && (tokens[t - 1].tag == QLatin1String("AT")
            || tokens[t - 2].tag == QLatin1String("AT"))
        && !tokens[t - 3].comma_after && is_preposition_or_relative(tokens[t - 3]))
        return 3;
    return 0;
}

// Looks through a phrase that opens before token t for the noun it belongs
// to ("the friends of my brother ..."); t is at least token 2.
int refine_subject_number(const GrammarTokens &tokens, int r, int t,
                          const WordListMatcher &matcher)
{
    // A comma in the two tokens before the subject cuts it off from any phrase, so the number
    // already found stands.
    if (comma_in_two_before(tokens, t))
        return r;
    const int k = skip_to_phrase(tokens, t);
    if (k == 0)
        return r;
    int distance = 0;
    int u = -1;
    // The owning noun is searched from k tokens back with the window bounds k and k + 5, and it
    // must be a known token.
    if (!find_token_backwards(tokens, t, matcher, k, k + 5, distance, u)
        || !tokens[u].known)
        return r;
    const int r2 = token_number_agreed(tokens, u);
    if (r2 == 0)
        return r;
    // A second step needs two tokens before u, because comma_in_two_before and skip_to_phrase read
    // them.
    if (u <= 1 || comma_in_two_before(tokens, u))
        return r2;
    const int k2 = skip_to_phrase(tokens, u);
    if (k2 == 0)
        return r2;
    int v = -1;
    if (!find_token_backwards(tokens, u, matcher, k2, k2 + 3, distance, v)
        || !tokens[v].known)
        return r2;
    const int r3 = token_number_agreed(tokens, v);
    return r3 != 0 ? r3 : r2;
}

} // namespace

int cardinal_number_before(const GrammarTokens &tokens, int n)
{
    n = qMin(n, tokens.size());
    if (n < 1)
        return 0;
    // Adjectives, gerunds and singular nouns may stand between a number and
    // the word being typed ("two big ..."); the first other token is the one
    // that may be the number.
    int i = n - 1;
    // The loop stops at token 0, which is tested for CD whatever its tag. Example: in "two big", i
    // reaches 0 at "two" (CD), and the result is 2.
    while (i > 0 && is_one_of(tokens[i].tag, {"NN", "JJ", "VBG"}))
        --i;
    const GrammarToken &t = tokens[i];
    if (!t.known || t.comma_after || t.tag != QLatin1String("CD"))
        return 0;
    // Only "one" and "1" are singular; every other known cardinal without a comma after it, such
    // as "three" or "25", is plural.
    return (t.word == QLatin1String("one") || t.word == QLatin1String("1")) ? 1 : 2;
}

int token_number(const GrammarTokens &tokens, int t)
{
    const GrammarToken &tok = tokens[t];
    const GrammarToken *prev = t > 0 ? &tokens[t - 1] : nullptr;
    const GrammarToken *next = t + 1 < tokens.size() ? &tokens[t + 1] : nullptr;
    const bool next_modal =
        next && (next->tag == QLatin1String("MD") || next->word == QLatin1String("will"));

    int r = 0;
    // A plural tag gives 2, except for "i" and except when a modal follows, since the verb then
    // shows no number.
    if (is_one_of(tok.tag, {"NNS", "NPS", "PPSS"}) && tok.word != QLatin1String("i")
        && !(next && next->tag == QLatin1String("MD"))) {
        r = 2;
    } else if (is_one_of(tok.tag, {"NN", "NP", "PPS", "PN"})
               || tok.word == QLatin1String("i")) {
        if (next_modal) {
            // After a modal the number does not show in the verb.
            r = (tok.tag == QLatin1String("PN") || is_indefinite_pronoun(tok.word)) ? 1 : 0;
        } else {
            // A singular noun or pronoun subject; "I" takes the base form.
            r = tok.word == QLatin1String("i") ? 0 : 1;
            // Example: in "a number of", with "number" tagged NN and "of" tagged IN, the noun is
            // taken as plural.
            if (prev && prev->word == QLatin1String("a") && tok.tag == QLatin1String("NN")
                && tok.word == QLatin1String("number") && next
                && next->tag == QLatin1String("IN"))
                r = 2;
        }
    } else if (tok.tag == QLatin1String("VBG")
               && (t == 0 || tok.case_class == 1 || (prev && prev->comma_after)
                   || (prev && is_one_of(prev->word, {"the", "a", "an"})))) {
        // A VBG token counts as a singular subject at the start, when case_class is 1, after a
        // comma, or after an article.
        r = 1;
    }

    // A cardinal before the token decides the number and overrides r, except before "index".
    if (prev && prev->tag == QLatin1String("CD") && tok.word != QLatin1String("index")) {
        if (is_one_of(prev->word, {"thousand", "million", "billion", "trillion"})
            && is_one_of(tok.word, {"investment", "estate", "fund", "capital",
                                    "deficit", "proficit"}))
            return r;
        // The result is singular after one, only or single, next to a month or weekday, after a
        // year, and before dollars, pounds, kilograms, grams or years: "ten dollars" gives 1.
        if (is_one_of(prev->word, {"one", "1", "only", "single"})
            || is_month_or_weekday(prev->word)
            || (next && is_month_or_weekday(next->word)) || is_year(prev->word)
            || is_one_of(tok.word, {"dollars", "pounds", "kilograms", "grams", "years"}))
            return 1;
        // Among the other words, spans of time give 1 ("two days") and everything else gives 2
        // ("two cars").
        return is_one_of(tok.word, {"days", "months", "weeks", "hours", "minutes",
                                    "seconds"})
                   ? 1
                   : 2;
    }
    return r;
}

int token_number_agreed(const GrammarTokens &tokens, int t)
{
    const int r = token_number(tokens, t);
    if (r == 0)
        return 0;
    if (t > 0) {
        const GrammarToken &prev = tokens[t - 1];
        // If a known previous token has a different nonzero number, it contradicts this one and no
        // number is given. A cardinal before is skipped here, because token_number has already
        // read it.
        if (prev.known && prev.tag != QLatin1String("CD")) {
            const int rp = token_number(tokens, t - 1);
            if (rp != 0 && rp != r)
                return 0;
        }
    }
    return r;
}

int subject_number_by_search(const GrammarTokens &tokens, int n, int skip)
{
    n = qMin(n, tokens.size());
    int distance = 0;
    int s = -1;
    int r = 0;
    // The subject is searched from the last token with the window bounds skip and skip + 5; skip
    // is where detect_subject_number saw the preposition or relative.
    const bool found = find_token_backwards(tokens, n - 1, subject_matcher(), skip,
                                            skip + 5, distance, s);
    if (found) {
        r = token_number_agreed(tokens, s);
        // A PPS subject with at least two tokens before it may close a phrase, so
        // refine_subject_number looks for the noun that the phrase belongs to.
        if (r != 0 && s >= 2 && tokens[s].tag == QLatin1String("PPS")) {
            r = refine_subject_number(tokens, r, s, subject_matcher());
            if (r == 0)
                return 0;
        }
    }
    if (!found || r == 0) {
        // As a fallback, only the word "one" found through one_matcher counts, and it counts as
        // singular.
        int o = -1;
        if (!find_token_backwards(tokens, n - 1, one_matcher(), skip, skip + 5,
                                  distance, o)
            || tokens[o].word != QLatin1String("one"))
            return 0;
        r = 1;
        s = o;
        if (s >= 2 && !tokens[s].tag.contains(QLatin1String("PPS"))) {
            r = refine_subject_number(tokens, r, s, subject_matcher());
            if (r == 0)
                return 0;
        }
    }
    // A subject right after a known token tagged VB, VBZ, WDT, WPS or MD, or carrying an HV tag,
    // or after "and", is reported as an object whatever its number.
    if (s > 0 && tokens[s].known) {
        const GrammarToken &prev = tokens[s - 1];
        if (prev.known
            && (is_one_of(prev.tag, {"VB", "VBZ", "WDT", "WPS", "MD"})
                || prev.tag.contains(QLatin1String("HV"))
                || prev.word == QLatin1String("and")))
            return kObject;
    }
    return r;
}

int detect_subject_number(const GrammarTokens &tokens, int n)
{
    n = qMin(n, tokens.size());
    if (n < 1)
        return kNumberUnknown;
    const int r = cardinal_number_before(tokens, n);
    // The search runs only with four or more tokens and no cardinal result. A preposition or
    // relative two or three tokens from the end sets the skip. Example: in "the books of my" (n =
    // 4), "of" is at n - 2, which gives a skip of 1.
    if (n >= 4 && r != 1 && r != 2) {
        if (is_preposition_or_relative(tokens[n - 2]))
            return subject_number_by_search(tokens, n, 1);
        if (is_preposition_or_relative(tokens[n - 3]))
            return subject_number_by_search(tokens, n, 2);
    }
    return r;
}

bool is_modal(const GrammarToken &token)
{
    return token.tag == QLatin1String("MD")
           || is_one_of(token.word, {"gotta", "cant", "cent"});
}

int detect_expected_verb_form(const GrammarTokens &tokens, int n, int last,
                              int subject_number)
{
    n = qMin(n, tokens.size());
    // last must be the index of a typed token; any other value gives no form.
    if (last < 0 || last >= n)
        return kNoForm;
    const int u = subject_number;
    const GrammarToken &l = tokens[last];
    bool third = false;
    bool subjunctive = false;
    bool base = false;

    // Person is worked out only after a token that is not the first one, not "to", and not tagged
    // PPSS or NNS.
    if (last != 0 && l.word != QLatin1String("to")
        && !is_one_of(l.tag, {"PPSS", "NNS"})) {
        bool third_person = false;
        int distance = 0;
        int s = -1;
        if (l.tag == QLatin1String("CC") && is_one_of(l.word, {"and", "but", "or"})) {
            // After and, but or or, the nearest verb within 8 tokens sets the form. A VBZ verb or
            // "has" asks for third person unless the subject is plural; a VB verb asks for the
            // base form unless the subject is singular.
            if (find_token_backwards(tokens, last, verb_matcher(), 0, 8, distance, s)) {
                if (u != 2
                    && (tokens[s].tag == QLatin1String("VBZ")
                        || tokens[s].word == QLatin1String("has")))
                    third_person = true;
                else if (u != 1 && tokens[s].tag == QLatin1String("VB"))
                    base = true;
            }
        } else if (is_one_of(l.word, {"which", "who", "whom"}) && last >= 2) {
            // After which, who or whom, an NN or NP noun within 10 tokens asks for third person
            // unless the subject is plural.
            if (find_token_backwards(tokens, last, noun_matcher(), 0, 10, distance, s)
                && u != 2
                && is_one_of(tokens[s].tag, {"NN", "NP"}))
                third_person = true;
        }
        if (third_person) {
            third = true;
            // A noun or pronoun within 3 tokens that comes after "that" preceded by demand,
            // request or ask makes the clause subjunctive, and the third-person form is dropped.
            if (last >= 2
                && find_token_backwards(tokens, last, noun_or_pronoun_matcher(), 0,
                                        3, distance, s)
                && s >= 2 && tokens[s - 1].word == QLatin1String("that")
                && is_subjunctive_verb(tokens[s - 2].word)) {
                third = false;
                subjunctive = true;
            }
        }
    }

    bool past = false;
    // Past context is not sought after "to", a BE or DO tag, or a modal.
    if (l.word != QLatin1String("to") && !l.tag.contains(QLatin1String("BE"))
        && !l.tag.contains(QLatin1String("DO")) && !is_modal(l)) {
        int distance = 0;
        past = find_past_context(tokens, last, distance, 10) != 0;
    }

    // The order of precedence is third person, then a singular subject at half weight, then the
    // base form, then the past form; a subjunctive clause skips both third-person results.
    if (!subjunctive && (third || u == 1))
        return third ? kThirdPerson : kThirdPersonHalf;
    if (base)
        return kBaseForm;
    return past ? kPastForm : kNoForm;
}
