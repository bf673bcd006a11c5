#pragma once

// The embedded prediction data for tests, loaded into the process-wide word
// map and ranking engine the way the main window loads it (two loader
// threads).

#include "CommonWordSet.h"
#include "LoadThread.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"

#include <QFile>
#include <QString>
#include <QStringList>

// Whether this build embeds the prediction maps.
inline bool prediction_data_embedded()
{
    return QFile::exists(QStringLiteral(":/db/se-prediction-map.txt.sorted"));
}

// Loads the data (the map copies go to copy_dir when one is given) and sets
// the engine to 8 candidates; true when the map and the engine are ready.
inline bool load_prediction_data(const QString &copy_dir = QString())
{
    CommonWordSet::instance()->init();
    WordCompletionMap *map = WordCompletionMap::instance();
    if (!copy_dir.isEmpty())
        map->set_copy_dir(copy_dir);
    const char stop = 0;
    LoadThread combined(nullptr, 1, map, WpAlgo::instance(), true, &stop);
    LoadThread single(nullptr, 0, map, WpAlgo::instance(), true, &stop);
    combined.start();
    single.start();
    const bool combined_done = combined.wait(600000);
    const bool single_done = single.wait(600000);
    if (!combined_done || !single_done)
        return false;
    map->settle_ready();
    return map->is_ready() && WpAlgo::instance()->is_ready()
        && WpAlgo::instance()->set_candidates_number(8) == 0;
}

// The engine's candidates for a prefix after the words w1, w2, w3 (nearest
// first).
inline QStringList predict(const QString &prefix, const QString &w1 = QString(),
                           const QString &w2 = QString(), const QString &w3 = QString(),
                           bool capitalise = false, const QString &context = QString())
{
    QStringList out;
    WpAlgo::instance()->predict(out, capitalise, prefix, w1, w2, w3, context);
    return out;
}
