/*
 * Holds a fixed table of alternative spellings for a word's first one or two letters in a multimap
 * keyed by the prefix; the private constructor fills it once, and a lookup returns every
 * alternative of an exact prefix.
 */
#include "PhoneticPrefixMap.h"

#include "Singleton.h"

#include <new>

PhoneticPrefixMap *PhoneticPrefixMap::instance()
{
    // With std::nothrow, a failed allocation yields a null pointer instead of throwing.
    return ProcessSingleton<PhoneticPrefixMap>::get([] { return new (std::nothrow) PhoneticPrefixMap(); });
}

void PhoneticPrefixMap::init()
{
    static const char *const table[][2] = {
        {"au", "hou"}, {"aw", "hou"}, {"b", "d"}, {"b", "p"}, {"d", "b"},
        {"fa", "pha"}, {"fa", "tha"}, {"fe", "phe"}, {"fe", "the"},
        {"fi", "phi"}, {"fi", "phy"}, {"fi", "thi"}, {"fo", "pho"}, {"fo", "tho"},
        {"fu", "phu"}, {"fu", "thu"}, {"fy", "phy"}, {"fy", "thy"},
        {"k", "q"}, {"k", "c"}, {"kw", "qu"}, {"kv", "qu"}, {"q", "c"}, {"q", "k"},
        {"ra", "wra"}, {"re", "wre"}, {"ri", "wri"}, {"ro", "wro"}, {"ru", "wru"}, {"ry", "wry"},
        {"sa", "tha"}, {"se", "the"}, {"si", "thi"}, {"so", "tho"}, {"su", "thu"}, {"sy", "thy"},
        {"sh", "sc"}, {"sk", "sc"},
        {"ta", "tha"}, {"te", "the"}, {"ti", "thi"}, {"to", "tho"}, {"tu", "thu"}, {"ty", "thy"},
        {"wo", "on"}};
    // A later pair of the same prefix goes before the earlier ones.
    for (const auto &pair : table)
        alternatives_.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
}

bool PhoneticPrefixMap::alternatives(const QString &prefix, QStringList &list) const
{
    // Only an exact key matches: "fil" finds nothing, because every key in the table has one or
    // two letters.
    list = alternatives_.values(prefix);
    return !list.isEmpty();
}
