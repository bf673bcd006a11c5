// The base forms of an inflected word, WordNet's way: its lists of irregular
// forms first, then the regular endings of each part of speech.
#include "Inflections.h"

#include <algorithm>
#include <cstring>

namespace datagen {

namespace {

struct Ending {
    const char *suffix;
    const char *replacement;
};

// Endings replaced as they are ("churches" -> church, "carried" -> carry);
// "-es" comes off only after a hissing sound or an "o" ("hopes" is hope,
// never hop). The endings that begin with a vowel and may have dropped an
// "e" or doubled a consonant (-ed, -ing, -er, -est) follow.
const std::vector<Ending> kEndings[kPartsOfSpeech] = {
    {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"},
     {"oes", "o"}, {"men", "man"}, {"ies", "y"}},
    {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"},
     {"oes", "o"}, {"ies", "y"}, {"ied", "y"}},
    {{"ier", "y"}, {"iest", "y"}},
    {}};
const std::vector<const char *> kVowelEndings[kPartsOfSpeech] = {
    {}, {"ed", "ing"}, {"er", "est"}, {}};

bool isVowel(char c) { return std::strchr("aeiou", c) != nullptr; }

bool endsWith(const std::string &w, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return w.size() > n && w.compare(w.size() - n, n, suffix) == 0;
}

// A stem whose last consonant would be doubled before a vowel ending: one
// vowel between consonants at its end ("hop" makes "hopping").
bool wouldDouble(const std::string &stem)
{
    const size_t n = stem.size();
    return n >= 2 && !isVowel(stem[n - 1]) && !std::strchr("wxy", stem[n - 1])
        && isVowel(stem[n - 2]) && (n == 2 || !isVowel(stem[n - 3]));
}

// The lemma behind a stem left by a vowel ending: the stem itself, the stem
// with its "e" back ("hoping" -> hope, not hop; "singing" -> sing, not
// singe), or the stem with a doubled consonant undone ("planned" -> plan,
// while "bluffed" is bluff). Empty when there is none.
std::string vowelEndingLemma(const std::string &stem, const std::set<std::string> &lemmas)
{
    const bool plain = lemmas.count(stem) > 0;
    if (lemmas.count(stem + 'e') && (!plain || wouldDouble(stem)))
        return stem + 'e';
    if (plain)
        return stem;
    const size_t n = stem.size();
    if (n >= 3 && stem[n - 1] == stem[n - 2] && !isVowel(stem[n - 1])
        && lemmas.count(stem.substr(0, n - 1)))
        return stem.substr(0, n - 1);
    return std::string();
}

} // namespace

std::vector<WordBase> inflectionBases(const std::string &word, const WordNetMorphology &morphology)
{
    std::vector<WordBase> out;
    auto add = [&out](const std::string &lemma, int pos) {
        const WordBase base{lemma, pos};
        if (!lemma.empty() && std::find(out.begin(), out.end(), base) == out.end())
            out.push_back(base);
    };
    for (int pos = 0; pos < kPartsOfSpeech; ++pos) {
        const std::set<std::string> &lemmas = morphology.lemmas[pos];
        // An irregular form is only what the list says it is ("ate" is eat,
        // never "at").
        const auto irregular = morphology.irregular[pos].find(word);
        if (irregular != morphology.irregular[pos].end()) {
            for (const std::string &lemma : irregular->second)
                if (lemmas.count(lemma))
                    add(lemma, pos);
            continue;
        }
        for (const Ending &e : kEndings[pos]) {
            if (!endsWith(word, e.suffix))
                continue;
            const std::string lemma = word.substr(0, word.size() - std::strlen(e.suffix)) + e.replacement;
            if (lemmas.count(lemma))
                add(lemma, pos);
        }
        for (const char *suffix : kVowelEndings[pos]) {
            if (endsWith(word, suffix))
                add(vowelEndingLemma(word.substr(0, word.size() - std::strlen(suffix)), lemmas), pos);
        }
    }
    return out;
}

} // namespace datagen
