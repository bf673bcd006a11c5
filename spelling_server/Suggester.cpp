#include "Suggester.h"

#include "DoubleMetaphone.h"
#include "LanguageData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// How much a tenfold pair count with a neighbour adds.
constexpr double kContextWeight = 0.4;
// Pair counts below this are about a single sighting in the corpus.
constexpr double kPairUnit = 2000;
// Candidates taken from one key of an index.
constexpr size_t kPerDeletionKey = 60;
constexpr size_t kPerSoundKey = 60;
// The count a dictionary word never counted is taken to have.
constexpr std::uint64_t kRarest = 3;
// A candidate this close needs no search farther away.
constexpr double kNearCost = 1.5;
// Seeds that keep the index keys apart from the count keys.
constexpr std::uint64_t kSoundSeed = 0x9e3779b97f4a7c15ull;

bool is_vowel(char c)
{
    return c != 0 && std::strchr("aeiouy", c) != nullptr;
}

// The consonants of a word, in order: two words that differ only in their
// vowels sound alike to Double Metaphone, which says nothing about vowels.
std::string consonants(const std::string &w)
{
    std::string out;
    for (char c : w) {
        if (!is_vowel(c) && c != '\'')
            out += c;
    }
    return out;
}

// Letters that stand for the same sound in some words.
bool sound_alike(char a, char b)
{
    static const char *const groups[] = {"ckqs", "csz", "iy", "gj", "fv", "mn", "xz"};
    for (const char *g : groups) {
        if (std::strchr(g, a) && std::strchr(g, b))
            return true;
    }
    return false;
}

// Whether two first letters may start the same sound ("f" and "ph").
bool same_first_sound(char a, char b)
{
    return a == b || sound_alike(a, b) || (a == 'f' && b == 'p') || (a == 'n' && b == 'k')
        || (a == 'r' && b == 'w');
}

double substitution_cost(char a, char b, size_t position, const EditCosts &costs)
{
    if (a == b)
        return 0;
    double cost = costs.letter_for_letter;
    if (is_vowel(a) && is_vowel(b))
        cost = costs.vowel_for_vowel;
    else if (sound_alike(a, b))
        cost = costs.sound_alike;
    return position == 0 ? cost + costs.first_letter : cost;
}

// The cost of a letter of s (at i) that the other word lacks.
double letter_cost(const std::string &s, size_t i, const EditCosts &costs)
{
    const char c = s[i];
    const char before = i > 0 ? s[i - 1] : 0;
    const char after = i + 1 < s.size() ? s[i + 1] : 0;
    if (before == c || after == c)
        return costs.doubled;
    if (c == '\'')
        return costs.apostrophe;
    if ((c == 'k' && before == 'c') || (c == 'c' && after == 'k')
        || (c == 'h' && before && std::strchr("cgpstw", before)))
        return costs.digraph; // "ck" for "c" or "k", "sh" for "s"
    const double cost = is_vowel(c) ? costs.vowel : costs.consonant;
    return i == 0 ? cost + costs.first_letter : cost;
}

// The cost of a letter typed that the word lacks: the last letter typed is
// usually meant (an ending), so leaving it out costs more.
double typed_letter_cost(const std::string &typed, size_t i, const EditCosts &costs)
{
    return letter_cost(typed, i, costs) + (i + 1 == typed.size() && i > 0 ? costs.last_typed : 0);
}

// The forms of a word with one letter left out, and with two for a word of
// this length or longer, by their hashes.
constexpr size_t kTwoLeftOut = 6;

// (Words are at most Suggester::kMaxLength letters: no allocation.)
void add_shorter(const char *w, size_t n, std::vector<std::uint32_t> &keys, bool two)
{
    char shorter[Suggester::kMaxLength];
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && w[i] == w[i - 1])
            continue; // the same form as the letter before
        std::memcpy(shorter, w, i);
        std::memcpy(shorter + i, w + i + 1, n - i - 1);
        keys.push_back(std::uint32_t(text_hash(shorter, n - 1)));
        if (two)
            add_shorter(shorter, n - 1, keys, false);
    }
}

} // namespace

