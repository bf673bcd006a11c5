/*
 * Serves word completions from two map files, each a concatenation of embedded resources copied
 * into the bundle directory. Each file is memory-mapped, locked in memory where the limit allows,
 * and indexed by a hash table from each key to the offset of its line. A line holds the key, a
 * NUL, then TAB-separated "word count" tokens up to the LF. A lookup finds the key's line, turns
 * its tokens into a bounded priority queue, and merges in the words learned at run time for the
 * same key. It then hands back a list whose references the caller owns; until a map is loaded,
 * only learned words can be found.
 */
#include "WordCompletionMap.h"

#include "CommonWordSet.h"
#include "OPreferences.h"
#include "PredictionData.h"
#include "Singleton.h"
#include "SystemMemory.h"

#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Largest key of a map line and how far behind its key a line's LF may lie.
constexpr int kMaxKeyLength = 256;
constexpr int kMaxValueLength = 1024;

// The first LF from p on, or end when there is none. Eight bytes at a time:
// map lines are short, and a library call per line costs more than the scan.
const char *next_lf(const char *p, const char *end)
{
    // These masks test eight bytes at once for an LF byte.
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 highs = 0x8080808080808080ull;
    constexpr quint64 lfs = ones * '\n';
    while (end - p >= 8) {
        quint64 bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        const quint64 x = bytes ^ lfs; // LF bytes become zero
        // (x - ones) & ~x & highs sets the high bit of every zero byte, and a borrow can only mark
        // bytes above a real zero. Example: an LF becomes 0, 0 - 1 borrows to 0xFF, and its high
        // bit is kept.
        const quint64 zero = (x - ones) & ~x & highs;
        if (zero)
            return p + (__builtin_ctzll(zero) >> 3); // the lowest mark is exact
        p += 8;
    }
    // Fewer than eight bytes are left, so they are checked one by one.
    while (p < end && *p != '\n')
        ++p;
    return p;
}

QByteArray line_text(const char *line, qint64 length)
{
    // The text is for logs only and is capped at 300 bytes.
    return QByteArray(line, static_cast<int>(qMin<qint64>(length, 300)));
}

} // namespace

const char *const WordCompletionMap::kGenFileName = "gen3-prediction-map.txt.sorted";
const char *const WordCompletionMap::kSeFileName = "se-prediction-map.txt.sorted";
// index_lines uses size / index_part_bytes parts, bounded to 1..4: a 20 MiB map is indexed on 2
// threads, and any map of 32 MiB or more on 4.
qint64 WordCompletionMap::index_part_bytes = 8 << 20;

// ---------------------------------------------------------------------------
// PredictionLineTable

bool PredictionLineTable::allocate()
{
    // The array is allocated once; a later call keeps the table and its chains.
    if (heads_)
        return true;
    // calloc: fresh zero pages cost nothing until a load writes them (the
    // tables are made at start, the maps load later or never).
    heads_ = static_cast<quint32 *>(std::calloc(kPredictionMapBuckets, sizeof(quint32)));
    return heads_ != nullptr;
}

void PredictionLineTable::release()
{
    clear_nodes();
    std::free(heads_);
    heads_ = nullptr;
}

void PredictionLineTable::clear_nodes()
{
    // The bucket array stays allocated and is only zeroed; slot values are 1-based node indices,
    // and 0 ends a chain.
    if (heads_)
        std::fill(heads_, heads_ + kPredictionMapBuckets, 0u);
    std::free(nodes_);
    nodes_ = nullptr;
    node_count_ = 0;
}

bool PredictionLineTable::reserve_nodes(size_t count)
{
    // A new reservation first drops the old nodes and empties every chain.
    clear_nodes();
    // Untouched slots cost address space only.
    nodes_ = static_cast<Node *>(std::malloc((count > 0 ? count : 1) * sizeof(Node)));
    return nodes_ != nullptr;
}

