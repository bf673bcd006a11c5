// The phonetic map: every British word that prediction may offer, under its
// Double Metaphone code.
#include "DataGen.h"

#include "DoubleMetaphone.h"

#include <QDebug>

#include <algorithm>

namespace datagen {

// Returns 0, or -1 when writeFile fails; each kept word becomes one line "code word", keyed by its
// primary code.
int buildPhoneticMap(const WordLists &lists, const PredictionFilter &filter, const QString &out)
{
    DoubleMetaphone dm;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string &w : lists.british) {
        // Skips possessives ending in "'s"; the size test keeps compare in range for one-letter
        // words.
        if (!isPlainWord(w) || (w.size() >= 2 && w.compare(w.size() - 2, 2, "'s") == 0)
            || filter.excludes(w))
            continue;
        // The encoder is reused across words, so it is reset before each one.
        dm.reset();
        dm.word = w;
        std::string primary, secondary;
        dm.encode(primary, secondary);
        if (primary.size() >= 2)
            entries.emplace_back(primary, w);
    }
    // Pairs sort by code, then by word, so words that share a code sit together.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto &e : entries)
        text += e.first + ' ' + e.second + '\n';
    qDebug() << "datagen::buildPhoneticMap - lines" << entries.size();
    return writeFile(out, QStringLiteral("db/phonetic.GB.map"), text) ? 0 : -1;
}

} // namespace datagen
