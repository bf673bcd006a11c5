#include "Suggester.h"

#include "DoubleMetaphone.h"
#include "LanguageData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How much one unit of edit cost weighs against a tenfold difference in use.
constexpr double kCostWeight = 5.0;
// How much a tenfold pair count with a neighbour adds.
constexpr double kContextWeight = 0.4;
// Pair counts below this are about a single sighting in the corpus.
constexpr double kPairUnit = 2000;
// Candidates taken from one key of an index.
constexpr size_t kPerDeletionKey = 200;
constexpr size_t kPerSoundKey = 60;
// The count a dictionary word never counted is taken to have.
constexpr std::uint64_t kRarest = 3;
// A missing blank between two words.
constexpr double kSplitCost = 0.3;
// Seeds that keep the index keys apart from the count keys.
constexpr std::uint64_t kSoundSeed = 0x9e3779b97f4a7c15ull;

bool is_vowel(char c)
{
    return c != 0 && std::strchr("aeiouy", c) != nullptr;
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

double substitution_cost(char a, char b, size_t position)
{
    if (a == b)
        return 0;
    if (is_vowel(a) && is_vowel(b))
        return position == 0 ? 1.0 : 0.6;
    if (sound_alike(a, b))
        return 0.7;
    return position == 0 ? 1.4 : 1.0;
}

// The cost of a letter of s (at i) that the other word lacks.
double letter_cost(const std::string &s, size_t i)
{
    const char c = s[i];
    const char before = i > 0 ? s[i - 1] : 0;
    if (before == c || (i + 1 < s.size() && s[i + 1] == c))
        return 0.4; // doubled or single
    if (c == '\'')
        return 0.3;
    if ((c == 'k' && before == 'c') || (c == 'h' && before && std::strchr("cgpstw", before)))
        return 0.4; // "ck" for "c", "sh" for "s"
    double cost = is_vowel(c) ? 0.7 : 1.0;
    if (i == 0)
        cost += 0.4;
    return cost;
}

// The cost of a letter typed that the word lacks: the last letter typed is
// usually meant (an ending), so leaving it out costs more.
double typed_letter_cost(const std::string &typed, size_t i)
{
    return letter_cost(typed, i) + (i + 1 == typed.size() && i > 0 ? 0.3 : 0);
}

} // namespace

Suggester::Suggester(const LanguageData &data)
    : data_(data)
{
    const std::vector<LanguageData::Word> &words = data.words();
    deletions_.reserve(words.size() * 9);
    sounds_.reserve(words.size() * 2);
    for (std::uint32_t id = 0; id < words.size(); ++id) {
        const std::string &w = words[id].text;
        if (w.size() > kMaxLength)
            continue;
        deletions_.push_back({std::uint32_t(text_hash(w)), id});
        for (size_t i = 0; i < w.size(); ++i) {
            if (i > 0 && w[i] == w[i - 1])
                continue; // the same form as the letter before
            std::string shorter = w;
            shorter.erase(i, 1);
            deletions_.push_back({std::uint32_t(text_hash(shorter)), id});
        }
        for (const std::string &code : codes(w))
            sounds_.push_back({std::uint32_t(text_hash(code.data(), code.size(), kSoundSeed)), id});
    }
    std::sort(deletions_.begin(), deletions_.end());
    std::sort(sounds_.begin(), sounds_.end(), [&words](const Entry &a, const Entry &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return words[a.word].count > words[b.word].count;
    });
}

std::vector<std::string> Suggester::codes(const std::string &word) const
{
    DoubleMetaphone encoder;
    encoder.reset();
    for (char c : word) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            encoder.word += c;
    }
    std::vector<std::string> out;
    if (encoder.word.empty())
        return out;
    std::string primary, secondary;
    encoder.encode(primary, secondary);
    if (!primary.empty())
        out.push_back(primary);
    if (!secondary.empty() && secondary != primary)
        out.push_back(secondary);
    return out;
}