Suggester::Suggester(const LanguageData &data, const EditCosts &costs, const std::atomic<bool> *stop)
    : data_(data), costs_(costs)
{
    const std::vector<LanguageData::Word> &words = data.words();
    // Words in order of use, so that a key's first entries are its most
    // used words.
    by_use_.resize(words.size());
    for (std::uint32_t id = 0; id < words.size(); ++id)
        by_use_[id] = id;
    std::stable_sort(by_use_.begin(), by_use_.end(), [&words](std::uint32_t a, std::uint32_t b) {
        return words[a].count > words[b].count;
    });
    word_sounds_.resize(words.size());
    size_t entries = 0; // at most
    for (const LanguageData::Word &word : words) {
        const size_t n = word.text.size();
        entries += n > kMaxLength ? 0 : 1 + n + (n >= kTwoLeftOut ? n * (n - 1) / 2 : 0);
    }
    deletions_.reserve(entries);
    sounds_.reserve(2 * words.size());
    std::vector<std::uint32_t> keys;
    for (std::uint32_t rank = 0; rank < by_use_.size(); ++rank) {
        if (rank % 1024 == 0 && stopped(stop))
            return;
        const std::string &w = words[by_use_[rank]].text;
        if (w.size() > kMaxLength)
            continue;
        keys.clear();
        keys.push_back(std::uint32_t(text_hash(w)));
        add_shorter(w.data(), w.size(), keys, w.size() >= kTwoLeftOut);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (std::uint32_t key : keys)
            deletions_.push_back({key, rank});
        const Sounds sounds = sounds_of(w);
        word_sounds_[by_use_[rank]] = sounds;
        if (sounds.primary)
            sounds_.push_back({sounds.primary, rank});
        if (sounds.secondary)
            sounds_.push_back({sounds.secondary, rank});
    }
    if (sort_unless_stopped(deletions_, stop))
        sort_unless_stopped(sounds_, stop);
}

Suggester::Sounds Suggester::sounds_of(const std::string &word)
{
    DoubleMetaphone encoder;
    encoder.reset();
    for (char c : word) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            encoder.word += c;
    }
    Sounds out;
    if (encoder.word.empty())
        return out;
    std::string primary, secondary;
    encoder.encode(primary, secondary);
    const auto hash = [](const std::string &code) {
        // Never 0, which stands for no code.
        return code.empty() ? 0 : std::uint32_t(text_hash(code.data(), code.size(), kSoundSeed)) | 1;
    };
    out.primary = hash(primary);
    if (secondary != primary)
        out.secondary = hash(secondary);
    return out;
}

bool Suggester::Sounds::meet(const Sounds &o) const
{
    return (primary && (primary == o.primary || primary == o.secondary))
        || (secondary && (secondary == o.primary || secondary == o.secondary));
}

void Suggester::add_candidates(const std::vector<Entry> &index, std::uint32_t key, size_t limit,
                               std::vector<std::uint32_t> &out) const
{
    auto it = std::lower_bound(index.begin(), index.end(), Entry{key, 0});
    for (size_t n = 0; it != index.end() && it->key == key && n < limit; ++it, ++n)
        out.push_back(it->rank);
}

double Suggester::edit_cost(const std::string &typed, const std::string &word,
                            const EditCosts &costs)
{
    const size_t n = typed.size(), m = word.size();
    if (n > kMaxLength || m > kMaxLength)
        return 100;
    double typed_cost[kMaxLength], word_cost[kMaxLength];
    for (size_t i = 0; i < n; ++i)
        typed_cost[i] = typed_letter_cost(typed, i, costs);
    for (size_t j = 0; j < m; ++j)
        word_cost[j] = letter_cost(word, j, costs);
    double d[kMaxLength + 1][kMaxLength + 1];
    d[0][0] = 0;
    for (size_t i = 1; i <= n; ++i)
        d[i][0] = d[i - 1][0] + typed_cost[i - 1];
    for (size_t j = 1; j <= m; ++j)
        d[0][j] = d[0][j - 1] + word_cost[j - 1];
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            double best = std::min(d[i - 1][j] + typed_cost[i - 1], d[i][j - 1] + word_cost[j - 1]);
            best = std::min(best, d[i - 1][j - 1] + substitution_cost(typed[i - 1], word[j - 1], j - 1, costs));
            if (i > 1 && j > 1 && typed[i - 1] == word[j - 2] && typed[i - 2] == word[j - 1])
                best = std::min(best, d[i - 2][j - 2] + costs.reversal);
            d[i][j] = best;
        }
    }
    return d[n][m];
}

double Suggester::frequency_score(std::uint64_t count) const
{
    // A dictionary word never counted is still a word.
    return std::log10(double(std::max<std::uint64_t>(count, kRarest)));
}

double Suggester::score(const std::string &typed, const std::string &word, double *cost) const
{
    const size_t blank = word.find(' ');
    if (blank != std::string::npos) {
        const std::string joined = word.substr(0, blank) + word.substr(blank + 1);
        const double c = costs_.split + edit_cost(typed, joined, costs_);
        if (cost)
            *cost = c;
        return frequency_score(data_.count(word.substr(0, blank), word.substr(blank + 1)))
            - costs_.weight * c;
    }
    return rank(typed, sounds_of(typed), word, sounds_of(word), data_.count(word), cost);
}