void PredictionLineTable::join_parts(const std::vector<Part> &parts)
{
    node_count_ = 0;
    for (const Part &part : parts)
        node_count_ += part.count;
    if (parts.size() == 1) {
        // With a single part there is nothing to link, so its heads become the table's.
        std::copy(parts[0].heads.begin(), parts[0].heads.end(), heads_);
        return;
    }
    // Each bucket: the chain of the last part, then those of earlier parts.
    for (quint32 b = 0; b < kPredictionMapBuckets; ++b) {
        quint32 head = 0;
        quint32 tail = 0;
        // Parts are walked from the last one back. Each chain's tail node is linked to the head of
        // the next earlier part; tails hold 1-based node indices like heads.
        for (size_t i = parts.size(); i-- > 0;) {
            if (parts[i].heads[b] == 0)
                continue;
            if (tail != 0)
                nodes_[tail - 1].next = parts[i].heads[b];
            else
                head = parts[i].heads[b];
            tail = parts[i].tails[b];
        }
        heads_[b] = head;
    }
}

qint64 PredictionLineTable::find(const char *base, qint64 size, const QByteArray &key) const
{
    if (!heads_ || !base)
        return -1;
    const int length = key.size();
    const char *k = key.constData();
    quint32 index = heads_[prediction_hash(k, length) % kPredictionMapBuckets];
    while (index != 0) {
        const Node &node = nodes_[index - 1];
        index = node.next;
        const qint64 offset = node.offset;
        // The key and its NUL must lie inside the mapping; a node whose line would pass the end is
        // skipped without being read.
        if (offset + length >= size)
            continue;
        const char *line = base + offset;
        // The key holds no NUL, so a shorter line key differs at its NUL at
        // the latest; the indexed line has its NUL before its LF.
        int i = 0;
        while (i < length && line[i] == k[i])
            ++i;
        // Only a line key with exactly the same bytes matches, so "ab" does not match a line
        // starting "abc\0".
        if (i == length && line[length] == '\0')
            return offset;
    }
    return -1;
}

void PredictionLineTable::chain_lengths(int *longest, double *average) const
{
    *longest = 0;
    *average = 0;
    if (!heads_)
        return;
    qint64 used = 0;
    // The average is taken over used buckets only: 10 nodes in 4 nonempty buckets give 2.5.
    for (quint32 b = 0; b < kPredictionMapBuckets; ++b) {
        int length = 0;
        for (quint32 i = heads_[b]; i != 0; i = nodes_[i - 1].next)
            ++length;
        if (length > 0)
            ++used;
        *longest = qMax(*longest, length);
    }
    if (used > 0)
        *average = static_cast<double>(node_count_) / static_cast<double>(used);
}

// ---------------------------------------------------------------------------
// WordCompletionMap: construction and loading

WordCompletionMap *WordCompletionMap::instance()
{
    return ProcessSingleton<WordCompletionMap>::get(
        [] { return new (std::nothrow) WordCompletionMap(CommonWordSet::instance()); });
}

// The gen map is built from two embedded sources and the se map from one; each is copied under its
// own copy name.
WordCompletionMap::WordCompletionMap(CommonWordSet *common_words)
    : common_words_(common_words), source_dir_(QStringLiteral(":/db")),
      gen_{kGenFileName, {QStringLiteral("gen31-prediction-map.txt.sorted"), QStringLiteral("gen32-prediction-map.txt.sorted")}},
      se_{kSeFileName, {QStringLiteral("se-prediction-map.txt.sorted")}}
{
    gen_.htab.allocate();
    se_.htab.allocate();
}

WordCompletionMap::~WordCompletionMap()
{
    // The learned queues are deleted here, after unload, which leaves them alone.
    unload();
    for (StrPriorityQueue *queue : qAsConst(learned_items_))
        delete queue;
}

int WordCompletionMap::initSet_1(const char *stop_loading)
{
    return load_map(gen_, "initSet_1", "gen_htab_", stop_loading);
}

int WordCompletionMap::init_0(const char *stop_loading)
{
    return load_map(se_, "init_0", "se_htab_", stop_loading);
}

