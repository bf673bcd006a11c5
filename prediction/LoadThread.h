#pragma once

#include <QThread>

#include <atomic>
#include <functional>

class WordCompletionMap;
class WpAlgo;

// Loads or releases the prediction data off the GUI thread. Index 1 maps
// the combined map; index 0 initialises the ranking engine (word tables,
// tag data, phonetic data) and then maps the single-word map; an instance
// created with load false releases the maps.
class LoadThread : public QThread
{
    Q_OBJECT

public:
    // The ranking engine's initialisation: takes the stop flag, returns 0 or -1.
    using EngineInit = std::function<int(const char *)>;

    LoadThread(QObject *parent, int index, WordCompletionMap *map, WpAlgo *wp_algo, bool load,
               const char *stop_loading);

    // Replaces the ranking engine's initialisation (`WpAlgo::init` of the
    // engine given at construction) for tests and tools.
    void set_engine_init(EngineInit init) { engine_init_ = std::move(init); }

    // 0 when every step of this thread succeeded (or it was stopped), -1 when
    // the engine or a map failed to load. Valid once the thread finished.
    int result() const { return result_; }

protected:
    void run() override;

private:
    int index;
    WpAlgo *wp_algo_;
    WordCompletionMap *map_;
    bool load_;
    const char *stop_;
    EngineInit engine_init_;
    std::atomic<int> result_{0};
};
