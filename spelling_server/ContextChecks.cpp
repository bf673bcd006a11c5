/*
 * Scores how well a word fits its neighbours with an interpolated triple, pair and single-word
 * model over the LanguageData counts, and uses that score in three checks that check() runs at
 * each word of a stretch. article() and agreement() propose a grammatical form, and confused()
 * proposes another word of the same set. Each check then compares window_score() for the candidate
 * with window_score() for the word in place through advantage(). A check reports only when that
 * gain passes its margin, so sets_ must be built by the constructor before any check runs.
 */
#include "ContextChecks.h"

#include "LanguageData.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Words learners write in place of one another; each line is one set.
const std::initializer_list<std::initializer_list<const char *>> kConfusionSets = {
    {"their", "there", "they're"}, {"to", "too", "two"}, {"your", "you're"},
    {"its", "it's"}, {"of", "off"}, {"then", "than"}, {"where", "were", "wear", "we're"},
    {"know", "no", "now"}, {"write", "right"}, {"hear", "here"}, {"new", "knew"},
    {"which", "witch"}, {"quite", "quiet"}, {"lose", "loose"}, {"accept", "except"},
    {"affect", "effect"}, {"weather", "whether"}, {"piece", "peace"}, {"whose", "who's"},
    {"brake", "break"}, {"buy", "by", "bye"}, {"passed", "past"}, {"threw", "through"},
    {"sea", "see"}, {"week", "weak"}, {"hole", "whole"}, {"meat", "meet"}, {"one", "won"},
    {"advice", "advise"}, {"dessert", "desert"}, {"principal", "principle"},
    {"stationary", "stationery"}, {"bare", "bear"}, {"plain", "plane"}, {"tail", "tale"},
    {"wait", "weight"}, {"waste", "waist"}, {"aloud", "allowed"}, {"board", "bored"},
    {"course", "coarse"}, {"fair", "fare"}, {"flour", "flower"}, {"hour", "our"},
    {"made", "maid"}, {"pair", "pear"}, {"road", "rode"}, {"role", "roll"},
    {"steal", "steel"}, {"wood", "would"}, {"been", "being"}, {"lead", "led"},
    {"cloths", "clothes"}, {"breath", "breathe"}, {"loan", "lone"}, {"mist", "missed"},
    {"guessed", "guest"}, {"chose", "choose"}, {"lightning", "lightening"},
    {"sight", "site", "cite"}, {"council", "counsel"}, {"thrown", "throne"},
};

// How much better (natural log) another word of the set must fit.
constexpr double kConfusedMargin = 2.0;
// How much better the agreeing verb or article must fit.
constexpr double kGrammarMargin = 0.5;
// Interpolation weights of the triple, pair and single-word estimates.
constexpr double kTripleWeight = 0.5;
// With a triple the single-word estimate gets the rest, 1 - 0.5 - 0.4 = 0.1; without one,
// log_probability() weighs pair and single as 0.8 and 0.2.
constexpr double kPairWeight = 0.4;

bool one_of(const std::string &w, std::initializer_list<const char *> list)
{
    for (const char *x : list) {
        if (w == x)
            return true;
    }
    return false;
}

// Words after which a pronoun and a bare verb agree ("did he go", "let it
// go", "that he go" in a demand).
bool bare_verb_allowed_after(const std::string &w)
{
    return one_of(w, {"do", "does", "did", "don't", "doesn't", "didn't", "will", "would", "can",
                      "could", "shall", "should", "may", "might", "must", "let", "make", "makes",
                      "made", "help", "helps", "helped", "see", "sees", "saw", "watch", "watched",
                      "hear", "heard", "have", "has", "had", "to", "that", "won't", "wouldn't",
                      "can't", "couldn't", "shouldn't", "mustn't", "why", "not"});
}

// Words that start a clause before a subject "it" or "you" (elsewhere the
// two may be objects: "make it work", "told you goes").
bool clause_start(const std::string &w)
{
    return one_of(w, {"and", "but", "so", "because", "then", "when", "if", "while", "although",
                      "since", "until", "after", "before", "now", "where", "as", "or"});
}

} // namespace

// Maps each word to the other words of its set, so "to" gets "too" and "two". A word listed in
// several sets would get all their members once each, and never itself.
ContextChecks::ContextChecks(const LanguageData &data)
    : data_(data)
{
    for (const auto &set : kConfusionSets) {
        for (const char *w : set) {
            std::vector<std::string> &others = sets_[w];
            for (const char *o : set) {
                if (std::string(o) != w
                    && std::find(others.begin(), others.end(), o) == others.end())
                    others.emplace_back(o);
            }
        }
    }
}

