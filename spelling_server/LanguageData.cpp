/*
 * Loads the count tables as vectors of hash and count, sorted so find() can binary-search them,
 * and builds the word list, the American-to-British map and the tag lexicon. load() must keep its
 * order: the British-American pass checks counts_[0], and the dictionary pass calls count(), which
 * needs both. Every look-up maps an American spelling to British before hashing, since the counts
 * are keyed in British spelling. A stop flag is checked before each line and between sort steps,
 * so another thread can abandon loading.
 */
#include "LanguageData.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <cstring>

// FNV-1a: each byte is xored in, then the product wraps modulo 2^64.
std::uint64_t text_hash(const char *data, size_t size, std::uint64_t seed)
{
    std::uint64_t h = seed;
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

namespace {

bool read_file(const QString &path, QByteArray &bytes, QString &message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("language data file %1 is missing or unreadable").arg(path);
        return false;
    }
    bytes = file.readAll();
    return true;
}

// Calls take(line start, line length) for each line of bytes; false when
// stop was set before the end.
template <typename Take>
bool for_each_line(const QByteArray &bytes, const std::atomic<bool> *stop, Take take)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        if (stopped(stop))
            return false;
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        // A last line without a newline ends at the end of the bytes.
        if (!eol)
            eol = end;
        size_t length = size_t(eol - p);
        // Strips the CR of a CRLF ending; empty lines are not passed on.
        if (length > 0 && p[length - 1] == '\r')
            --length;
        if (length > 0)
            take(p, length);
        p = eol + 1;
    }
    return true;
}

void add_total(std::unordered_map<std::uint64_t, std::uint64_t> &totals, const char *word,
               size_t length, std::uint64_t count)
{
    totals[text_hash(word, length)] += count;
}

} // namespace

std::uint64_t LanguageData::find(const std::vector<Count> &table, std::uint64_t key)
{
    // The table must be sorted by key. An absent key gives 0, the same as an uncounted entry.
    const auto it = std::lower_bound(table.begin(), table.end(), Count{key, 0});
    return it != table.end() && it->key == key ? it->count : 0;
}

bool LanguageData::read_counts(const QString &path, int order, QString &message, const std::atomic<bool> *stop)
{
    QByteArray bytes;
    if (!read_file(path, bytes, message))
        return false;
    std::vector<Count> &table = counts_[order - 1];
    std::unordered_map<std::uint64_t, std::uint64_t> lefts, rights;
    const bool read = for_each_line(bytes, stop, [&](const char *line, size_t length) {
        // The count follows the last blank, so the key may itself contain blanks, as pair and
        // triple keys do.
        const char *blank = static_cast<const char *>(memrchr(line, ' ', length));
        if (!blank || blank == line)
            return;
        const size_t key_length = size_t(blank - line);
        const std::uint64_t count = std::strtoull(std::string(blank + 1, line + length).c_str(), nullptr, 10);
        // A zero or unparsable count (strtoull gives 0) drops the line.
        if (count == 0)
            return;
        table.push_back({text_hash(line, key_length), count});
        if (order == 1) {
            words_.push_back({std::string(line, key_length), std::uint32_t(std::min<std::uint64_t>(count, UINT32_MAX))});
        } else if (order == 2) {
            // Splits the pair key at its first blank: for "of the 120", lefts["of"] and
            // rights["the"] each gain 120, and so does pair_total_.
            const char *mid = static_cast<const char *>(std::memchr(line, ' ', key_length));
            if (!mid)
                return;
            add_total(lefts, line, size_t(mid - line), count);
            add_total(rights, mid + 1, size_t(blank - mid - 1), count);
            pair_total_ += count;
        }
    });
    if (!read || !sort_unless_stopped(table, stop))
        return false;
    // For orders 1 and 3 both maps are empty, and the total tables are only sorted again.
    for (auto *side : {&lefts, &rights}) {
        std::vector<Count> &totals = side == &lefts ? left_totals_ : right_totals_;
        for (const auto &kv : *side)
            totals.push_back({kv.first, kv.second});
        if (!sort_unless_stopped(totals, stop))
            return false;
    }
    return true;
}

namespace {
const char *const kVariantLists[] = {"common", "US.diff", "UK.diff", "CA.diff",
                                     "AU.diff", "NZ.diff", "ZA.diff"};
}

