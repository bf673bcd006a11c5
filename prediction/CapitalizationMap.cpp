#include "CapitalizationMap.h"

#include "Singleton.h"

#include <QDebug>
#include <QFile>

#include <new>

const char *const CapitalizationMap::kCapitalListPath = ":/wp/uni.capital.txt";
const char *const CapitalizationMap::kAbbreviationListPath = ":/wp/uni.abbr.txt";

CapitalizationMap *CapitalizationMap::instance()
{
    return ProcessSingleton<CapitalizationMap>::get([] { return new (std::nothrow) CapitalizationMap(); });
}

int CapitalizationMap::init()
{
    if (load_file_to_map(QString::fromLatin1(kCapitalListPath), capital_words_) != 0)
        return -1;
    if (load_file_to_map(QString::fromLatin1(kAbbreviationListPath), abbreviations_) != 0)
        return -1;
    capital_words_.squeeze();
    abbreviations_.squeeze();
    return 0;
}

int CapitalizationMap::load_file_to_map(const QString &path, QHash<QByteArray, int> &map)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << "CapitalizationMap::load_file_to_map - failed to open file" << path;
        return -1;
    }
    load_bytes_to_map(file.readAll(), map);
    return 0;
}

void CapitalizationMap::load_bytes_to_map(const QByteArray &list, QHash<QByteArray, int> &map)
{
    for (QByteArray line : list.split('\n')) {
        // A line ends at its first NUL.
        const int nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        load_line_to_map(QString::fromUtf8(line), map);
    }
}

int CapitalizationMap::load_line_to_map(const QString &line, QHash<QByteArray, int> &map)
{
    if (line.isEmpty())
        return 0;
    const QChar first = line.at(0);
    const bool letter = first.unicode() < 128
        ? ((first >= QLatin1Char('a') && first <= QLatin1Char('z')) || (first >= QLatin1Char('A') && first <= QLatin1Char('Z')))
        : first.isLetter();
    if (!letter)
        return 0;
    map.insert(line.toUtf8(), next_index_++);
    return 0;
}

Capitalization CapitalizationMap::lookup(const QString &word) const
{
    if (word.isEmpty())
        return Capitalization::AsIs;
    const QByteArray bytes = word.toUtf8();
    if (capital_words_.contains(bytes))
        return Capitalization::ProperNoun;
    if (abbreviations_.contains(bytes))
        return Capitalization::Abbreviation;
    return Capitalization::AsIs;
}
