/*
 * Runs one loading step on a worker thread. Index 0 initialises the ranking engine and then the
 * single-word map, index 1 loads the combined map, and an instance built with load false releases
 * its map. A stop request checked between steps ends the run without marking failure; result_
 * becomes -1 only when a step fails.
 */
#include "LoadThread.h"

#include "PredictionData.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"

#include <QDebug>

LoadThread::LoadThread(QObject *parent, int index, WordCompletionMap *map, WpAlgo *wp_algo, bool load,
                       const char *stop_loading)
    : QThread(parent), index(index), wp_algo_(wp_algo), map_(map), load_(load), stop_(stop_loading)
{
}

void LoadThread::run()
{
    // With no map there is nothing to load or release, so the run reports failure at once.
    if (!map_) {
        result_ = -1;
        return;
    }
    // Unloading sets no result, so result_ keeps its initial 0.
    if (!load_) {
        map_->unload();
        return;
    }
    if (index == 0) {
        qDebug() << "LoadThread::run - thread-0: started loading";
        if (stop_requested(stop_))
            return;
        int engine = -1;
        // A function given through set_engine_init takes precedence over the engine passed at
        // construction; with neither, engine stays -1 and the run fails.
        if (engine_init_)
            engine = engine_init_(stop_);
        else if (wp_algo_)
            engine = wp_algo_->init(stop_);
        if (stop_requested(stop_))
            return;
        if (engine != 0) {
            // Without the engine prediction cannot run: the single-word map
            // is left unloaded, so the store does not report ready.
            qCritical() << "LoadThread::run - thread-0: ranking engine initialisation failed";
            result_ = -1;
        } else if (map_->init_0(stop_) != 0 || (!stop_requested(stop_) && !map_->se_loaded())) {
            result_ = -1;
        }
        qDebug() << "LoadThread::run - thread-0: completed loading";
    } else if (index == 1) {
        qDebug() << "LoadThread::run - thread-1: started loading";
        if (stop_requested(stop_))
            return;
        if (map_->initSet_1(stop_) != 0 || (!stop_requested(stop_) && !map_->gen_loaded()))
            result_ = -1;
        if (stop_requested(stop_))
            return;
        qDebug() << "LoadThread::run - thread-1: completed loading";
    }
}
