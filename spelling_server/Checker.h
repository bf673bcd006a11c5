#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>


#include <map>
#include <memory>
#include <mutex>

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
    QString code;            // "m" or "nm"
    QStringList suggestions; // at most five; none when nothing fits or there was no time
};

// Finds misspelled words with Hunspell and words that belong together
// ("to gether"), and gives suggestions their short meanings. Several requests
// run at once, each on a Hunspell handle of its own (a handle is not safe for
// two threads), on worker threads of lower priority; recent suggestions are
// kept per English variant and word.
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

    // At most three meanings of word (exact, then in lower case).
    QStringList descriptions(const QString &word) const;

    enum class Result { Checked, NoDictionary, TooManyErrors };

    // Checks the words with the dictionary of the English variant code
    // ("US", "UK", "CA", "AU", "NZ", "ZA"; US when empty or unknown). Once
    // the deadline has passed, the remaining misspelled words are reported
    // without suggestions (except those remembered from earlier requests).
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
    Result check_now(Dictionary &dict, const QList<RequestWord> &words, QList<Finding> &findings,
                     const QDeadlineTimer &deadline);
    bool cached(const QString &key, QStringList &suggestions);
    void remember(const QString &key, const QStringList &suggestions);

    QString dictionary_dir_;
    QHash<QString, QStringList> descriptions_;
    std::mutex dictionaries_mutex_;
    std::map<QString, std::unique_ptr<Dictionary>> dictionaries_;

    std::unique_ptr<Workers> workers_;

    // Two generations of suggestions: when the newer one is full it becomes
    // the older one and the oldest words are forgotten.
    std::mutex cache_mutex_;
    QHash<QString, QStringList> cache_new_;
    QHash<QString, QStringList> cache_old_;
};