double Suggester::rank(const std::string &typed, const Sounds &typed_sounds,
                       const std::string &word, const Sounds &word_sounds, std::uint64_t count,
                       double *cost_out) const
{
    double cost = edit_cost(typed, word, costs_);
    const size_t shorter = std::min(typed.size(), word.size());
    const size_t longer = std::max(typed.size(), word.size());
    if (cost > 1 && longer - shorter <= 1 && same_first_sound(typed[0], word[0])
        && typed_sounds.meet(word_sounds) && consonants(typed) != consonants(word)) {
        // Spelled as it sounds ("fisics", "skool"): cheaper.
        cost = std::max(1.0, costs_.sounding_alike * cost);
    }
    if (cost_out)
        *cost_out = cost;
    return frequency_score(count) - costs_.weight * cost;
}

void Suggester::score_words(const std::string &typed, const Sounds &typed_sounds,
                            std::vector<std::uint32_t> &ranks, std::vector<ScoredWord> &out) const
{
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    const std::vector<LanguageData::Word> &words = data_.words();
    for (std::uint32_t r : ranks) {
        const std::uint32_t id = by_use_[r];
        if (words[id].text != typed) {
            ScoredWord c{words[id].text, 0, 0};
            c.score = rank(typed, typed_sounds, c.text, word_sounds_[id], words[id].count, &c.cost);
            out.push_back(c);
        }
    }
}

std::vector<ScoredWord> Suggester::candidates(const std::string &typed, size_t wanted) const
{
    std::vector<ScoredWord> out;
    if (typed.empty() || typed.size() > kMaxLength)
        return out;
    const Sounds typed_sounds = sounds_of(typed);
    std::vector<std::uint32_t> keys{std::uint32_t(text_hash(typed))};
    if (typed.size() > 2)
        add_shorter(typed.data(), typed.size(), keys, false);
    std::vector<std::uint32_t> ranks;
    for (std::uint32_t key : keys)
        add_candidates(deletions_, key, kPerDeletionKey, ranks);
    for (std::uint32_t code : {typed_sounds.primary, typed_sounds.secondary}) {
        if (code)
            add_candidates(sounds_, code, kPerSoundKey, ranks);
    }
    score_words(typed, typed_sounds, ranks, out);

    // Nothing near: the words two letters of the misspelling away as well
    // ("revcieved").
    const bool near = std::any_of(out.begin(), out.end(),
                                  [](const ScoredWord &c) { return c.cost <= kNearCost; });
    if (!near && typed.size() >= kTwoLeftOut) {
        keys.clear();
        add_shorter(typed.data(), typed.size(), keys, true);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::vector<std::uint32_t> farther;
        for (std::uint32_t key : keys)
            add_candidates(deletions_, key, kPerDeletionKey, farther);
        std::sort(farther.begin(), farther.end());
        std::vector<std::uint32_t> fresh;
        std::set_difference(farther.begin(), farther.end(), ranks.begin(), ranks.end(),
                            std::back_inserter(fresh));
        score_words(typed, typed_sounds, fresh, out);
    }

    // Two words written together.
    for (size_t i = 1; i < typed.size(); ++i) {
        const std::string left = typed.substr(0, i), right = typed.substr(i);
        const auto word_alone = [](const std::string &w) {
            return w.size() > 1 || w == "a" || w == "i";
        };
        if (word_alone(left) && word_alone(right) && data_.count(left, right) > 0) {
            ScoredWord c{left + ' ' + right, 0, 0};
            c.score = score(typed, c.text, &c.cost);
            out.push_back(c);
        }
    }
    const size_t keep = std::min(wanted, out.size());
    std::partial_sort(out.begin(), out.begin() + long(keep), out.end(),
                      [](const ScoredWord &a, const ScoredWord &b) {
                          return a.score != b.score ? a.score > b.score : a.text < b.text;
                      });
    out.resize(keep);
    return out;
}

double Suggester::context_score(const std::string &left, const std::string &word,
                                const std::string &right) const
{
    const size_t blank = word.find(' ');
    const std::string first = word.substr(0, blank);
    const std::string last = blank == std::string::npos ? word : word.substr(word.rfind(' ') + 1);
    double s = 0;
    if (!left.empty())
        s += std::log10(1 + double(data_.count(left, first)) / kPairUnit);
    if (!right.empty())
        s += std::log10(1 + double(data_.count(last, right)) / kPairUnit);
    return kContextWeight * s;
}
