#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class CommonWordSet;

// Word counts of one n-gram file in a chained table of 18013 buckets; each
// record holds the count, the key's length and a copy of the key.
class NgramTable
{
public:
    // Keys are parts of lines shorter than 256 bytes.
    static constexpr int kMaxKeyLength = 255;

    bool exists() const { return heads_ != nullptr; }
    bool allocate();
    void release();
    // Adds a key of any bytes; false when the table is absent or the key
    // longer than kMaxKeyLength.
    bool add(const char *key, int length, qint32 count);
    // The key's count, or 0 when absent (counts are always positive).
    qint32 count(const char *key, int length) const;
    qint32 count(const QByteArray &key) const { return count(key.constData(), key.size()); }
    size_t size() const { return nodes_.size(); }

private:
    struct Node
    {
        quint32 next;   // index + 1 of the next node, 0 at the end
        quint32 record; // offset of the record in pool_
    };
    quint32 *heads_ = nullptr;
    std::vector<Node> nodes_;
    static constexpr size_t kKeyOffset = sizeof(qint32) + 1;
    std::vector<char> pool_; // records: qint32 count, quint8 key length, key bytes
};

// One phonetic candidate: the word's unigram count, the word and its
// phonetic key (offsets of NUL-terminated texts in the completion's pool).
struct CStrPrio
{
    qint32 priority;
    quint32 word;
    quint32 key;
};
using CSTRPR_LIST = std::vector<CStrPrio>;

// Words that sound like a badly spelled prefix: the words of the phonetic
// map grouped by the start of their Double Metaphone key, ranked by how
// close they are to the typed letters and how often they follow the two
// previous words.
class PhoneticCompletion
{
public:
    // The program's completion, over the program's common-word set.
    static PhoneticCompletion *instance();

    // common_words (may be null): their frequencies count twice.
    explicit PhoneticCompletion(CommonWordSet *common_words = nullptr);
    ~PhoneticCompletion();
    PhoneticCompletion(const PhoneticCompletion &) = delete;
    PhoneticCompletion &operator=(const PhoneticCompletion &) = delete;

    // Where the n-gram files and the phonetic map are (":/db" by default).
    void set_source_dir(const QString &dir) { source_dir_ = dir; }

    int init(const char *stop_loading);
    int load_ngrams(const char *stop_loading);
    int load_ngram_file(const QString &path, NgramTable &table, const char *stop_loading);
    // The lines of an n-gram file's bytes ("words count", LF-ended) into the
    // table; 0, or -1 when the table is absent.
    int load_ngram_bytes(const char *base, qint64 size, NgramTable &table, const char *stop_loading);
    int load_ngram_line_to_map(const char *line, int length, NgramTable &table);
    // The unigram (1), bigram (2) or trigram (3) table.
    NgramTable &ngrams(int order);
    // The lines of the phonetic map ("KEY word"), read after the unigrams;
    // a bad line costs only its word. The completion is loaded afterwards.
    void load_phonetic_map(const QByteArray &bytes);
    int load_line_of_phonetic_file(const QByteArray &line);
    void unload();
    bool is_loaded() const { return loaded_; }

    // Appends up to `wanted` entries in total to `out`: words whose phonetic
    // key is close to `key`, ranked for the typed `prefix` and the previous
    // words `previous` (the nearer one) and `before_previous`.
    void complete(QStringList &out, const QByteArray &prefix, int wanted, const QString &key,
                  const QString &previous, const QString &before_previous) const;
    void on_starter_2_fill_list_by_suggestions(QStringList &out, const QByteArray &prefix, int wanted,
                                               const QByteArray &p1, const QByteArray &p2,
                                               const CSTRPR_LIST &list) const;
    void on_starter_34_fill_list_by_suggestions(const QByteArray &key, QStringList &out, const QByteArray &prefix,
                                                int wanted, const QByteArray &p1, const QByteArray &p2,
                                                const CSTRPR_LIST &list) const;
    void on_starter_5up_fill_list_by_suggestions(const QByteArray &key, QStringList &out, const QByteArray &prefix,
                                                 int wanted, const QByteArray &p1, const QByteArray &p2,
                                                 const CSTRPR_LIST &list) const;

    // Edit distance over the first la bytes of a and lb bytes of b, letters
    // compared without case; -1 for lengths outside 1..63 or bytes >= 0x80.
    static int levenshtein_distance(const char *a, int la, const char *b, int lb);

    const char *text(quint32 offset) const { return strings_.data() + offset; }
    const QHash<QByteArray, CSTRPR_LIST> &prio_queue() const { return prioQueue; }
    const QHash<QByteArray, CSTRPR_LIST> &list_345() const { return l345_map; }
    const QHash<QByteArray, CSTRPR_LIST> &list_5up() const { return l5up_map; }

private:
    struct Counts
    {
        qint64 unigram = 0;
        qint64 bigram = 0;
        qint64 trigram = 0;
    };
    Counts context_counts(const CStrPrio &candidate, const QByteArray &p1, const QByteArray &p2) const;
    void fill_by_similarity(const QByteArray &key, QStringList &out, const QByteArray &prefix, int wanted,
                            const QByteArray &p1, const QByteArray &p2, const CSTRPR_LIST &list,
                            bool long_key) const;
    quint32 store_text(const QByteArray &text);

    CommonWordSet *common_words_ = nullptr;
    NgramTable htabUni_;
    NgramTable htabBi_;
    NgramTable htabThree_;
    QHash<QByteArray, CSTRPR_LIST> prioQueue;
    QHash<QByteArray, CSTRPR_LIST> l345_map;
    QHash<QByteArray, CSTRPR_LIST> l5up_map;
    std::vector<char> strings_;
    QString source_dir_;
    bool loaded_ = false;
};
