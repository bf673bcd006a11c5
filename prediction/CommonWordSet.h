#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The everyday words that prediction favours: learned lines ending in one
// get seven times their count, phonetic completion doubles their
// frequencies. Filled once from the embedded table.
class CommonWordSet
{
public:
    static CommonWordSet *instance();

    // Fills the set once from the embedded table; later calls do nothing.
    int init();
    // Fills the set from a list file (one word per line); 0, or -1 when the
    // file cannot be read. Used by `init` and by tests.
    int init_from_file(const QString &path);
    // The same from the bytes of a list.
    void init_from_bytes(const QByteArray &list);

    bool contains(const char *word) const;
    bool contains(const QByteArray &word) const;
    int size() const { return words_.size(); }

    static const char *const kTablePath;

private:
    QHash<QByteArray, int> words_;
    bool filled_ = false;
};