int WordCompletionMap::load_map(MapFile &m, const char *caller, const char *table_name, const char *stop_loading)
{
    if (m.loaded)
        return 0;
    if (!m.htab.allocate()) {
        // The other loader may still be filling its map: nothing else is
        // released here.
        qCritical().nospace() << "WordCompletionMap::" << caller << " - WordCompletionMap::" << table_name
                              << " is NULL";
        return -1;
    }
    // &m == &gen_ selects the gen map in init_set_from_file and in the other helpers that take
    // combined.
    const int result = init_set_from_file(QString::fromLatin1(m.copy_name), &m == &gen_, stop_loading);
    // A stopped load also returns 0 but is not marked loaded, so a later call loads the map again.
    if (result == 0 && !stop_requested(stop_loading)) {
        m.loaded = true;
        if (gen_.loaded && se_.loaded)
            ready_ = true;
    }
    return result;
}

int WordCompletionMap::build_copy(const QString &path, const QStringList &sources)
{
    const auto fail = [](const QString &file, const QString &why) {
        qCritical() << "WordCompletionMap::build_copy - failed to copy file: " << file << why;
        return -1;
    };
    // The copy is written under a temporary name and renamed into place only
    // when complete, so a crash or a full disk never leaves a partial copy.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(path, out.errorString());
    // One 1 MiB buffer is reused for every source.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const QString &source : sources) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return fail(source, in.errorString());
        qint64 total = 0;
        qint64 got = 0;
        while ((got = in.read(buffer.data(), buffer.size())) > 0) {
            if (out.write(buffer.constData(), got) != got)
                return fail(path, out.errorString());
            total += got;
        }
        // A read error, or fewer bytes copied than the source's size, fails the copy instead of
        // leaving it short.
        if (got < 0 || total != in.size())
            return fail(source, in.errorString());
    }
    // commit() misses a failure of the last buffered write: flushed first.
    if (!out.flush() || !out.commit())
        return fail(path, out.errorString());
    return 0;
}

int WordCompletionMap::init_set_from_file(const QString &file_name, bool combined, const char *stop_loading)
{
    // copy_dir_, when set, takes the place of the bundle directory.
    const QString dir = copy_dir_.isEmpty() ? OPreferences::get_bundle_path() : copy_dir_;
    if (dir.isEmpty()) {
        qCritical() << "WordCompletionMap::init_set_from_file - failed to get bundle path";
        return -1;
    }
    const QString path = dir + QLatin1Char('/') + file_name;

    MapFile &m = map_file(combined);
    QStringList sources;
    qint64 expected = 0;
    for (const QString &name : qAsConst(m.source_names)) {
        sources.append(source_dir_ + QLatin1Char('/') + name);
        const QFileInfo info(sources.last());
        // expected sums the sizes of the sources. A single missing source makes it -1, and an
        // existing copy is then used whatever its size.
        expected = (expected >= 0 && info.exists()) ? expected + info.size() : -1;
    }
    // A copy is used only when its size is that of the embedded data: a
    // truncated copy, or one left by a build with other data, is rebuilt.
    const QFileInfo copy(path);
    if (!copy.exists() || (expected >= 0 && copy.size() != expected)) {
        if (copy.exists())
            qDebug() << "WordCompletionMap::init_set_from_file - rebuilding copy of other size: " << path
                     << copy.size() << "instead of" << expected;
        if (build_copy(path, sources) != 0)
            return -1;
    }
    // Each checkpoint returns 0 on a stop request: stopping is not an error, and load_map leaves
    // the map unloaded.
    if (stop_requested(stop_loading))
        return 0;

    // The earlier mapping and its index are dropped before the file is reopened, so no node offset
    // points into an old mapping.
    close_map(m);
    m.htab.clear_nodes();
    m.file.setFileName(path);
    if (!m.file.open(QIODevice::ReadOnly)) {
        qCritical() << "WordCompletionMap::init_set_from_file - failed to open file: " << path;
        return -1;
    }
    if (stop_requested(stop_loading)) {
        m.file.close();
        return 0;
    }
    const qint64 size = m.file.size();
    // An empty file is not mapped, and line offsets are stored as quint32, so the size must stay
    // below 2^32 - 1.
    uchar *mapped = (size > 0 && size < std::numeric_limits<quint32>::max()) ? m.file.map(0, size) : nullptr;
    if (!mapped) {
        const int error = errno;
        qCritical() << "WordCompletionMap::init_set_from_file - failed file.map for file:" << path
                    << " with errno: " << error;
        m.file.close();
        return -1;
    }
    if (stop_requested(stop_loading)) {
        m.file.close();
        return 0;
    }
    // The pages are locked so that lookups never wait for the disk; Linux
    // has no working-set size to raise first, so RLIMIT_MEMLOCK is the limit.
    static std::once_flag platform_note;
    std::call_once(platform_note, [] {
        qDebug() << "WordCompletionMap::init_set_from_file - the maps are kept in memory with mlock(),"
                    " as far as RLIMIT_MEMLOCK allows";
    });
    // A failed lock is tried once more and otherwise only logged; the map is still used, unlocked.
    bool locked = lock_pages(mapped, static_cast<quint64>(size));
    if (!locked) {
        qDebug() << "WordCompletionMap::init_set_from_file - first mlock() failed:" << std::strerror(errno);
        locked = lock_pages(mapped, static_cast<quint64>(size));
        if (!locked)
            qDebug() << "WordCompletionMap::init_set_from_file - second mlock() failed:" << std::strerror(errno);
    }
    const int indexed = use_map_bytes(combined, reinterpret_cast<const char *>(mapped), size, stop_loading);
    // After a stopped index m.map is null and indexed is 0, so this branch returns 0.
    if (indexed != 0 || !m.map) {
        // Failed or stopped: the copy is let go.
        if (locked)
            unlock_pages(mapped, static_cast<quint64>(size));
        m.file.close();
        return indexed;
    }
    // locked is kept so that close_map unlocks only a mapping that was locked.
    m.locked = locked;
    return 0;
}

