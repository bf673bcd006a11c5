/*
 * Loads unigram, bigram and optional trigram counts into chained hash tables, then a phonetic map
 * whose lines each pair a key with a word, and completes a misspelled prefix with words whose key
 * is near the typed key. init must run first, and the phonetic map is read after the unigram
 * table, because a word is kept only when it has a positive unigram count. Each kept word enters
 * up to three indexes: prioQueue and l345_map by its key's first two bytes, l5up_map by the first
 * byte. complete picks the index by the typed key's length and ranks candidates by edit distance
 * to the typed letters and by bigram and trigram counts after the previous words. Word and key
 * texts live in one pool and are addressed by offsets.
 */
#include "PhoneticCompletion.h"

#include "CommonWordSet.h"
#include "PredictionData.h"
#include "Singleton.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Words and keys of 64 bytes or more are skipped at load, and levenshtein_distance's matrix has
// this size per side, so its inputs stop at 63 bytes.
constexpr int kMaxWordLength = 64; // words and keys are shorter
constexpr int kMaxLineLength = 256;
// Cap on each two-byte bucket of prioQueue; the lowest-count entries fall off the end.
constexpr int kMaxPrioQueueItems = 24;

// ASCII case folding of the edit distance: A to Z become a to z and "_" a
// blank; every other code stays.
const unsigned char *case_folding_table()
{
    // Built on the first call; the constructor makes that call up front.
    static const struct Table
    {
        unsigned char map[128];
        Table()
        {
            for (int c = 0; c < 128; ++c)
                map[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            // An underscore folds to a blank, so "_" and " " compare equal in the edit distance.
            map[static_cast<int>('_')] = ' ';
        }
    } table;
    return table.map;
}

// Used to send a line to UTF-8 trimming and to refuse an edit distance on non-ASCII bytes.
bool has_high_byte(const char *text, int length)
{
    for (int i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return true;
    }
    return false;
}

// A word that is the typed prefix or its beginning is already typed.
bool already_typed(const char *word, int length, const QByteArray &prefix)
{
    // Example: with prefix "hel", the words "he" and "hel" count as typed, "help" does not.
    return length <= prefix.size() && std::memcmp(word, prefix.constData(), static_cast<size_t>(length)) == 0;
}

// Minimum where -1 means no distance: (-1, 3) gives 3, (2, 1) gives 1, (-1, -1) gives -1.
int smaller_distance(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return qMin(a, b);
}

} // namespace

// ---------------------------------------------------------------------------
// NgramTable

bool NgramTable::allocate()
{
    // Heads start at zero, which marks an empty bucket because links hold a node index + 1;
    // calling again on an allocated table keeps it.
    if (!heads_)
        heads_ = new (std::nothrow) quint32[kNgramBuckets]();
    return heads_ != nullptr;
}

void NgramTable::release()
{
    delete[] heads_;
    heads_ = nullptr;
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<Node>().swap(nodes_);
    std::vector<char>().swap(pool_);
}

bool NgramTable::add(const char *key, int length, qint32 count)
{
    if (!heads_ || length < 0 || length > kMaxKeyLength)
        return false;
    // The record starts at the pool's current end: 4 bytes of count, 1 byte of length, then the
    // key, so a 3-byte key grows the pool by 8.
    const quint32 record = static_cast<quint32>(pool_.size());
    pool_.resize(pool_.size() + kKeyOffset + static_cast<size_t>(length));
    char *at = pool_.data() + record;
    // memcpy because a record's offset in the pool has no alignment.
    std::memcpy(at, &count, sizeof count);
    at[sizeof count] = static_cast<char>(static_cast<quint8>(length));
    std::memcpy(at + kKeyOffset, key, static_cast<size_t>(length));
    const quint32 bucket = prediction_hash(key, length) % kNgramBuckets;
    // The new node goes to the front of its bucket, linked to the old head; a duplicate key is
    // stored again and count() finds the newer one first.
    nodes_.push_back(Node{heads_[bucket], record});
    heads_[bucket] = static_cast<quint32>(nodes_.size());
    return true;
}

