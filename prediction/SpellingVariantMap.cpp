/*
 * Loads British and American word pairs into two hashes keyed by the UTF-8 bytes of each spelling,
 * and looks a word up in either direction. The pairs can come from the embedded resource, any file
 * or a byte array. Each load adds to what the hashes already hold, and lookups only read them.
 */
#include "SpellingVariantMap.h"

#include "Singleton.h"

#include <QDebug>
#include <QFile>

#include <new>

const char *const SpellingVariantMap::kTablePath = ":/wp/british-american.txt";

SpellingVariantMap *SpellingVariantMap::instance()
{
    return ProcessSingleton<SpellingVariantMap>::get([] { return new (std::nothrow) SpellingVariantMap(); });
}

int SpellingVariantMap::init()
{
    return init_from_file(QString::fromLatin1(kTablePath));
}

int SpellingVariantMap::init_from_file(const QString &path)
{
    QFile file(path);
    // Text mode turns CRLF line ends into LF before the split below.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << "SpellingVariantMap::init - failed to open file" << path;
        return -1;
    }
    init_from_bytes(file.readAll());
    return 0;
}

void SpellingVariantMap::init_from_bytes(const QByteArray &table)
{
    for (const QByteArray &raw : table.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // simplified() folds TABs and runs of blanks into one blank, so "colour\tcolor" splits
        // into two words; a line of one word or of three words is logged and skipped.
        const QList<QByteArray> pair = line.simplified().split(' ');
        if (pair.size() != 2) {
            qDebug() << "SpellingVariantMap::init - malformed pair skipped:" << line;
            continue;
        }
        // A later pair replaces an earlier value: an American word of two
        // pairs maps to the British word of the later one.
        british_to_american_.insert(pair.at(0), QString::fromUtf8(pair.at(1)));
        american_to_british_.insert(pair.at(1), QString::fromUtf8(pair.at(0)));
    }
    // squeeze() frees the spare capacity left over by the insertions.
    british_to_american_.squeeze();
    american_to_british_.squeeze();
}

QString SpellingVariantMap::to_american(const QString &word) const
{
    // The keys are UTF-8 bytes, the form in which the table's words were stored.
    return word.isEmpty() ? QString() : british_to_american_.value(word.toUtf8());
}

QString SpellingVariantMap::to_british(const QString &word) const
{
    return word.isEmpty() ? QString() : american_to_british_.value(word.toUtf8());
}