int WordCompletionMap::use_map_bytes(bool combined, const char *base, qint64 size, const char *stop_loading)
{
    MapFile &m = map_file(combined);
    m.map = base;
    m.size = size;
    const int indexed = index_lines(m.htab, base, size, stop_loading);
    if (indexed != 0) {
        // A failed or stopped load leaves no nodes behind.
        m.map = nullptr;
        m.size = 0;
        m.htab.clear_nodes();
        // A stop (1) reaches the caller as 0 and a failure as -1.
        return indexed < 0 ? -1 : 0;
    }
    return 0;
}

int WordCompletionMap::load_single_key_mmaped(const char *line, qint64 length, quint32 *bucket)
{
    // The key ends at the line's first NUL, which must lie before the LF;
    // it is hashed on the way.
    quint32 hash = 0;
    qint64 key_length = 0;
    // The key is hashed with the same step and finish as prediction_hash while its NUL is searched
    // for, so the bucket matches the one find computes.
    while (key_length < length && line[key_length] != '\0')
        hash = prediction_hash_step(hash, line[key_length++]);
    // A line without a NUL before its LF is logged and skipped (0); the load goes on.
    if (key_length == length) {
        qDebug() << "WordCompletionMap::load_single_key_mmaped - no key separator, line skipped: "
                 << line_text(line, length);
        return 0;
    }
    // An empty key (a line starting with NUL) or a key over 256 bytes fails the whole load (-1).
    if (key_length <= 0 || key_length > kMaxKeyLength) {
        qCritical() << "WordCompletionMap::load_single_key_mmaped - keyLength is out of limits: " << key_length
                    << " for string: " << line_text(line, length);
        return -1;
    }
    *bucket = prediction_hash_finish(hash) % kPredictionMapBuckets;
    return 1;
}

