#pragma once

#include "StringItem.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <vector>

class CommonWordSet;

// A chained hash table over the lines of one memory-mapped prediction map.
// A node holds the offset of its line's first byte in the mapping; new nodes
// go to the head of their chain.
class PredictionLineTable
{
public:
    struct Node
    {
        quint32 offset;
        quint32 next; // index + 1 of the next node, 0 at the end
    };
    // The chains of one stretch of the mapping, built apart; its nodes take
    // the table's slots from `first` on.
    struct Part
    {
        quint32 first = 0;
        quint32 count = 0;
        std::vector<quint32> heads; // index + 1 of the newest node of a bucket
        std::vector<quint32> tails; // index + 1 of the oldest node of a bucket
    };

    ~PredictionLineTable() { release(); }
    bool exists() const { return heads_ != nullptr; }
    // Allocates the zero-filled chain heads; false when out of memory.
    bool allocate();
    // Frees the heads and every node: the table becomes absent.
    void release();
    // Drops every node but keeps the (zeroed) heads.
    void clear_nodes();
    // Makes room for the parts' nodes (slots are not initialised); false
    // when out of memory.
    bool reserve_nodes(size_t count);
    // Puts a line at the head of its chain in the part.
    void add(Part &part, quint32 bucket, quint32 offset)
    {
        const quint32 index = part.first + part.count++;
        nodes_[index] = Node{offset, part.heads[bucket]};
        part.heads[bucket] = index + 1;
        if (part.tails[bucket] == 0)
            part.tails[bucket] = index + 1;
    }
    // Joins the chains of the parts (consecutive stretches of the mapping,
    // in order) so that in every chain a later line comes first.
    void join_parts(const std::vector<Part> &parts);
    size_t node_count() const { return node_count_; }

    // Offset of the first line whose key equals `key`, or -1. `base`/`size`
    // are the mapping the offsets point into.
    qint64 find(const char *base, qint64 size, const QByteArray &key) const;

    // Longest and average chain (for the benchmark).
    void chain_lengths(int *longest, double *average) const;

private:
    quint32 *heads_ = nullptr; // index + 1 of the chain's first node
    Node *nodes_ = nullptr;
    size_t node_count_ = 0;
};

// The store behind every prediction: the combined n-gram map ("gen") and the
// single-word map ("se"), used in place from memory-mapped copies in the data
// directory, plus the words learned at run time.
class WordCompletionMap
{
public:
    // The program's store, over the program's common-word set.
    static WordCompletionMap *instance();

    // common_words (may be null): learned lines ending in one of its words
    // get seven times their count.
    explicit WordCompletionMap(CommonWordSet *common_words = nullptr);
    ~WordCompletionMap();
    WordCompletionMap(const WordCompletionMap &) = delete;
    WordCompletionMap &operator=(const WordCompletionMap &) = delete;

    static const char *const kGenFileName;
    static const char *const kSeFileName;

    // Where the embedded sources of the copies are (":/db" by default).
    void set_source_dir(const QString &dir) { source_dir_ = dir; }
    // Where the copies are made (by default the data directory).
    void set_copy_dir(const QString &dir) { copy_dir_ = dir; }

    // Loading (one loader thread each; see LoadThread).
    int initSet_1(const char *stop_loading);
    int init_0(const char *stop_loading);
    int init_set_from_file(const QString &file_name, bool combined, const char *stop_loading);
    // Uses `size` bytes at `base` (which the caller keeps, unchanged, until
    // the map is unloaded or loaded again) as the combined or the
    // single-word map: indexes its lines. 0, or -1 for a malformed map (the
    // map stays empty). init_set_from_file gives it the mapped copy.
    int use_map_bytes(bool combined, const char *base, qint64 size, const char *stop_loading);
    // The key of one line (the bytes before its NUL) and its bucket: 1 to
    // index the line, 0 to skip it (no NUL before the LF), -1 when the key
    // is empty or longer than 256 bytes.
    static int load_single_key_mmaped(const char *line, qint64 length, quint32 *bucket);
    // Lines of this many bytes make one stretch indexed on a thread of its
    // own (at most four).
    static qint64 index_part_bytes;

    // Lookups (GUI thread): the key's shipped words merged with the words
    // learned for it. A result list or nullptr; pass it to keep_result.
    StringItemList *completion_words_from_gen(const QString &starter);
    StringItemList *completion_words_from_se(const QString &starter);
    StringItemList *completion_words_from_set(const QByteArray &starter, bool combined);
    StringItemList *build_list_from_mmapped_predictions(const QByteArray &starter, const char *value, int length);
    static StringItem *create_string_item_from_token(const char *token, int length);
    static StringItem *create_string_item_from_key_and_priority(const QByteArray &word, quint32 priority);

    void keep_result(StringItemList *list);
    void release_results();
    // Frees a result list at once (its items go with their last reference).
    static void release_list(StringItemList *list);

    // Learned lines: "word count" or "context words word count". Learned
    // items live until the process ends, also across unload.
    int load_line_to_map(const QString &line, QHash<QByteArray, StrPriorityQueue *> &map);
    int load_new_line_to_prediction(const QString &line);
    const QHash<QByteArray, StrPriorityQueue *> &learned_items() const { return learned_items_; }

    void unload();

    bool is_ready() const { return ready_; }
    bool gen_loaded() const { return gen_.loaded; }
    bool se_loaded() const { return se_.loaded; }
    // Sets the ready flag from the two loaded flags once both loaders ended.
    void settle_ready() { ready_ = gen_.loaded && se_.loaded; }

    // Sizes for the benchmark.
    qint64 mapped_size(bool combined) const { return map_file(combined).size; }
    const PredictionLineTable &table(bool combined) const { return map_file(combined).htab; }

private:
    // One map file: the copy in the data directory, the embedded files it is
    // made of, its mapping and the chains over its lines. The combined map
    // is `gen_`, the single-word map `se_`.
    struct MapFile
    {
        MapFile(const char *copy, QStringList sources) : copy_name(copy), source_names(std::move(sources)) {}

        const char *copy_name;
        QStringList source_names;
        QFile file;
        const char *map = nullptr; // the mapped copy, or null
        qint64 size = 0;
        bool locked = false;
        PredictionLineTable htab;
        std::atomic<bool> loaded{false};
    };
    MapFile &map_file(bool combined) { return combined ? gen_ : se_; }
    const MapFile &map_file(bool combined) const { return combined ? gen_ : se_; }

    int load_map(MapFile &m, const char *caller, const char *table_name, const char *stop_loading);
    int build_copy(const QString &path, const QStringList &sources);
    int index_lines(PredictionLineTable &table, const char *base, qint64 size, const char *stop_loading);
    void close_map(MapFile &m);

    CommonWordSet *common_words_ = nullptr;
    QString source_dir_;
    QString copy_dir_;

    MapFile gen_;
    MapFile se_;
    std::atomic<bool> ready_{false};

    QList<StringItemList *> kept_results_;
    QHash<QByteArray, StrPriorityQueue *> learned_items_;
};
