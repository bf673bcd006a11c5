#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>


#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class Hunspell;
class Workers;

// One word of a spelling request.
struct RequestWord
{
    int id = 0;
    QString text;
    bool after_separator = false; // punctuation stands between it and the word before
};

// One reported word of a spelling reply.
struct Finding
{
    int id = 0;
    QString code;            // "m", "nm", "c" (a real word in place of another) or "g"
    QStringList suggestions; // at most five; none when nothing fits or there was no time
};

// Finds misspelled words with Hunspell and words that belong together
// ("to gether"), and gives suggestions their short meanings. With the
// language data loaded, suggestions come from the Suggester's indexes (and
// from Hunspell where those find nothing), ranked with the neighbouring
// words, and real words used in place of another and subject-verb or a/an
// disagreements are reported too. Several requests run at once, each on a
// Hunspell handle of its own (a handle is not safe for two threads), on
// worker threads of lower priority; recent suggestions are kept per English
// variant and word.
class Checker
{
public:
    // max_parallel: checks running at once (more wait for a turn), each on
    // a worker thread; also the most Hunspell handles loaded per dictionary.
    // 0: one per processor.
    explicit Checker(const QString &dictionary_dir, int max_parallel = 0);
    ~Checker();

    // Reads a descriptions file ("word description" per line, at most three
    // kept per word). Returns the number of lines taken, or -1.
    int load_descriptions(const QString &path);

    // Reads the language data folder (see LanguageData) and builds the
    // suggestion indexes on a thread of its own, so that the service is
    // answering at once; a check waits for them for half its time budget
    // at most (Hunspell alone after). False with a message when a file is
    // missing.
    bool load_language_data(const QString &dir, QString &message);

    // At most three meanings of word (exact, then in lower case); for a
    // possessive without meanings of its own whose stem has some ("dog's",
    // "dogs'"), "Belonging to " and the stem.
    QStringList descriptions(const QString &word) const;

    enum class Result { Checked, NoDictionary, TooManyErrors };

    // Checks the words with the dictionary of the English variant code
    // ("US", "UK", "CA", "AU", "NZ", "ZA"; US when empty or unknown). Once
    // the deadline has passed, the remaining misspelled words get only the
    // suggestions of the indexes (or those remembered from earlier
    // requests; none without the language data), without their neighbours'
    // say, and real words are no longer judged.
    Result check(const QString &language, const QList<RequestWord> &words,
                 QList<Finding> &findings,
                 const QDeadlineTimer &deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // More errors than this in one request are refused (suggestions take
    // time, and the editor asks for less text).
    static constexpr int kMaxFindings = 200;
    static constexpr int kMaxSuggestions = 5;
    static constexpr int kMaxDescriptions = 3;
    // Longer words are reported without suggestions: Hunspell's search for
    // them takes long and finds nothing useful.
    static constexpr int kMaxSuggestLength = 30;
    // Suggestions remembered, over all variants.
    static constexpr int kCachedWords = 50000;

private:
    struct Dictionary;
    class Handle;
    Dictionary *dictionary(const QString &language);
    struct Engine;
    // The language data once loaded (waiting for it for half the time to
    // the deadline at most); null without it.
    const Engine *engine(const QDeadlineTimer &deadline);
    Result check_now(Dictionary &dict, const Engine *engine, const QList<RequestWord> &words,
                     QList<Finding> &findings, const QDeadlineTimer &deadline);
    struct Scored
    {
        QString text;
        double score;
    };
    using ScoredList = QVector<Scored>;
    ScoredList suggestions(Handle &handle, const Engine *engine, const QString &word, bool in_time);
    bool cached(const QString &key, ScoredList &suggestions);
    // The meanings of word as listed (exact, then in lower case), or null.
    const QStringList *meanings(const QString &word) const;
    void remember(const QString &key, const ScoredList &suggestions);

    QString dictionary_dir_;
    QHash<QString, QStringList> descriptions_;
    std::mutex dictionaries_mutex_;
    std::map<QString, std::unique_ptr<Dictionary>> dictionaries_;

    std::unique_ptr<Workers> workers_;

    // Two generations of suggestions: when the newer one is full it becomes
    // the older one and the oldest words are forgotten.
    std::mutex cache_mutex_;
    QHash<QString, ScoredList> cache_new_;
    QHash<QString, ScoredList> cache_old_;

    std::mutex engine_mutex_;
    std::condition_variable engine_loaded_;
    bool engine_loading_ = false;
    std::unique_ptr<Engine> engine_;
    std::thread loader_;
    std::atomic<bool> stop_loading_{false}; // the loader gives up at once
};