int WordCompletionMap::index_lines(PredictionLineTable &table, const char *base, qint64 size,
                                   const char *stop_loading)
{
    if (!table.exists())
        return -1;
    // Large maps are indexed in stretches on several threads; the chains
    // are joined in file order afterwards.
    const char *const end = base + size;
    const int count = static_cast<int>(qBound<qint64>(1, size / qMax<qint64>(index_part_bytes, 1), 4));
    std::vector<const char *> bounds(static_cast<size_t>(count) + 1, end);
    bounds[0] = base;
    for (int i = 1; i < count; ++i) {
        // Each bound starts at an even share of the size and moves past the next LF, so no line is
        // split between parts. A bound never falls behind the previous one, and a bound with no LF
        // after it becomes the end.
        const char *lf = next_lf(qMax(base + size / count * i, bounds[i - 1]), end);
        bounds[i] = lf == end ? end : lf + 1;
    }
    // A line has at least three bytes (a key byte, NUL, LF): each part gets
    // that many slots, of which only the used ones are ever touched.
    if (!table.reserve_nodes(static_cast<size_t>(size / 3 + count))) {
        qCritical() << "WordCompletionMap::init_set_from_file - failed malloc of htab wplist";
        return -1;
    }
    std::vector<PredictionLineTable::Part> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        parts[i].first = static_cast<quint32>((bounds[i] - base) / 3 + i);
    // Each part has its own result slot: 0 done, 1 stopped, -1 failed.
    std::vector<int> results(static_cast<size_t>(count), 0);
    const auto index_part = [&](int i) {
        PredictionLineTable::Part &part = parts[i];
        // Each part builds its own heads and tails, so threads share no chain array; join_parts
        // links them afterwards.
        part.heads.assign(kPredictionMapBuckets, 0);
        part.tails.assign(kPredictionMapBuckets, 0);
        for (const char *line = bounds[i]; line < bounds[i + 1];) {
            // The stop flag is read before every line.
            if (stop_requested(stop_loading)) {
                results[i] = 1;
                return;
            }
            const char *lf = next_lf(line, end);
            if (lf == end)
                break; // trailing bytes without an LF are not a line
            quint32 bucket = 0;
            const int key = load_single_key_mmaped(line, lf - line, &bucket);
            if (key < 0) {
                qCritical() << "WordCompletionMap::init_set_from_file - load_single_key_mmaped() failed for lineStart: "
                            << line_text(line, lf - line);
                results[i] = -1;
                return;
            }
            if (key > 0)
                table.add(part, bucket, static_cast<quint32>(line - base));
            line = lf + 1;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < count; ++i)
        threads.emplace_back(index_part, i);
    // Part 0 runs on the calling thread while the other parts run on their own threads.
    index_part(0);
    for (std::thread &thread : threads)
        thread.join();
    // A failure in any part outweighs a stop in another.
    for (int result : results) {
        if (result < 0)
            return -1;
    }
    for (int result : results) {
        if (result > 0)
            return 1;
    }
    // Chains are joined only after a complete index; after a stop or a failure, use_map_bytes
    // clears the nodes instead.
    table.join_parts(parts);
    return 0;
}

void WordCompletionMap::close_map(MapFile &m)
{
    if (m.map && m.locked)
        unlock_pages(m.map, static_cast<quint64>(m.size));
    m.file.close(); // also unmaps
    m.map = nullptr;
    m.size = 0;
    m.locked = false;
}

void WordCompletionMap::unload()
{
    ready_ = false;
    for (MapFile *m : {&gen_, &se_}) {
        m->loaded = false;
        // release frees the bucket arrays; load_map allocates them again on the next load.
        m->htab.release();
        close_map(*m);
    }
    release_results();
}

// ---------------------------------------------------------------------------
// Lookups

StringItemList *WordCompletionMap::completion_words_from_gen(const QString &starter)
{
    // The result is null for an empty word or when the table has no bucket array.
    if (starter.isEmpty() || !gen_.htab.exists())
        return nullptr;
    return completion_words_from_set(starter.toUtf8(), true);
}

StringItemList *WordCompletionMap::completion_words_from_se(const QString &starter)
{
    if (starter.isEmpty() || !se_.htab.exists())
        return nullptr;
    return completion_words_from_set(starter.toUtf8(), false);
}

StringItemList *WordCompletionMap::completion_words_from_set(const QByteArray &starter, bool combined)
{
    // find's byte comparison relies on the key holding no NUL.
    if (starter.isEmpty() || starter.contains('\0'))
        return nullptr;
    const MapFile &m = map_file(combined);
    const char *base = m.map;
    const qint64 size = m.size;
    const qint64 offset = m.htab.find(base, size, starter);
    const char *value = nullptr;
    int length = 0;
    if (offset >= 0) {
        // The value starts right after the key's NUL; its LF must come within 1024 bytes and
        // inside the mapping.
        value = base + offset + starter.size() + 1;
        const qint64 available = qMin<qint64>(kMaxValueLength, size - (value - base));
        const void *lf = available > 0 ? std::memchr(value, '\n', static_cast<size_t>(available)) : nullptr;
        if (lf) {
            // length counts the LF, which build_list_from_mmapped_predictions reads as the end of
            // the last token.
            length = static_cast<int>(static_cast<const char *>(lf) - value) + 1;
        } else {
            qDebug() << "WordCompletionMap::completion_words_from_set - fail to locate newline for starter: "
                     << starter;
            value = nullptr;
        }
    }
    // When learned words exist for the key, a list is made even without a map line.
    if (!value && !learned_items_.contains(starter))
        return nullptr;
    return build_list_from_mmapped_predictions(starter, value, length);
}

StringItemList *WordCompletionMap::build_list_from_mmapped_predictions(const QByteArray &starter,
                                                                       const char *value, int length)
{
    // The queue's bound keeps only the max_items highest-priority words of the line.
    StrPriorityQueue queue;
    int start = 0;
    // A token ends at a TAB or the LF; a NUL stops the scan and drops any token not yet ended.
    // Example: "cat 9\tcar 4\n" gives cat (9) and car (4).
    for (int i = 0; value && i < length; ++i) {
        const char c = value[i];
        if (c == '\0')
            break;
        if (c != '\t' && c != '\n')
            continue;
        if (StringItem *item = create_string_item_from_token(value + start, i - start)) {
            queue.insert(item->priority, item);
            // The queue has taken its own reference, so the creator's is dropped here; this frees
            // a word that the bound refused.
            item->release();
        }
        start = i + 1;
        if (c == '\n')
            break;
    }

    // The words learned for this key join the shipped ones: a word already
    // listed takes the learned priority and keeps its place.
    if (const StrPriorityQueue *learned = learned_items_.value(starter)) {
        for (StringItem *item : learned->items) {
            // A learned word that is not listed yet is inserted with one more reference; the
            // learned queue keeps its own.
            if (StringItem *listed = queue.find(item->word(), item->word_length()))
                listed->priority = item->priority;
            else
                queue.insert(item->priority, item);
        }
    }

    if (queue.isEmpty())
        return nullptr;
    // take_items moves the queue's references into the list, so the local queue ends empty and its
    // destructor releases nothing.
    StringItemList *list = new (std::nothrow) StringItemList(queue.take_items());
    if (!list) {
        qDebug() << "WordCompletionMap::build_list_from_mmapped_predictions - setWordsList allocation failed for starter: "
                 << starter;
        return nullptr;
    }
    // The caller owns the list and its references; they are let go through release_list, or
    // through keep_result to go with the other kept results.
    return list;
}

StringItem *WordCompletionMap::create_string_item_from_token(const char *token, int length)
{
    // The word is everything before the first blank, and the count must fill the rest, as in
    // "hello 42".
    const void *blank = std::memchr(token, ' ', static_cast<size_t>(length));
    if (!blank) {
        qDebug() << "WordCompletionMap::create_string_item_from_token - no space symbol in token: "
                 << QByteArray(token, length);
        return nullptr;
    }
    const int word_length = static_cast<int>(static_cast<const char *>(blank) - token);
    qint32 count = 0;
    const CountParse parsed = parse_count(token + word_length + 1, length - word_length - 1, &count);
    if (parsed == CountParse::NotPositive) {
        qDebug() << "WordCompletionMap::create_string_item_from_token - frequency in 0 or negative in token: "
                 << QByteArray(token, length);
        std::fputs("WordCompletionMap::create_string_item_from_token - negative or zero frequency.\n", stderr);
        return nullptr;
    }
    // An empty word (" 5"), or a count with anything but an optional sign and digits, also skips
    // the token.
    if (parsed == CountParse::Malformed || word_length == 0) {
        qDebug() << "WordCompletionMap::create_string_item_from_token - malformed token: "
                 << QByteArray(token, length);
        return nullptr;
    }
    StringItem *item = StringItem::create(token, word_length, static_cast<quint32>(count));
    if (!item)
        qDebug() << "WordCompletionMap::create_string_item_from_token - failed to allocate StringItem for token: "
                 << QByteArray(token, length);
    return item;
}

StringItem *WordCompletionMap::create_string_item_from_key_and_priority(const QByteArray &word, quint32 priority)
{
    StringItem *item = StringItem::create(word, priority);
    if (!item)
        qDebug() << "WordCompletionMap::create_string_item_from_key_and_priority - failed to allocate StringItem for key: "
                 << word;
    return item;
}

void WordCompletionMap::keep_result(StringItemList *list)
{
    // A kept list is released by release_results, which unload also calls.
    if (list)
        kept_results_.append(list);
}

void WordCompletionMap::release_list(StringItemList *list)
{
    if (!list)
        return;
    // Each item loses the list's reference; an item still held by a queue stays alive.
    for (StringItem *item : qAsConst(*list))
        item->release();
    delete list;
}

void WordCompletionMap::release_results()
{
    for (StringItemList *list : qAsConst(kept_results_))
        release_list(list);
    kept_results_.clear();
}

// ---------------------------------------------------------------------------
// Learned lines

int WordCompletionMap::load_line_to_map(const QString &line, QHash<QByteArray, StrPriorityQueue *> &map)
{
    // Kept as UTF-8 end to end, like the map files.
    const QByteArray bytes = line.toUtf8().left(1023);
    // A record is optional context words, then the word, then its count after the last blank; the
    // text is first cut to 1023 bytes.
    const int last_blank = bytes.lastIndexOf(' ');
    if (bytes.isEmpty() || last_blank < 0) {
        std::fputs("error: malformed record string.\n", stderr);
        return -2;
    }
    qint32 count = 0;
    if (parse_count(bytes.constData() + last_blank + 1, bytes.size() - last_blank - 1, &count) != CountParse::Ok) {
        std::fputs("negative or zero frequency.\n", stderr);
        return -3;
    }
    const QByteArray head = bytes.left(last_blank);
    // Example: "see you 12" gives count 12, word "you" and context "see " with its blank; "hello
    // 3" gives no context.
    const int word_start = head.lastIndexOf(' ') + 1;
    const QByteArray word = head.mid(word_start);
    const QByteArray context = head.left(word_start);

    quint64 priority = static_cast<quint64>(count);
    // A word in the common-word set gets seven times its count, capped at the quint32 maximum.
    if (common_words_ && common_words_->contains(word))
        priority *= 7;
    priority = qMin<quint64>(priority, std::numeric_limits<quint32>::max());

    StringItem *item = create_string_item_from_key_and_priority(word, static_cast<quint32>(priority));
    if (!item) {
        qCritical() << "WordCompletionMap::load_line_to_map - new() failed for StringItem";
        return -1;
    }
    // Keys: the word's first 1..n-1 bytes, or the context followed by its
    // first 0..n-1 bytes. The whole word is never a key.
    bool known = false;
    // Example: "see you" gives the keys "see ", "see y" and "see yo", and "hello" alone gives "h"
    // through "hell"; a one-byte word with no context gives no key.
    for (int k = context.isEmpty() ? 1 : 0; k < word.size(); ++k) {
        const QByteArray key = context + word.left(k);
        // operator[] inserts a null entry for a new key, which is filled below or removed again if
        // the allocation fails.
        StrPriorityQueue *&queue = map[key];
        if (!queue) {
            queue = new (std::nothrow) StrPriorityQueue();
            if (!queue) {
                map.remove(key);
                item->release();
                qCritical() << "WordCompletionMap::load_line_to_map - new() failed for StrPriorityQueue";
                return -1;
            }
        }
        // A word added again (a reload, a topic and the personal dictionary)
        // is not listed twice: the higher priority stays.
        if (StringItem *listed = queue->find(word)) {
            if (listed->priority >= item->priority) {
                known = true;
                continue;
            }
            queue->remove(listed);
        }
        // Each queue that keeps the item adds its own reference.
        queue->insert(item->priority, item);
        // A queue left empty is removed from the map and deleted, so the map never holds an empty
        // queue.
        if (queue->isEmpty())
            delete map.take(key);
    }
    // The creator's reference goes here. If that frees the item, no queue kept it; unless an equal
    // or better entry was already there, the record counts as not added (-2).
    if (item->release() && !known)
        return -2;
    return 0;
}

int WordCompletionMap::load_new_line_to_prediction(const QString &line)
{
    // Only an allocation failure is reported; a malformed or unlisted record gives 0.
    return load_line_to_map(line, learned_items_) == -1 ? -1 : 0;
}