qint32 NgramTable::count(const char *key, int length) const
{
    // An absent table, an empty key or an oversize key all read as 0.
    if (!heads_ || length <= 0 || length > kMaxKeyLength)
        return 0;
    // Walks the bucket's chain from newest to oldest; node i is stored at nodes_[i - 1].
    for (quint32 i = heads_[prediction_hash(key, length) % kNgramBuckets]; i != 0; i = nodes_[i - 1].next) {
        // Lengths first: a key may hold any byte, NUL included.
        const char *record = pool_.data() + nodes_[i - 1].record;
        if (static_cast<quint8>(record[sizeof(qint32)]) != length)
            continue;
        if (std::memcmp(record + kKeyOffset, key, static_cast<size_t>(length)) == 0) {
            qint32 value;
            std::memcpy(&value, record, sizeof value);
            return value;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Loading

PhoneticCompletion *PhoneticCompletion::instance()
{
    // new (std::nothrow) makes the factory return null instead of throwing when memory runs out.
    return ProcessSingleton<PhoneticCompletion>::get(
        [] { return new (std::nothrow) PhoneticCompletion(CommonWordSet::instance()); });
}

PhoneticCompletion::PhoneticCompletion(CommonWordSet *common_words)
    : common_words_(common_words), source_dir_(QStringLiteral(":/db"))
{
    case_folding_table();
}

PhoneticCompletion::~PhoneticCompletion()
{
    unload();
}

int PhoneticCompletion::init(const char *stop_loading)
{
    // A second call after a complete load does nothing.
    if (loaded_)
        return 0;
    // Frees tables and indexes left by an earlier run that was stopped or failed, so loading
    // starts from empty tables.
    unload(); // what a stopped earlier run left
    if (load_ngrams(stop_loading) != 0) {
        qCritical() << "PhoneticCompletion::init - failed load_ngrams()";
        return -1;
    }
    const QString path = source_dir_ + QStringLiteral("/phonetic.GB.map");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << "PhoneticCompletion::init - failed to open phonetic file: " << path;
        return -1;
    }
    // A stop here returns 0 with loaded_ still false, so the next init starts over.
    if (stop_requested(stop_loading))
        return 0;
    load_phonetic_map(file.readAll());
    return 0;
}

void PhoneticCompletion::load_phonetic_map(const QByteArray &bytes)
{
    // Lines end at LF or at the data's end; fromRawData views each line without copying it.
    for (int start = 0; start < bytes.size();) {
        int end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray raw = QByteArray::fromRawData(bytes.constData() + start, end - start);
        start = end;
        // Trimmed as text; a line of ASCII without NUL bytes trims the same
        // as bytes, without the round trip through a string.
        const QByteArray line = has_high_byte(raw.constData(), raw.size()) || raw.contains('\0')
            ? QString::fromUtf8(raw).trimmed().toUtf8()
            : raw.trimmed();
        if (line.isEmpty())
            continue;
        // One bad line costs only its word.
        if (load_line_of_phonetic_file(line) != 0)
            qCritical() << "PhoneticCompletion::init - faile load_line_of_phonetic_file() for line: " << line;
    }
    // The indexes do not grow after loading, so their spare capacity is released.
    prioQueue.squeeze();
    l345_map.squeeze();
    l5up_map.squeeze();
    strings_.shrink_to_fit();
    loaded_ = true;
}

NgramTable &PhoneticCompletion::ngrams(int order)
{
    // Order 1 or below selects unigrams, 2 bigrams, anything above trigrams.
    return order <= 1 ? htabUni_ : order == 2 ? htabBi_ : htabThree_;
}

int PhoneticCompletion::load_ngrams(const char *stop_loading)
{
    if (!htabUni_.allocate()) {
        qCritical() << "PhoneticCompletion::load_ngrams - failed to allocate htabUni_";
        unload();
        return -1;
    }
    if (!htabBi_.allocate()) {
        qCritical() << "PhoneticCompletion::load_ngrams - failed to allocate htabBi_";
        unload();
        return -1;
    }
    // The trigram table is optional: a failed allocation leaves it absent, which skips its file
    // here and the trigram counts when ranking.
    if (!htabThree_.allocate())
        qDebug() << "PhoneticCompletion::load_ngrams - failed to allocate htabThree_";

    if (load_ngram_file(source_dir_ + QStringLiteral("/1gr"), htabUni_, stop_loading) != 0) {
        qCritical() << "PhoneticCompletion::load_ngrams - fail to load unigrams file";
        unload();
        return -1;
    }
    if (load_ngram_file(source_dir_ + QStringLiteral("/2gr"), htabBi_, stop_loading) != 0) {
        qCritical() << "PhoneticCompletion::load_ngrams - fail to load bigrams file";
        unload();
        return -1;
    }
    // A missing trigram file is not an error; only a failed read of a present file is.
    const QString trigrams = source_dir_ + QStringLiteral("/3gr");
    if (htabThree_.exists() && QFile::exists(trigrams)
        && load_ngram_file(trigrams, htabThree_, stop_loading) != 0) {
        qCritical() << "PhoneticCompletion::load_ngrams - fail to load 3-grams file";
        unload();
        return -1;
    }
    return 0;
}

int PhoneticCompletion::load_ngram_file(const QString &path, NgramTable &table, const char *stop_loading)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "PhoneticCompletion::load_ngram_file - failed to open file" << path;
        return -1;
    }
    const qint64 size = file.size();
    // An empty file gets no mapping and counts as a failure.
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped) {
        qCritical() << "PhoneticCompletion::load_ngram_file - failed map() of file:" << path;
        return -1;
    }
    const int result = load_ngram_bytes(reinterpret_cast<const char *>(mapped), size, table, stop_loading);
    if (result != 0)
        return result;
    if (!file.unmap(mapped)) {
        qCritical() << "PhoneticCompletion::load_ngram_file - failed to unmap() file:" << path;
        return -1;
    }
    return 0;
}

