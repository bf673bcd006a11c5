#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The British spellings that Canadian English keeps.
class BritishWordMap
{
public:
    static BritishWordMap *instance();

    int init();
    bool contains(const QString &word) const;

private:
    QHash<QByteArray, int> words_;
};
