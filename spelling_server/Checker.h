#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>

class Hunspell;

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
    QStringList suggestions; // at most five
};

// Finds misspelled words with Hunspell and words that belong together
// ("to gether"), and gives suggestions their short meanings.
class Checker
{
public:
    explicit Checker(const QString &dictionary_dir);
    ~Checker();

    // Reads a descriptions file ("word description" per line, at most three
    // kept per word). Returns the number of lines taken, or -1.
    int load_descriptions(const QString &path);

    // At most three meanings of word (exact, then in lower case).
    QStringList descriptions(const QString &word) const;

    enum class Result { Checked, NoDictionary, TooManyErrors };

    // Checks the words with the dictionary of the English variant code
    // ("US", "UK", "CA", "AU", "NZ", "ZA"; US when empty or unknown).
    Result check(const QString &language, const QList<RequestWord> &words,
                 QList<Finding> &findings);

    // More errors than this in one request are refused (suggestions take
    // time, and the editor asks for less text).
    static constexpr int kMaxFindings = 200;
    static constexpr int kMaxSuggestions = 5;
    static constexpr int kMaxDescriptions = 3;

private:
    struct Dictionary;
    Dictionary *dictionary(const QString &language);

    QString dictionary_dir_;
    QHash<QString, QStringList> descriptions_;
    std::mutex dictionaries_mutex_;
    std::map<QString, std::unique_ptr<Dictionary>> dictionaries_;
};
