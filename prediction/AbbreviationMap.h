#pragma once

#include <QSet>
#include <QString>

// Abbreviations after which a full stop does not end a phrase when text is
// read aloud. Exact, case-sensitive membership.
class AbbreviationMap
{
public:
    static AbbreviationMap *instance();

    bool contains(const QString &word) const { return words_.contains(word); }
    const QSet<QString> &words() const { return words_; }

private:
    AbbreviationMap() { init(); }
    void init();

    QSet<QString> words_;
};