int PhoneticCompletion::load_ngram_bytes(const char *base, qint64 size, NgramTable &table, const char *stop_loading)
{
    qint64 position = 0;
    // Each pass takes one LF-ended line; bytes after the last LF are not read.
    while (position < size) {
        // A stop returns 0 with the table partly filled; init then leaves loaded_ false.
        if (stop_requested(stop_loading))
            return 0;
        const char *line = base + position;
        const void *lf = std::memchr(line, '\n', static_cast<size_t>(size - position));
        if (!lf)
            break;
        // The length is capped at kMaxLineLength, and a line that reaches the cap is skipped whole
        // rather than cut.
        const int length = static_cast<int>(qMin<qint64>(static_cast<const char *>(lf) - line, kMaxLineLength));
        position = static_cast<const char *>(lf) - base + 1;
        if (length == 0)
            continue;
        if (length >= kMaxLineLength) {
            qDebug() << "PhoneticCompletion::load_ngram_file - line too long, skipped:" << QByteArray(line, 64);
            continue;
        }
        // Only -1 (absent table) aborts the file; a malformed line (-2) or a rejected count (-3)
        // costs just that line.
        if (load_ngram_line_to_map(line, length, table) == -1) {
            qCritical() << "PhoneticCompletion::load_ngram_file - load_ngram_line_to_map() failed - for line: "
                        << QByteArray(line, length);
            return -1;
        }
    }
    return 0;
}

int PhoneticCompletion::load_ngram_line_to_map(const char *line, int length, NgramTable &table)
{
    // At most 255 bytes of the line, read in place: the n-gram files have
    // hundreds of thousands of lines, and a copy of each costs more than
    // its parse.
    const int size = line ? qMin(length < 0 ? static_cast<int>(qstrlen(line)) : length, kMaxLineLength - 1) : 0;
    // The last blank separates key from count, so a key may hold blanks: "of the 120" gives the
    // key "of the" and the count 120.
    int blank = size - 1;
    while (blank >= 0 && line[blank] != ' ')
        --blank;
    // A line without a key is as malformed as one without a count.
    if (blank <= 0) {
        std::fputs("PhoneticCompletion::load_ngram_line_to_map - error: malformed record string.\n", stderr);
        return -2;
    }
    qint32 count = 0;
    // Any result other than CountParse::Ok rejects the line.
    if (parse_count(line + blank + 1, size - blank - 1, &count) != CountParse::Ok) {
        std::fprintf(stderr, "PhoneticCompletion::load_ngram_line_to_map -  negative or zero frequency %s\n",
                     QByteArray(line, size).constData());
        return -3;
    }
    if (!table.exists())
        return -1;
    // The key is the bytes before the last blank; add copies them into the table's pool.
    table.add(line, blank, count);
    return 0;
}

