#ifndef TAGGING_POSTAG_MAP_H
#define TAGGING_POSTAG_MAP_H

// Tag n-gram counts for the prediction ranking, and the word-to-tag
// overrides.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>

// Corpus counts of sequences of one to four tags joined by single blanks.
class Postag_Map
{
public:
    static Postag_Map *instance();

    Postag_Map() = default;
    Postag_Map(const Postag_Map &) = delete;
    Postag_Map &operator=(const Postag_Map &) = delete;

    // Loads ":/tagger-db/ngrams-brown" and ":/tagger-db/brown-4.txt".  Returns
    // 0, or -1 on failure or when the loaders' stop flag is set (may be null;
    // see StopFlag.h).
    int init(const char *stop_loading);
    // The same from any list of files (Qt paths).
    int init(const char *stop_loading, const QString &ngramsPath, const QString &fourGramsPath);

    // Stores one "TAGS COUNT" or "T1 T2 T3 T4<TAB>COUNT" line; 0 when a count
    // was stored, -1 for a malformed line (reported on the standard error).
    int load_line_to_map(const char *line, int length);

    // Count of the tag sequence, 0 when absent, -1 for null or empty text.
    int lookup(const char *tags) const;
    int lookup(const std::string &tags) const;

    int size() const { return map_.size(); }

private:
    int load_file_to_map(const QString &path, const char *failure_log, const char *stop_loading);

    QHash<QByteArray, int> map_;
};

// Fixed tags for a few words the tagger gets wrong for prediction.
class Postag_Overrides
{
public:
    static Postag_Overrides *instance();

    Postag_Overrides() = default;
    Postag_Overrides(const Postag_Overrides &) = delete;
    Postag_Overrides &operator=(const Postag_Overrides &) = delete;

    // Fills the table for the English dialect code ("US", "UK", ...).
    void init(const QString &dialect);
    // Updates the dialect-dependent entries ("data", "staff") at once; call it
    // whenever the English variant changes.
    void set_dialect(const QString &dialect);

    // The override tag of the word (exact, case-sensitive), or empty.
    QString lookup(const QString &word) const;
    std::string lookup(const std::string &word) const;
    std::string lookup(const char *word) const;

private:
    QHash<QByteArray, QByteArray> table_;
};

#endif
