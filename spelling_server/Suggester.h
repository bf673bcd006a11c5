#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LanguageData;

// One suggestion for a misspelled word and how good it is (higher is better).
struct ScoredWord
{
    std::string text;
    double score = 0;
    double cost = 0; // of the edits from the misspelling
};

// Finds the words a misspelling may stand for and ranks them. Candidates
// come from two indexes built once over the word list: every word and each
// form of it with one letter left out (so a misspelling meets the words one
// or two edits away through its own forms with one letter left out), and
// the words' Double Metaphone codes (so "fisics" meets "physics"). Each
// candidate is scored by how often the word is used against the cost of the
// edits between the two, costs that follow learners' errors: doubled or
// single letters, vowels swapped, neighbours reversed and sound-alike
// letters cost less than other edits, the first letter more.
class Suggester
{
public:
    explicit Suggester(const LanguageData &data);

    // The best-scored candidates for a misspelling (lower case), best first,
    // at most `wanted`; also the word pairs it splits into ("alot").
    std::vector<ScoredWord> candidates(const std::string &typed, size_t wanted) const;

    // The score of a candidate found elsewhere (lower case; a pair of words
    // is scored by its pair count).
    double score(const std::string &typed, const std::string &word, double *cost = nullptr) const;

    // What the neighbouring words (lower case, empty when none) add to a
    // candidate's score: more the more often the words stand together.
    double context_score(const std::string &left, const std::string &word,
                         const std::string &right) const;

    // The cost of the edits that turn typed into word (both lower case).
    static double edit_cost(const std::string &typed, const std::string &word);

    // Only words up to this length are indexed and looked for.
    static constexpr size_t kMaxLength = 24;

private:
    // 32 bits of a key's hash: a rare false match costs one edit cost
    // computed in vain.
    struct Entry
    {
        std::uint32_t key;
        std::uint32_t word;
        bool operator<(const Entry &o) const { return key < o.key; }
    };
    void add_candidates(const std::vector<Entry> &index, std::uint32_t key, size_t limit,
                        std::vector<std::uint32_t> &out) const;
    double frequency_score(std::uint64_t count) const;
    std::vector<std::string> codes(const std::string &word) const;

    const LanguageData &data_;
    std::vector<Entry> deletions_;
    std::vector<Entry> sounds_; // by code, then the more frequent word first
};