double ContextChecks::log_probability(const std::string &word, const std::string &previous,
                                      const std::string &before_previous) const
{
    // At least 1, so an empty pair table does not divide by zero.
    const double total = double(std::max<std::uint64_t>(data_.pair_total(), 1));
    // The added half count keeps single above 0 for an unseen word, so every branch below gives p
    // > 0 and the log is finite.
    const double single = (double(data_.right_total(word)) + 0.5) / total;
    double pair = 0, triple = 0;
    bool has_pair = false, has_triple = false;
    if (!previous.empty()) {
        const std::uint64_t left = data_.left_total(previous);
        // A context that was never seen leaves its estimate out of the mix instead of counting it
        // as 0.
        if (left > 0) {
            has_pair = true;
            pair = double(data_.count(previous, word)) / double(left);
        }
        if (!before_previous.empty()) {
            const std::uint64_t both = data_.count(before_previous, previous);
            if (both > 0) {
                has_triple = true;
                triple = double(data_.count(before_previous, previous, word)) / double(both);
            }
        }
    }
    // With pair_total 1000, right_total 9, left_total(previous) 200 and count(previous, word) 20:
    // single = 9.5 / 1000 = 0.0095 and pair = 0.1. With no triple, p = 0.8 * 0.1 + 0.2 * 0.0095 =
    // 0.0819.
    double p;
    if (has_triple)
        p = kTripleWeight * triple + kPairWeight * pair + (1 - kTripleWeight - kPairWeight) * single;
    else if (has_pair)
        p = 0.8 * pair + 0.2 * single;
    else
        p = single;
    return std::log(p);
}

double ContextChecks::window_score(const std::vector<std::string> &words, size_t index,
                                   const std::string &word) const
{
    // Returns the candidate at index and the stretch elsewhere, so the words after index are
    // scored with the candidate as their context.
    const auto at = [&](size_t j) -> const std::string & { return j == index ? word : words[j]; };
    static const std::string none;
    double s = 0;
    // Scores the word at index and up to two after it, the positions whose context can include
    // index; an empty entry ends the window. For "went their yesterday" with index 1, this sums
    // log P(their | went) and log P(yesterday | their, went).
    for (size_t j = index; j < words.size() && j <= index + 2; ++j) {
        if (at(j).empty())
            break;
        const std::string &p1 = j >= 1 ? at(j - 1) : none;
        // The word two back is used only when the one before it is known, so a triple never spans
        // an empty entry.
        const std::string &p2 = j >= 2 && !p1.empty() ? at(j - 2) : none;
        s += log_probability(at(j), p1, p2);
    }
    return s;
}

double ContextChecks::advantage(const std::vector<std::string> &words, size_t index,
                                const std::string &word) const
{
    // Natural-log ratio of the two window scores. It is 0 when they are equal; 2.0 means the
    // candidate's window is about e^2 ≈ 7.4 times as likely.
    return window_score(words, index, word) - window_score(words, index, words[index]);
}

double ContextChecks::best_alternative(const std::vector<std::string> &words, size_t i,
                                       std::string &better) const
{
    // Cleared first, so callers find it empty whenever no candidate qualifies.
    better.clear();
    const auto it = sets_.find(words[i]);
    if (it == sets_.end())
        return -1e9;
    const std::string none;
    const std::string &left = i > 0 ? words[i - 1] : none;
    const std::string &right = i + 1 < words.size() ? words[i + 1] : none;
    // A word at either end of the stretch, or beside an empty entry, is never judged.
    if (left.empty() || right.empty())
        return -1e9; // too little context
    double best = -1e9;
    for (const std::string &other : it->second) {
        // The other word must be seen with a neighbour at least.
        if (data_.count(left, other) == 0 && data_.count(other, right) == 0)
            continue;
        const double gain = advantage(words, i, other);
        // The comparison is strict, so on equal gains the earlier word of the set is kept. best
        // stays -1e9 when no other word passed the neighbour test.
        if (gain > best) {
            best = gain;
            better = other;
        }
    }
    return best;
}

bool ContextChecks::confused(const std::vector<std::string> &words, size_t i,
                             std::string &better) const
{
    return best_alternative(words, i, better) > kConfusedMargin;
}

std::string ContextChecks::third_person(const std::string &base) const
{
    // Irregular forms come first; "are" and "am" map to "is", so agreement() can turn "he are"
    // into "he is".
    if (base == "have")
        return "has";
    if (base == "are" || base == "am")
        return "is";
    // A one-letter base gives no form.
    if (base.size() < 2)
        return std::string();
    const std::string stem = base.substr(0, base.size() - 1);
    const std::string forms[] = {stem + "ies", base + "es", base + "s"};
    // Tries "ies" only for a base ending in y, then "es", then "s", and returns the first that the
    // lexicon tags VBZ. For example, "go" yields "goes" before "gos" is tried.
    for (const std::string &f : forms) {
        if ((f != forms[0] || base.back() == 'y') && data_.has_tag(f, "VBZ"))
            return f;
    }
    return std::string();
}

