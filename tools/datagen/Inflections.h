// The base forms of inflected words, from WordNet's lemmas and its lists of
// irregular forms.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace datagen {

// Parts of speech in WordNet's order: noun, verb, adjective, adverb.
constexpr int kPartsOfSpeech = 4;

struct WordNetMorphology {
    std::set<std::string> lemmas[kPartsOfSpeech]; // index.noun, ... (lower case)
    // noun.exc, ...: "mice" -> mouse
    std::map<std::string, std::vector<std::string>> irregular[kPartsOfSpeech];
};

struct WordBase {
    std::string lemma;
    int pos; // 0 noun, 1 verb, 2 adjective, 3 adverb
    bool operator==(const WordBase &o) const { return lemma == o.lemma && pos == o.pos; }
};

// The lemmas a lower-case word may be an inflected form of, for each part of
// speech it can have: an irregular form as its list says ("ate" -> eat),
// else the regular endings -s, -es, -ies (nouns, verbs), -ed, -ing (verbs),
// -er, -est (adjectives), with a dropped "e" or a doubled consonant undone
// ("hoping" -> hope, "planned" -> plan). Whether the word is a lemma itself
// is not asked.
std::vector<WordBase> inflectionBases(const std::string &word, const WordNetMorphology &morphology);

} // namespace datagen
