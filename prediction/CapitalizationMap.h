#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// How a predicted word is shown: as it is, with a capital first letter (a
// proper noun) or in capitals (an abbreviation).
enum class Capitalization { AsIs = 0, ProperNoun = 1, Abbreviation = 2 };

// Says whether a predicted word is a proper noun (shown with a capital first
// letter) or an abbreviation (shown in capitals). Filled from two embedded
// lists, one lower-case word per line.
class CapitalizationMap
{
public:
    static CapitalizationMap *instance();

    static const char *const kCapitalListPath;
    static const char *const kAbbreviationListPath;

    // Reads both lists; 0, or -1 when a list cannot be read.
    int init();
    int load_file_to_map(const QString &path, QHash<QByteArray, int> &map);
    // The lines of a list's bytes.
    void load_bytes_to_map(const QByteArray &list, QHash<QByteArray, int> &map);
    int load_line_to_map(const QString &line, QHash<QByteArray, int> &map);

    // ProperNoun, Abbreviation or AsIs (also for an empty word).
    Capitalization lookup(const QString &word) const;

    QHash<QByteArray, int> capital_words_;
    QHash<QByteArray, int> abbreviations_;

private:
    qint32 next_index_ = 0;
};
