#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Converts between British and American spellings, from the embedded table
// of (British, American) pairs sorted by the British word.
class SpellingVariantMap
{
public:
    static SpellingVariantMap *instance();

    static const char *const kTablePath;

    // Fills both directions from the embedded table; 0, or -1 when the table
    // cannot be read. Filling again repeats the same insertions.
    int init();
    // The same from a table file: one pair per line, the British and the
    // American word separated by a blank or a TAB. A word paired with itself
    // after its pairs keeps its spelling both ways ("cheque check", then
    // "check check": "check" is an ordinary British word too).
    int init_from_file(const QString &path);
    // The same from the bytes of a table.
    void init_from_bytes(const QByteArray &table);

    // The other spelling, or a null string (also for an empty word).
    QString to_american(const QString &word) const;
    QString to_british(const QString &word) const;

private:
    QHash<QByteArray, QString> british_to_american_;
    QHash<QByteArray, QString> american_to_british_;
};
