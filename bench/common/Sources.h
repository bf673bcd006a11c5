#pragma once

// The downloaded sources the set-up keeps, for benchmarks that measure on
// real text: ~/.cache/quillory/sources, or $QUILLORY_CACHE/sources.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

inline QString sources_dir()
{
    const QByteArray cache = qgetenv("QUILLORY_CACHE");
    return cache.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/quillory/sources")
                           : QString::fromLocal8Bit(cache) + QStringLiteral("/sources");
}

// The sentences of the nlp-corpus documents held out of the language data
// (doc-90 to doc-99), in order, until at least `chars` characters are read
// (all of them by default). Documents that cannot be read are left out.
inline QStringList held_out_sentences(qint64 chars = -1)
{
    QStringList sentences;
    qint64 read = 0;
    for (int n = 90; n <= 99 && (chars < 0 || read < chars); ++n) {
        QFile file(sources_dir() + QStringLiteral("/nlp-corpus-4.4.0/builds/doc-%1.json").arg(n));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonArray document = QJsonDocument::fromJson(file.readAll()).array();
        for (const QJsonValue &sentence : document) {
            sentences << sentence.toString();
            read += sentences.last().size() + 1;
            if (chars >= 0 && read >= chars)
                break;
        }
    }
    return sentences;
}
