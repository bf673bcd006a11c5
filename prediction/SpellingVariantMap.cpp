#include "SpellingVariantMap.h"

#include <QDebug>
#include <QFile>

#include <new>

const char *const SpellingVariantMap::kTablePath = ":/wp/british-american.txt";

SpellingVariantMap *SpellingVariantMap::instance()
{
    static SpellingVariantMap *const map = new (std::nothrow) SpellingVariantMap();
    return map;
}

int SpellingVariantMap::init()
{
    return init_from_file(QString::fromLatin1(kTablePath));
}

int SpellingVariantMap::init_from_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << "SpellingVariantMap::init - failed to open file" << path;
        return -1;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        const bool one_way = fields.size() == 3 && fields.at(2) == ">";
        if (fields.size() != 2 && !one_way) {
            qDebug() << "SpellingVariantMap::init - malformed pair skipped:" << line;
            continue;
        }
        // A later pair replaces an earlier value: an American word of two
        // pairs maps to the British word of the later one.
        british_to_american_.insert(fields.at(0), QString::fromUtf8(fields.at(1)));
        if (!one_way)
            american_to_british_.insert(fields.at(1), QString::fromUtf8(fields.at(0)));
    }
    british_to_american_.squeeze();
    american_to_british_.squeeze();
    return 0;
}

QString SpellingVariantMap::to_american(const QString &word) const
{
    return word.isEmpty() ? QString() : british_to_american_.value(word.toUtf8());
}

QString SpellingVariantMap::to_british(const QString &word) const
{
    return word.isEmpty() ? QString() : american_to_british_.value(word.toUtf8());
}
