#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class LanguageData;

// What learners' edits cost (a letter swapped for another counts 1) and how
// the cost weighs against how often a word is used.
struct EditCosts
{
    double vowel_for_vowel = 0.95;
    double sound_alike = 0.9;    // a letter for one of a like sound ("c" for "s")
    double letter_for_letter = 1.6;
    double first_letter = 0.3;   // added to an edit of the first letter
    double doubled = 0.65;        // a letter doubled or single
    double apostrophe = 0.4;     // left out or added
    double digraph = 0.5;        // "c" for "ck", "s" for "sh"
    double vowel = 0.7;          // left out or added
    double consonant = 0.8;      // left out or added
    double last_typed = 0.3;     // added for leaving out the last letter typed
    double reversal = 0.6;       // two neighbours reversed
    double split = 0.3;          // a blank left out between two words
    double sounding_alike = 0.75; // the factor for words spelled as they sound
    double weight = 5.0;         // of one unit against a tenfold use
};

// One suggestion for a misspelled word and how good it is (higher is better).
struct ScoredWord
{
    std::string text;
    double score = 0;
    double cost = 0; // of the edits from the misspelling
};

// Finds the words a misspelling may stand for and ranks them. Candidates
// come from two indexes built once over the word list, the most used words
// first under each key: every word with its forms with one letter left out,
// and with two for longer words (so a misspelling meets, through its own
// forms with one letter left out, the words one edit away, most two edits
// away and those with two letters missing; with nothing near, its forms
// with two letters left out are looked up too), and the words' Double
// Metaphone codes (so "fisics" meets "physics"). Each candidate is scored by
// how often the word is used against the cost of the edits between the two,
// costs that follow learners' errors (see EditCosts): letters left out or
// doubled, vowels swapped, neighbours reversed and sound-alike letters cost
// less than a letter typed for an unrelated one, the first letter more.
class Suggester
{
public:
    // Building the indexes takes seconds: it gives up as soon as stop (if
    // any) is set, leaving a suggester of no use.
    explicit Suggester(const LanguageData &data, const EditCosts &costs = EditCosts(),
                       const std::atomic<bool> *stop = nullptr);

    // For tuning: the costs candidates are scored with from now on.
    void set_costs(const EditCosts &costs) { costs_ = costs; }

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
    static double edit_cost(const std::string &typed, const std::string &word,
                            const EditCosts &costs = EditCosts());

    // Only words up to this length are indexed and looked for.
    static constexpr size_t kMaxLength = 24;

private:
    // 32 bits of a key's hash: a rare false match costs one edit cost
    // computed in vain. Words by their rank in use (see by_use_).
    struct Entry
    {
        std::uint32_t key;
        std::uint32_t rank;
        bool operator<(const Entry &o) const { return key != o.key ? key < o.key : rank < o.rank; }
    };
    // The hashes of a word's Double Metaphone codes; 0 for none.
    struct Sounds
    {
        std::uint32_t primary = 0;
        std::uint32_t secondary = 0;
        bool meet(const Sounds &o) const; // a code in common
    };
    static Sounds sounds_of(const std::string &word);
    void add_candidates(const std::vector<Entry> &index, std::uint32_t key, size_t limit,
                        std::vector<std::uint32_t> &out) const;
    double rank(const std::string &typed, const Sounds &typed_sounds, const std::string &word,
                const Sounds &word_sounds, std::uint64_t count, double *cost) const;
    // Scores the words of the ranks (sorted and made unique first).
    void score_words(const std::string &typed, const Sounds &typed_sounds,
                     std::vector<std::uint32_t> &ranks, std::vector<ScoredWord> &out) const;
    double frequency_score(std::uint64_t count) const;

    const LanguageData &data_;
    EditCosts costs_;
    std::vector<std::uint32_t> by_use_;     // word ids, the most used first
    std::vector<Sounds> word_sounds_;       // by word id
    std::vector<Entry> deletions_;          // every word, its forms with a letter or two left out
    std::vector<Entry> sounds_;             // by code
};