std::string ContextChecks::base_form(const std::string &third) const
{
    if (third == "has")
        return "have";
    if (third.size() < 3 || third.back() != 's')
        return std::string();
    // Candidates drop "s", then "es", and for a word ending in "ies" the y form is tried first. A
    // candidate is accepted only if it is tagged VB and third_person() maps it back to the input:
    // "carries" tries "carry", which gives "carries" again.
    std::vector<std::string> forms{third.substr(0, third.size() - 1),
                                   third.substr(0, third.size() - 2)};
    if (third.size() > 4 && third.compare(third.size() - 3, 3, "ies") == 0)
        forms.insert(forms.begin(), third.substr(0, third.size() - 3) + "y");
    for (const std::string &f : forms) {
        if (data_.has_tag(f, "VB") && third_person(f) == third)
            return f;
    }
    return std::string();
}

bool ContextChecks::agreement(const std::vector<std::string> &words, size_t i,
                              std::string &better) const
{
    // The pronoun subject must stand right before the verb, so the first word has none.
    if (i == 0)
        return false;
    const std::string &subject = words[i - 1];
    const std::string &verb = words[i];
    const std::string before = i >= 2 ? words[i - 2] : std::string();
    const bool third = one_of(subject, {"he", "she", "it"});
    const bool other = one_of(subject, {"i", "we", "they", "you"});
    if (!third && !other)
        return false;
    // An empty entry before the pronoun, or a word after which a bare verb is right ("did he go"),
    // leaves the case unclear.
    if (i >= 2 && (before.empty() || bare_verb_allowed_after(before)))
        return false;
    // "it" and "you" count as subjects only at the stretch start or after a clause start, so "make
    // it work" is skipped.
    if ((subject == "it" || subject == "you") && i >= 2 && !clause_start(before))
        return false;

    std::string form;
    // For he, she and it, only bare forms are changed. Forms that are also past tense, and the
    // listed verbs that may stand bare, are excluded: "he go" becomes "goes", while "he put" is
    // left alone.
    if (third) {
        // Not the forms that are past tenses too ("he put"), nor the verbs
        // that go bare after a subject ("he need not").
        const bool bare = data_.has_tag(verb, "VB") || one_of(verb, {"are", "am"});
        if (!bare || data_.has_tag(verb, "VBD")
            || one_of(verb, {"need", "dare", "better", "used", "be", "were", "please"}))
            return false;
        form = third_person(verb);
    } else if (verb == "is") {
        form = subject == "i" ? "am" : "are";
    } else if (verb == "was") {
        if (subject != "i")
            form = "were";
    } else if (data_.has_tag(verb, "VBZ") && !data_.has_tag(verb, "NNS")) {
        form = base_form(verb);
    } else if (one_of(verb, {"goes", "does", "has"})) {
        form = base_form(verb);
    }
    if (form.empty() || form == verb)
        return false;
    // Even a well-formed fix must make the window at least e^0.5 ≈ 1.65 times as likely.
    if (advantage(words, i, form) < kGrammarMargin)
        return false;
    better = form;
    return true;
}

bool ContextChecks::article(const std::vector<std::string> &words, size_t i,
                            std::string &better) const
{
    const std::string &a = words[i];
    if ((a != "a" && a != "an") || i + 1 >= words.size())
        return false;
    const std::string &next = words[i + 1];
    // Skips one-letter words and words that do not start with a lower-case letter.
    if (next.size() < 2 || !(next[0] >= 'a' && next[0] <= 'z'))
        return false;
    // Only the letters whose sound is clear from the spelling.
    const bool vowel_sound = std::string("aeio").find(next[0]) != std::string::npos
        && next.compare(0, 2, "eu") != 0 && next.compare(0, 3, "one") != 0
        && next.compare(0, 4, "once") != 0 && next.compare(0, 3, "ewe") != 0;
    // u, h and y are in neither set, so "a unit", "an hour" and "a year" are never judged.
    const bool consonant_sound = std::string("bcdfgjklmnpqrstvwxz").find(next[0]) != std::string::npos;
    if (a == "a" && vowel_sound)
        better = "an";
    else if (a == "an" && consonant_sound)
        better = "a";
    else
        return false;
    // A word that takes an article, and the pair counts do not disagree.
    if (!(data_.has_tag(next, "NN") || data_.has_tag(next, "JJ") || data_.has_tag(next, "NNS")
          || data_.has_tag(next, "VBG") || data_.has_tag(next, "RB")))
        return false;
    // The fix is kept only when the corpus has the pair with the suggested article at least as
    // often. For example, "a apple" becomes "an apple" unless "a apple" is counted more often.
    // When the fix is dropped, better is cleared so no word leaks to check().
    if (data_.count(a, next) > data_.count(better, next)) {
        better.clear();
        return false;
    }
    return true;
}

std::vector<ContextChecks::Flag> ContextChecks::check(const std::vector<std::string> &words) const
{
    std::vector<Flag> flags;
    // The grammar checks run first and a word gets at most one flag. Confusion sets are tried only
    // when neither grammar check reports.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].empty())
            continue;
        std::string better;
        // article() can return false after setting better, so better is cleared before confused()
        // runs.
        if (article(words, i, better) || agreement(words, i, better))
            flags.push_back({int(i), "g", better});
        else if (better.clear(), confused(words, i, better))
            flags.push_back({int(i), "c", better});
    }
    return flags;
}
