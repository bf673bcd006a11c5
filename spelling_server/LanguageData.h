#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The language data the service ranks and judges words with, read from the
// folder the data build writes: word counts (db/1gr), word pair and triple
// counts (db/2gr, db/3gr), British and American spellings
// (wp/british-american.txt), the English variants' word lists
// (wp-learning/en-dict/) and the tagger's word tags
// (tagger-db/lexicon-brown). The counts are kept in lower case and British
// spelling, as the data build writes them; look-ups take either spelling.
class LanguageData
{
public:
    // The files read, relative to the folder.
    static QStringList files();

    // Reads every file; false with a message naming what is missing, or
    // as soon as stop (if any) is set (set from another thread: the data is
    // not wanted any more).
    bool load(const QString &dir, QString &message, const std::atomic<bool> *stop = nullptr);

    // One word of the word list: the counted words, their American forms
    // and the words of the English variants' dictionaries
    // (wp-learning/en-dict/), uncounted ones with a count of 0.
    struct Word
    {
        std::string text;   // lower case
        std::uint32_t count; // the British form's count for an American form
    };
    const std::vector<Word> &words() const { return words_; }

    // Counts of a word, pair or triple (lower case, either spelling); 0 when
    // unknown. Pair and triple counts are scaled corpus counts.
    std::uint64_t count(const std::string &word) const;
    std::uint64_t count(const std::string &a, const std::string &b) const;
    std::uint64_t count(const std::string &a, const std::string &b, const std::string &c) const;
    // Pair counts of a word in first (left) and second (right) place.
    std::uint64_t left_total(const std::string &word) const;
    std::uint64_t right_total(const std::string &word) const;
    // All pair counts together.
    std::uint64_t pair_total() const { return pair_total_; }

    // Whether the tagger's lexicon gives the word (as written) this tag.
    bool has_tag(const std::string &word, const char *tag) const;

    // The British form of an American spelling, else the word itself.
    const std::string &british(const std::string &word) const;

private:
    struct Count
    {
        std::uint64_t key;
        std::uint64_t count;
        bool operator<(const Count &o) const { return key < o.key; }
    };
    static std::uint64_t find(const std::vector<Count> &table, std::uint64_t key);
    bool read_counts(const QString &path, int order, QString &message, const std::atomic<bool> *stop);

    std::vector<Word> words_;
    std::vector<Count> counts_[3];   // by the hash of the words joined by a blank
    std::vector<Count> left_totals_;  // by the word's hash
    std::vector<Count> right_totals_;
    std::uint64_t pair_total_ = 0;
    std::unordered_map<std::string, std::string> to_british_;
    std::unordered_map<std::string, std::string> tags_; // word -> " TAG TAG ... "
};

// A 64-bit hash of bytes (FNV-1a), the key of the count tables and indexes.
std::uint64_t text_hash(const char *data, size_t size, std::uint64_t seed = 14695981039346656037ull);
inline std::uint64_t text_hash(const std::string &s) { return text_hash(s.data(), s.size()); }

// Whether stop is set (never when there is none).
inline bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Sorts table as std::sort does, in steps of a few milliseconds, giving up
// (false) when stop is set between two.
template <typename T>
bool sort_unless_stopped(std::vector<T> &table, const std::atomic<bool> *stop)
{
    constexpr size_t kStep = size_t(1) << 17;
    const auto at = [&table](size_t i) { return table.begin() + std::ptrdiff_t(std::min(i, table.size())); };
    for (size_t from = 0; from < table.size(); from += kStep) {
        if (stopped(stop))
            return false;
        std::sort(at(from), at(from + kStep));
    }
    for (size_t width = kStep; width < table.size(); width *= 2) {
        for (size_t from = 0; from + width < table.size(); from += 2 * width) {
            if (stopped(stop))
                return false;
            std::inplace_merge(at(from), at(from + width), at(from + 2 * width));
        }
    }
    return true;
}
