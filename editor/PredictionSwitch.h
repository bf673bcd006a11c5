#pragma once

#include "EditorServices.h"
#include "LoadThread.h"
#include "ProgressDelay.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CommonWordSet;
class EnglishDictionary;
class OPreferences;
class PersonalDictionary;
class QProgressDialog;
class QWidget;
class WordCompletionMap;
class WpAlgo;

// Switches word prediction on and off: checks the memory, loads the
// prediction data on the loader threads behind a progress dialog (which may
// be cancelled; shown once the threads have run for kProgressDelayMs), and
// releases the maps again. The GUI thread stays in its event loop
// meanwhile, the learner's keys held for the text (DelayedProgress);
// finished() reports the outcome.
class PredictionSwitch : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        On,              // the data is loaded, prediction is on
        Off,             // the maps were released
        TooLittleMemory, // below kRequiredMb available: nothing loaded
        MemoryUnknown,   // the available memory could not be read
        LoadFailed,      // the maps did not load: released again
        Cancelled,       // the user cancelled the load: released again
    };
    Q_ENUM(Outcome)

    static constexpr quint64 kRequiredMb = 150;

    // Works on the settings, the map store, the ranking engine, the English
    // word lists, the everyday words and the personal dictionary of
    // `services` (any may be null). `stop_loading` is the main window's stop
    // flag, handed to the loaders; cancelling the load sets it until the
    // loaders have stopped.
    PredictionSwitch(const EditorServices &services, char *stop_loading, QWidget *main_window);
    ~PredictionSwitch() override;

    // Available physical memory in bytes; the platform's by default.
    void set_memory_probe(std::function<quint64()> probe) { memory_probe_ = std::move(probe); }
    // Replaces the ranking engine's initialisation on the loader thread
    // (tests and tools).
    void set_engine_init(LoadThread::EngineInit init) { engine_init_ = std::move(init); }

    // The progress dialog (created on first use, child of the main window).
    QProgressDialog *progress_dialog();
    // Hides the progress dialog, when there is one.
    void hide_progress_dialog();

    bool is_on() const { return on_; }
    bool is_busy() const { return thread_count_ > 0; }

    // The prediction button: switches on when off, off when on; does
    // nothing while a load or unload runs.
    void toggle();
    void switch_on();
    void switch_off();

    // Tells the ranking engine the English variant of the settings.
    void apply_spelling_variant();

    static QString low_memory_message(quint64 available_mb);
    static QString load_failed_message();

signals:
    // Prediction is about to go off: the editor stops asking for candidates
    // and hides its windows. Emitted before the maps are released.
    void stopping();
    // The progress dialog is shown (true) or gone (false): the editor's busy
    // flag.
    void busyChanged(bool busy);
    // A message for the user (the main window's message box).
    void message(const QString &text);
    // The function-key integration is wanted now, if it does not exist.
    void hookWanted();
    void finished(PredictionSwitch::Outcome outcome);

private:
    LoadThread *start_thread(int index, bool load);
    void show_progress();
    void show_dialog();
    void hide_progress();
    // Escape or the dialog's Cancel.
    void cancel();
    void on_thread_finished();
    void loaded();
    void unloaded();

    OPreferences *preferences_;
    WordCompletionMap *map_;
    WpAlgo *algo_;
    EnglishDictionary *english_;
    CommonWordSet *common_words_;
    const PersonalDictionary *personal_;
    char *stop_loading_;
    QWidget *main_window_;
    std::function<quint64()> memory_probe_;
    LoadThread::EngineInit engine_init_;
    QPointer<QProgressDialog> progress_;
    DelayedProgress delayed_;
    bool on_ = false;
    bool loading_ = false;
    bool cancelled_ = false;
    int thread_count_ = 0;
    qint64 started_ms_ = 0;
};