quint32 PhoneticCompletion::store_text(const QByteArray &text)
{
    const quint32 offset = static_cast<quint32>(strings_.size());
    // Copies the bytes plus the NUL that QByteArray keeps after its data, so text() yields a C
    // string; offsets stay valid as the pool grows.
    strings_.insert(strings_.end(), text.constData(), text.constData() + text.size() + 1);
    return offset;
}

int PhoneticCompletion::load_line_of_phonetic_file(const QByteArray &line)
{
    const QByteArray text = line.left(kMaxLineLength - 1);
    // The first blank splits key from word: "ABC word" gives the key "ABC" and the word "word".
    const int blank = text.indexOf(' ');
    if (blank < 0) {
        qCritical() << "PhoneticCompletion::load_line_of_phonetic_file - failed: space symbol not found for: " << text;
        return -1;
    }
    if (blank == text.size() - 1) {
        qCritical() << "PhoneticCompletion::load_line_of_phonetic_file - failed: (spacePos - buff > buffLen -1) not correct: "
                    << text;
        return -1;
    }
    const QByteArray key = text.left(blank);
    const QByteArray word = text.mid(blank + 1);
    // One-byte keys fit none of the indexes and are skipped without error.
    if (key.size() < 2)
        return 0;
    if (word.size() >= kMaxWordLength || key.size() >= kMaxWordLength) {
        qDebug() << "PhoneticCompletion::load_line_of_phonetic_file - word too long, skipped: " << text;
        return 0;
    }
    // Needs the unigram table loaded: the word's unigram count becomes its priority, and a word
    // missing from the unigram file is dropped.
    const qint32 count = htabUni_.count(word);
    if (count <= 0)
        return 0; // not a known word (or a capitalised form)

    // Word and key are pooled once, and every index the record enters shares the same offsets.
    const CStrPrio record{count, store_text(word), store_text(key)};
    CSTRPR_LIST &best = prioQueue[key.left(2)];
    // Inserting before the first entry with a smaller count keeps the list in falling count order,
    // with equal counts in load order.
    auto position = std::find_if(best.begin(), best.end(), [count](const CStrPrio &entry) {
        return static_cast<quint32>(entry.priority) < static_cast<quint32>(count);
    });
    best.insert(position, record);
    // Past 24 entries the lowest-count one is dropped, which may be the one just added.
    if (best.size() > kMaxPrioQueueItems)
        best.pop_back();
    // Example: the key "ABCDE" enters prioQueue["AB"], l345_map["AB"] and l5up_map["A"]; the key
    // "AB" enters only prioQueue["AB"].
    if (key.size() > 2)
        l345_map[key.left(2)].push_back(record);
    if (key.size() > 4)
        l5up_map[key.left(1)].push_back(record);
    return 0;
}

void PhoneticCompletion::unload()
{
    // Clears every index, frees the text pool and the three tables, and clears loaded_, so the
    // next init reloads from the files.
    prioQueue.clear();
    l345_map.clear();
    l5up_map.clear();
    std::vector<char>().swap(strings_);
    htabUni_.release();
    htabBi_.release();
    htabThree_.release();
    loaded_ = false;
}

// ---------------------------------------------------------------------------
// Completion