void Suggester::add_candidates(const std::vector<Entry> &index, std::uint32_t key, size_t limit,
                               std::vector<std::uint32_t> &out) const
{
    auto it = std::lower_bound(index.begin(), index.end(), Entry{key, 0});
    for (size_t n = 0; it != index.end() && it->key == key && n < limit; ++it, ++n)
        out.push_back(it->word);
}

double Suggester::edit_cost(const std::string &typed, const std::string &word)
{
    const size_t n = typed.size(), m = word.size();
    if (n > kMaxLength || m > kMaxLength)
        return 100;
    double d[kMaxLength + 1][kMaxLength + 1];
    d[0][0] = 0;
    for (size_t i = 1; i <= n; ++i)
        d[i][0] = d[i - 1][0] + typed_letter_cost(typed, i - 1);
    for (size_t j = 1; j <= m; ++j)
        d[0][j] = d[0][j - 1] + letter_cost(word, j - 1);
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            double best = std::min(d[i - 1][j] + typed_letter_cost(typed, i - 1),
                                   d[i][j - 1] + letter_cost(word, j - 1));
            best = std::min(best, d[i - 1][j - 1] + substitution_cost(typed[i - 1], word[j - 1], j - 1));
            if (i > 1 && j > 1 && typed[i - 1] == word[j - 2] && typed[i - 2] == word[j - 1])
                best = std::min(best, d[i - 2][j - 2] + 0.6);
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

double Suggester::score(const std::string &typed, const std::string &word, double *cost_out) const
{
    const size_t blank = word.find(' ');
    if (blank != std::string::npos) {
        const std::string joined = word.substr(0, blank) + word.substr(blank + 1);
        const double cost = kSplitCost + edit_cost(typed, joined);
        if (cost_out)
            *cost_out = cost;
        return frequency_score(data_.count(word.substr(0, blank), word.substr(blank + 1)))
            - kCostWeight * cost;
    }
    double cost = edit_cost(typed, word);
    const size_t shorter = std::min(typed.size(), word.size());
    const size_t longer = std::max(typed.size(), word.size());
    if (cost > 1 && longer - shorter <= 1 && same_first_sound(typed[0], word[0])) {
        // Spelled as it sounds ("fisics", "skool"): cheaper.
        const std::vector<std::string> a = codes(typed), b = codes(word);
        for (const std::string &x : a) {
            if (std::find(b.begin(), b.end(), x) != b.end()) {
                cost = std::max(1.0, 0.6 * cost);
                break;
            }
        }
    }
    if (cost_out)
        *cost_out = cost;
    return frequency_score(data_.count(word)) - kCostWeight * cost;
}

std::vector<ScoredWord> Suggester::candidates(const std::string &typed, size_t wanted) const
{
    std::vector<ScoredWord> out;
    if (typed.empty() || typed.size() > kMaxLength)
        return out;
    std::vector<std::uint32_t> ids;
    add_candidates(deletions_, std::uint32_t(text_hash(typed)), kPerDeletionKey, ids);
    if (typed.size() > 2) {
        for (size_t i = 0; i < typed.size(); ++i) {
            if (i > 0 && typed[i] == typed[i - 1])
                continue;
            std::string shorter = typed;
            shorter.erase(i, 1);
            add_candidates(deletions_, std::uint32_t(text_hash(shorter)), kPerDeletionKey, ids);
        }
    }
    for (const std::string &code : codes(typed))
        add_candidates(sounds_, std::uint32_t(text_hash(code.data(), code.size(), kSoundSeed)),
                       kPerSoundKey, ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    const std::vector<LanguageData::Word> &words = data_.words();
    for (std::uint32_t id : ids) {
        if (words[id].text != typed) {
            ScoredWord c{words[id].text, 0, 0};
            c.score = score(typed, c.text, &c.cost);
            out.push_back(c);
        }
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
