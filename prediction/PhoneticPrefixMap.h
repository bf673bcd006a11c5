#pragma once

#include <QMultiMap>
#include <QString>
#include <QStringList>

// Alternative spellings of a word's first one or two letters that creative
// spelling tries ("fi" may be written "phi", "phy" or "thi").
class PhoneticPrefixMap
{
public:
    static PhoneticPrefixMap *instance();

    // Fills the list with every alternative of the prefix, the one listed
    // last first; true when there is at least one.
    bool alternatives(const QString &prefix, QStringList &list) const;

private:
    PhoneticPrefixMap() { init(); }
    void init();

    QMultiMap<QString, QString> alternatives_;
};