int PhoneticCompletion::levenshtein_distance(const char *a, int la, const char *b, int lb)
{
    if (la > kMaxWordLength - 1 || lb > kMaxWordLength - 1) {
        qCritical() << "PhoneticCompletion::levenshtein_distance word " << QByteArray(a, qMax(la, 0)) << " or "
                    << QByteArray(b, qMax(lb, 0)) << " length is above MAX_WORD_LEN-1";
        return -1;
    }
    if (la <= 0 || lb <= 0)
        return -1;
    // Both words: the folding table covers ASCII only.
    if (has_high_byte(a, la) || has_high_byte(b, lb))
        return -1;
    const unsigned char *fold = case_folding_table();
    // (la + 1) by (lb + 1) cells of this stack matrix are used; lengths up to 63 keep the indices
    // below 64.
    int d[kMaxWordLength][kMaxWordLength];
    // Row and column 0 hold the cost of deleting or inserting every letter so far.
    for (int i = 0; i <= la; ++i)
        d[i][0] = i;
    for (int j = 0; j <= lb; ++j)
        d[0][j] = j;
    for (int i = 1; i <= la; ++i) {
        const unsigned char ca = fold[static_cast<unsigned char>(a[i - 1])];
        for (int j = 1; j <= lb; ++j) {
            const int cost = ca == fold[static_cast<unsigned char>(b[j - 1])] ? 0 : 1;
            // Each cell is the cheapest of a deletion, an insertion or a substitution, which is
            // free when the folded bytes match; "Cat" against "cot" gives 1.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
        }
    }
    return d[la][lb];
}

PhoneticCompletion::Counts PhoneticCompletion::context_counts(const CStrPrio &candidate, const QByteArray &p1,
                                                              const QByteArray &p2) const
{
    const char *word = text(candidate.word);
    // Words of the common-word set count double in the unigram, bigram and trigram counts.
    const qint64 factor = common_words_ && common_words_->contains(word) ? 2 : 1;
    Counts counts;
    counts.unigram = candidate.priority * factor;
    if (p1.isEmpty())
        return counts;
    // The bigram key joins the previous word and the candidate with a blank, the form of keys in
    // the n-gram files.
    const QByteArray bigram = (p1.left(63) + ' ' + word).left(135);
    counts.bigram = htabBi_.count(bigram) * factor;
    // Trigrams are looked up only after a bigram was seen, so a trigram count implies a bigram
    // count.
    if (counts.bigram > 0 && !p2.isEmpty() && htabThree_.exists()) {
        const QByteArray trigram = (p2.left(63) + ' ' + p1.left(63) + ' ' + word).left(195);
        counts.trigram = htabThree_.count(trigram) * factor;
    }
    return counts;
}

void PhoneticCompletion::complete(QStringList &out, const QByteArray &prefix, int wanted, const QString &key,
                                  const QString &previous, const QString &before_previous) const
{
    const QByteArray k = key.toUtf8();
    const QByteArray typed = prefix.left(kMaxWordLength - 1);
    const QByteArray p1 = previous.toUtf8().left(63);
    const QByteArray p2 = before_previous.toUtf8().left(63);
    if (key.size() < 2)
        return;
    // Key length picks the index: 2 looks up prioQueue by the whole key, 3 to 4 looks up l345_map
    // by the first two bytes, 5 and up looks up l5up_map by the first byte.
    if (key.size() == 2) {
        const auto found = prioQueue.constFind(k);
        if (found == prioQueue.constEnd())
            return;
        // With a previous word the list is reranked by context; without one, prioQueue's count
        // order is used as it stands.
        if (!p1.isEmpty()) {
            on_starter_2_fill_list_by_suggestions(out, typed, wanted, p1, p2, *found);
            return;
        }
        for (const CStrPrio &entry : *found) {
            if (out.size() >= wanted)
                break;
            const char *word = text(entry.word);
            if (!already_typed(word, static_cast<int>(std::strlen(word)), typed))
                out.append(QString::fromUtf8(word));
        }
    } else if (key.size() <= 4) {
        const auto found = l345_map.constFind(k.left(2));
        if (found != l345_map.constEnd())
            on_starter_34_fill_list_by_suggestions(k, out, typed, wanted, p1, p2, *found);
    } else {
        const auto found = l5up_map.constFind(k.left(1));
        if (found != l5up_map.constEnd())
            on_starter_5up_fill_list_by_suggestions(k, out, typed, wanted, p1, p2, *found);
    }
}