QStringList LanguageData::files()
{
    QStringList names{QStringLiteral("db/1gr"), QStringLiteral("db/2gr"), QStringLiteral("db/3gr"),
                      QStringLiteral("wp/british-american.txt"),
                      QStringLiteral("tagger-db/lexicon-brown")};
    for (const char *list : kVariantLists)
        names << QStringLiteral("wp-learning/en-dict/en.") + QLatin1String(list);
    return names;
}

bool LanguageData::load(const QString &dir, QString &message, const std::atomic<bool> *stop)
{
    const auto given_up = [&message] {
        message = QStringLiteral("loading stopped");
        return false;
    };
    for (int order = 1; order <= 3; ++order) {
        if (!read_counts(dir + QStringLiteral("/db/%1gr").arg(order), order, message, stop))
            return stopped(stop) ? given_up() : false;
    }

    QByteArray bytes;
    if (!read_file(dir + QStringLiteral("/wp/british-american.txt"), bytes, message))
        return false;
    const bool read = for_each_line(bytes, stop, [&](const char *line, size_t length) {
        const char *blank = static_cast<const char *>(std::memchr(line, ' ', length));
        if (!blank)
            return;
        std::string british(line, blank), american(blank + 1, line + length);
        const std::uint64_t n = find(counts_[0], text_hash(british));
        // A pair is kept only when the British form is counted and the American form is not. For
        // example, "colour color" maps "color" to "colour" and lists "color" with the count of
        // "colour". The first line for an American spelling wins.
        if (n == 0 || find(counts_[0], text_hash(american)) != 0)
            return;
        if (to_british_.emplace(american, british).second)
            words_.push_back({american, std::uint32_t(std::min<std::uint64_t>(n, UINT32_MAX))});
    });
    if (!read)
        return given_up();

    // The words of every English variant's dictionary, counted or not.
    std::unordered_set<std::string> listed;
    // Seeded with the words already listed, so no word enters words_ twice.
    for (const Word &w : words_)
        listed.insert(w.text);
    for (const char *list : kVariantLists) {
        if (!read_file(dir + QStringLiteral("/wp-learning/en-dict/en.") + QLatin1String(list), bytes,
                       message))
            return false;
        const bool listed_all = for_each_line(bytes, stop, [&](const char *line, size_t length) {
            std::string word(line, length);
            for (char &c : word)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            // count() goes through british(), so an American entry gets its British count; other
            // uncounted words get 0.
            if (listed.insert(word).second)
                words_.push_back({word, std::uint32_t(std::min<std::uint64_t>(count(word), UINT32_MAX))});
        });
        if (!listed_all)
            return given_up();
    }

    if (!read_file(dir + QStringLiteral("/tagger-db/lexicon-brown"), bytes, message))
        return false;
    const bool tagged = for_each_line(bytes, stop, [&](const char *line, size_t length) {
        const char *blank = static_cast<const char *>(std::memchr(line, ' ', length));
        if (!blank)
            return;
        // Stores " TAG TAG ", keeping the leading blank and appending one, so has_tag() matches
        // whole tags only: " VB " is not found in " VBZ ". A later line for the same word replaces
        // an earlier one.
        tags_[std::string(line, blank)] = std::string(blank, line + length) + ' ';
    });
    return tagged || given_up();
}

const std::string &LanguageData::british(const std::string &word) const
{
    const auto it = to_british_.find(word);
    // Returns the argument itself when the word is not mapped, so the reference lives only as long
    // as word.
    return it == to_british_.end() ? word : it->second;
}

std::uint64_t LanguageData::count(const std::string &word) const
{
    return find(counts_[0], text_hash(british(word)));
}

std::uint64_t LanguageData::count(const std::string &a, const std::string &b) const
{
    // Joined with one blank, the same way the key text was hashed in read_counts().
    return find(counts_[1], text_hash(british(a) + ' ' + british(b)));
}

std::uint64_t LanguageData::count(const std::string &a, const std::string &b,
                                  const std::string &c) const
{
    return find(counts_[2], text_hash(british(a) + ' ' + british(b) + ' ' + british(c)));
}

std::uint64_t LanguageData::left_total(const std::string &word) const
{
    return find(left_totals_, text_hash(british(word)));
}

std::uint64_t LanguageData::right_total(const std::string &word) const
{
    return find(right_totals_, text_hash(british(word)));
}

bool LanguageData::has_tag(const std::string &word, const char *tag) const
{
    const auto it = tags_.find(word);
    // The word is used as written and is not mapped to British.
    return it != tags_.end() && it->second.find(' ' + std::string(tag) + ' ') != std::string::npos;
}
