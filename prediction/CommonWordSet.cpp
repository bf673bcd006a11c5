/*
 * Loads a word list, one word per line, into a hash keyed by each word's bytes, and answers
 * membership questions. init reads the embedded table through init_from_file, which passes the
 * bytes to init_from_bytes. filled_ makes every fill after the first do nothing.
 */
#include "CommonWordSet.h"

#include "Singleton.h"

#include <QDebug>
#include <QFile>

const char *const CommonWordSet::kTablePath = ":/wp/common-words.txt";

CommonWordSet *CommonWordSet::instance()
{
    return ProcessSingleton<CommonWordSet>::get([] { return new (std::nothrow) CommonWordSet(); });
}

int CommonWordSet::init()
{
    return init_from_file(QString::fromLatin1(kTablePath));
}

int CommonWordSet::init_from_file(const QString &path)
{
    if (filled_)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical() << "CommonWordSet::init - failed to open file" << path;
        return -1;
    }
    init_from_bytes(file.readAll());
    return 0;
}

void CommonWordSet::init_from_bytes(const QByteArray &list)
{
    if (filled_)
        return;
    int position = 0;
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray word = line.trimmed();
        // Blank lines are skipped. A repeated word keeps the position of its last line.
        if (!word.isEmpty())
            words_.insert(word, position++);
    }
    words_.squeeze();
    filled_ = true;
}

bool CommonWordSet::contains(const char *word) const
{
    if (!word || !*word)
        return false;
    // Wraps the C string without copying it, only for the lookup.
    return words_.contains(QByteArray::fromRawData(word, static_cast<int>(qstrlen(word))));
}

bool CommonWordSet::contains(const QByteArray &word) const
{
    return !word.isEmpty() && words_.contains(word);
}