void PhoneticCompletion::on_starter_2_fill_list_by_suggestions(QStringList &out, const QByteArray &prefix,
                                                               int wanted, const QByteArray &p1,
                                                               const QByteArray &p2, const CSTRPR_LIST &list) const
{
    if (out.size() >= wanted || list.empty())
        return;
    struct Entry
    {
        const char *word;
        Counts counts;
    };
    std::vector<Entry> entries;
    for (const CStrPrio &candidate : list) {
        const char *word = text(candidate.word);
        if (!already_typed(word, static_cast<int>(std::strlen(word)), prefix))
            entries.push_back(Entry{word, context_counts(candidate, p1, p2)});
    }
    // Words seen after the previous word first (those also seen after the
    // two previous words before them); the rest by frequency.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const bool a_bigram = a.counts.bigram > 0;
        const bool b_bigram = b.counts.bigram > 0;
        if (a_bigram != b_bigram)
            return a_bigram;
        // Among words without a bigram the higher unigram count goes first; stable_sort keeps
        // prioQueue's order for ties.
        if (!a_bigram)
            return a.counts.unigram > b.counts.unigram;
        const bool a_trigram = a.counts.trigram > 0;
        const bool b_trigram = b.counts.trigram > 0;
        if (a_trigram != b_trigram)
            return a_trigram;
        if (a_trigram)
            return a.counts.trigram > b.counts.trigram;
        return a.counts.bigram > b.counts.bigram;
    });
    for (const Entry &entry : entries) {
        if (out.size() >= wanted)
            break;
        out.append(QString::fromUtf8(entry.word));
    }
}

void PhoneticCompletion::on_starter_34_fill_list_by_suggestions(const QByteArray &key, QStringList &out,
                                                                const QByteArray &prefix, int wanted,
                                                                const QByteArray &p1, const QByteArray &p2,
                                                                const CSTRPR_LIST &list) const
{
    fill_by_similarity(key, out, prefix, wanted, p1, p2, list, false);
}

void PhoneticCompletion::on_starter_5up_fill_list_by_suggestions(const QByteArray &key, QStringList &out,
                                                                 const QByteArray &prefix, int wanted,
                                                                 const QByteArray &p1, const QByteArray &p2,
                                                                 const CSTRPR_LIST &list) const
{
    fill_by_similarity(key, out, prefix, wanted, p1, p2, list, true);
}

void PhoneticCompletion::fill_by_similarity(const QByteArray &key, QStringList &out, const QByteArray &prefix,
                                            int wanted, const QByteArray &p1, const QByteArray &p2,
                                            const CSTRPR_LIST &list, bool long_key) const
{
    if (out.size() >= wanted)
        return;
    const char *k = key.constData();
    const int kl = key.size();
    const int typed_length = prefix.size(); // L
    if (typed_length == 0)
        return; // no typed letters to compare with
    struct Scored
    {
        const char *word;
        double similarity;
        Counts counts;
        double score;
    };
    std::vector<Scored> kept;
    qint64 max_u = 0, max_b = 0, max_t = 0;

    for (const CStrPrio &candidate : list) {
        const char *y = text(candidate.key);
        const char *w = text(candidate.word);
        const int yl = static_cast<int>(std::strlen(y));
        const int wl = static_cast<int>(std::strlen(w));

        // Long keys need candidate keys of 5 or more bytes; short keys need 3 or more and a word
        // at least as long as the typed key.
        if (long_key ? yl < 5 : (yl < 3 || wl < kl))
            continue;
        if (already_typed(w, wl, prefix))
            continue;

        // Is the candidate's key close enough to the typed key?
        const bool key_prefix = yl >= kl && std::memcmp(y, k, static_cast<size_t>(kl)) == 0;
        if (long_key) {
            if (!key_prefix) {
                // Otherwise the typed key is compared with the candidate key's first kl bytes, and
                // with its first kl + 1 when the candidate is longer; a 5-byte key allows distance
                // 1, a longer one 2. Example: typed "ABCDE" against "ABXDEF" gives 1, so the
                // candidate passes.
                int a = yl >= kl ? levenshtein_distance(k, kl, y, kl) : -1;
                if (yl > kl && a != 0 && kl + 1 < kMaxWordLength)
                    a = smaller_distance(a, levenshtein_distance(k, kl, y, kl + 1));
                if (a < 0 || (a > 1 && kl == 5) || (a > 2 && kl > 5))
                    continue;
            }
        } else if (kl == 3) {
            if (!key_prefix) {
                // A 3-byte key is compared with the candidate key's first 4 bytes, passing at
                // distance 0 or 1: "ABC" against "ABCD" gives 1. A candidate key of 3 bytes that
                // is not a prefix match fails.
                const int a = yl >= 4 ? levenshtein_distance(k, 3, y, 4) : -1;
                if (a != 0 && a != 1)
                    continue;
            }
        } else if (yl == 3) {
            // Here the typed key is not 3 bytes long, so a 3-byte candidate key must equal its
            // first three bytes.
            if (std::memcmp(y, k, 3) != 0)
                continue;
        } else if (!key_prefix) {
            // Longer candidate keys pass with distance 0 or 1 to their first 4 or 5 bytes.
            const int a = levenshtein_distance(k, kl, y, 4);
            const int b = yl > 4 ? levenshtein_distance(k, kl, y, 5) : -1;
            if (a != 0 && a != 1 && b != 0 && b != 1)
                continue;
        }

        // How close is the word to the typed letters?
        int first = -1;
        const int f = wl >= typed_length ? typed_length : wl; // L, L-1 or L-2 letters
        // Words shorter than L - 2 letters get no first distance.
        if (wl >= typed_length - 2)
            first = levenshtein_distance(prefix.constData(), f, w, f);
        // Over L + 1 positions the typed prefix's NUL matches no letter.
        const int second = wl >= typed_length + 1 && typed_length + 1 < kMaxWordLength
            ? levenshtein_distance(prefix.constData(), typed_length + 1, w, typed_length + 1)
            : -1;
        const int distance = smaller_distance(first, second);
        if (distance < 0)
            continue; // no distance, no similarity: not offered
        // Example: typed "recieve" (L = 7) against "receive": first is 2, second is -1 because the
        // word has only 7 letters, so the similarity is (7 - 2) / 7 = 0.71.
        const double similarity = qMax(0, typed_length - distance) / static_cast<double>(typed_length);
        // Short keys accept from 0.25, long keys from 0.4.
        if (similarity < (long_key ? 0.4 : 0.25))
            continue;

        const Counts counts = context_counts(candidate, p1, p2);
        // The largest counts among the accepted candidates scale the shares below to 0..1.
        max_u = qMax(max_u, counts.unigram);
        max_b = qMax(max_b, counts.bigram);
        max_t = qMax(max_t, counts.trigram);
        kept.push_back(Scored{w, similarity, counts, 0.0});
    }

    // The score is half similarity, a quarter unigram share and a quarter context share. When any
    // trigram was seen, unigrams drop out and trigram hits count double against bigram-only hits.
    // When only bigrams were seen, the bigram share counts double. With no context the unigram
    // share is weighted 1.5, or 2 for long keys. Example: similarity 0.71 and the top unigram
    // count with a short key gives 0.355 + 0.375 = 0.73.
    for (Scored &entry : kept) {
        double unigram_share = max_u > 0 ? double(entry.counts.unigram) / double(max_u) : 0.0;
        double context_share = 0.0;
        if (max_t > 0) {
            unigram_share = 0.0;
            if (entry.counts.trigram > 0)
                context_share = 2.0 * double(entry.counts.trigram) / double(max_t);
            else if (entry.counts.bigram > 0)
                context_share = double(entry.counts.bigram) / double(max_b);
        } else if (max_b > 0) {
            unigram_share = 0.0;
            context_share = 2.0 * double(entry.counts.bigram) / double(max_b);
        } else {
            unigram_share *= long_key ? 2.0 : 1.5;
        }
        entry.score = 0.5 * entry.similarity + 0.25 * unigram_share + 0.25 * context_share;
    }
    // stable_sort keeps the index's order among equal scores.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Scored &a, const Scored &b) { return a.score > b.score; });
    for (const Scored &entry : kept) {
        if (out.size() >= wanted)
            break;
        out.append(QString::fromUtf8(entry.word));
    }
}
