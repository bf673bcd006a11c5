/*
 * Switches word prediction on and off and reports each result through finished(). switch_on()
 * checks that there is a map store and enough memory, then starts two loader threads. switch_off()
 * emits stopping() and starts one releasing thread. Each thread's end counts thread_count_ down,
 * and the last one runs loaded() or unloaded(), chosen by loading_. DelayedProgress shows the
 * dialog only after a delay, forwards progress values and passes on cancel requests. cancel() sets
 * the stop flag that the loaders poll, and loaded() clears it again once the maps are released.
 */
#include "PredictionSwitch.h"

#include "CommonWordSet.h"
#include "EnglishDictionary.h"
#include "KnownWords.h"
#include "OPreferences.h"
#include "ProgressDelay.h"
#include "ScreenPlacement.h"
#include "SystemMemory.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"

#include <QDateTime>
#include <QDebug>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

PredictionSwitch::PredictionSwitch(const EditorServices &services, char *stop_loading,
                                   QWidget *main_window)
    : QObject(main_window),
      preferences_(services.prefs),
      map_(services.prediction_map),
      algo_(services.wp_algo),
      english_(services.english),
      common_words_(services.common_words),
      personal_(services.personal),
      stop_loading_(stop_loading),
      main_window_(main_window),
      memory_probe_(available_physical_memory)
{
    connect(&delayed_, &DelayedProgress::showProgress, this, &PredictionSwitch::show_dialog);
    connect(&delayed_, &DelayedProgress::progressValue, this, [this](int value) {
        // progress_ is a QPointer, so values that arrive before the dialog exists, or after it is
        // gone, are dropped.
        if (progress_)
            progress_->setValue(value);
    });
    connect(&delayed_, &DelayedProgress::hideProgress, this, &PredictionSwitch::hide_progress_dialog);
    connect(&delayed_, &DelayedProgress::cancelRequested, this, &PredictionSwitch::cancel);
}

PredictionSwitch::~PredictionSwitch()
{
    // Loader threads still running (the program closes during a load) are
    // asked to stop and waited for: they use the data this object names.
    const QList<LoadThread *> threads = findChildren<LoadThread *>();
    // The flag is raised only when threads remain, so that wait() returns soon instead of waiting
    // for a whole load to finish.
    if (!threads.isEmpty() && stop_loading_)
        __atomic_store_n(stop_loading_, 1, __ATOMIC_RELAXED);
    for (LoadThread *thread : threads)
        thread->wait();
}

QString PredictionSwitch::low_memory_message(quint64 available_mb)
{
    // With kRequiredMb 150 and 90 MB free, this reads "...at least 150 MB of memory.\nThere are
    // only 90MB available now." and then the advice.
    return tr("Word Prediction requires at least ") + QString::number(kRequiredMb)
           + tr(" MB of memory.\nThere are only ") + QString::number(available_mb)
           + tr("MB available now.\n") + tr("Close some applications, e.g. browsers,\nand click at the button again.");
}

QString PredictionSwitch::load_failed_message()
{
    return tr("Fail to load Word-Prediction maps.\nClose some applications, e.g. browsers,\nand try it again.");
}

QProgressDialog *PredictionSwitch::progress_dialog()
{
    if (progress_)
        return progress_;
    // Built on first use only. Auto close and auto reset are off so that reaching 100 neither
    // hides nor resets it; hide_progress_dialog() and show_dialog() decide that instead.
    progress_ = new QProgressDialog(
        tr("Orvane is loading/unloading\nWord-Prediction components.\nPlease, wait..."), tr("Cancel"),
        0, 100, main_window_, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    progress_->setObjectName(QStringLiteral("WPProgressDialog"));
    offer_no_minimise_or_maximise(progress_);
    progress_->setAccessibleName(tr("Loading word prediction"));
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setStyleSheet(QStringLiteral("text-align: left; font: 14px; "));
    DelayedProgress::prepare_dialog(progress_);
    progress_->reset();
    progress_->hide();
    delayed_.set_progress_window(progress_);
    connect(progress_, &QProgressDialog::canceled, this, &PredictionSwitch::cancel);
    return progress_;
}

void PredictionSwitch::cancel()
{
    // Only a load can be cancelled; the loaders poll the flag.
    if (!loading_ || !is_busy())
        return;
    // loaded() reads this flag to report Cancelled rather than LoadFailed.
    cancelled_ = true;
    if (stop_loading_)
        __atomic_store_n(stop_loading_, 1, __ATOMIC_RELAXED);
}

void PredictionSwitch::toggle()
{
    if (is_busy())
        return;
    if (on_)
        switch_off();
    else
        switch_on();
}

LoadThread *PredictionSwitch::start_thread(int index, bool load)
{
    // The count rises before the thread starts, so is_busy() is already true when switch_on() or
    // switch_off() returns, and toggle() ignores further presses.
    auto *thread = new LoadThread(this, index, map_, algo_, load, stop_loading_);
    // Only loader 0 of a load initialises the engine: first the English word lists, then the
    // replacement init if one is set, else the engine's own; it returns -1 when there is no
    // engine.
    if (load && index == 0) {
        thread->set_engine_init([this](const char *stop) {
            // The grammar rules' word lists load with the engine's tables.
            if (english_ && english_->init() != 0)
                qCritical() << "PredictionSwitch - the English word lists did not load";
            if (engine_init_)
                return engine_init_(stop);
            return algo_ ? algo_->init(stop) : -1;
        });
    }
    connect(thread, &QThread::finished, this, &PredictionSwitch::on_thread_finished);
    ++thread_count_;
    thread->start(QThread::InheritPriority);
    return thread;
}

void PredictionSwitch::switch_on()
{
    if (on_ || is_busy())
        return;
    if (!map_) {
        // A window built without the prediction data (tests of other parts).
        emit message(load_failed_message());
        emit finished(Outcome::LoadFailed);
        return;
    }
    // Bytes shifted right by 20 give whole MB, e.g. 3221225472 >> 20 = 3072. Without a probe the
    // value is 0, which is reported as MemoryUnknown.
    const quint64 available_mb = memory_probe_ ? memory_probe_() >> 20 : 0;
    if (available_mb == 0) {
        emit message(tr("Memory detection error."));
        emit hookWanted();
        emit finished(Outcome::MemoryUnknown);
        return;
    }
    if (available_mb < kRequiredMb) {
        emit message(low_memory_message(available_mb));
        emit hookWanted();
        emit finished(Outcome::TooLittleMemory);
        return;
    }
    if (common_words_)
        common_words_->init();
    // The grammar rules ask the English and personal word sets whether a
    // word is known.
    if (algo_)
        algo_->set_known_word_check(known_word_check(english_, preferences_, personal_));
    // loading_ tells on_thread_finished() to run loaded() rather than unloaded(); started_ms_ is
    // used to time the load.
    loading_ = true;
    cancelled_ = false;
    started_ms_ = QDateTime::currentMSecsSinceEpoch();
    show_progress();
    // Both loaders run at once: they fill disjoint parts of the store.
    start_thread(1, true);
    start_thread(0, true);
}

void PredictionSwitch::switch_off()
{
    if (!on_ || is_busy())
        return;
    // Nothing asks for candidates from here on, before any table goes.
    emit stopping();
    // With loading_ false, the last thread's end runs unloaded(), and cancel() ignores the
    // release.
    loading_ = false;
    show_progress();
    start_thread(-1, false);
}

void PredictionSwitch::show_progress()
{
    emit busyChanged(true);
    // Releasing the maps, or loading small ones, ends within a blink: the
    // dialog shows only if the threads run on after the delay. The learner's
    // keys wait meanwhile, and land in the text once the maps are settled.
    delayed_.start(main_window_);
}

void PredictionSwitch::show_dialog()
{
    // A delayed show that arrives after the threads have ended opens nothing.
    if (!is_busy())
        return;
    QProgressDialog *dialog = progress_dialog();
    dialog->setValue(0);
    if (main_window_)
        centre_window_over(dialog, main_window_);
    dialog->show();
}

void PredictionSwitch::hide_progress_dialog()
{
    if (progress_) {
        progress_->reset();
        progress_->hide();
    }
}

void PredictionSwitch::hide_progress()
{
    delayed_.finish();
    emit busyChanged(false);
}

void PredictionSwitch::on_thread_finished()
{
    // The thread is deleted through the event loop, not inside its own finished signal.
    if (auto *thread = qobject_cast<LoadThread *>(sender()))
        thread->deleteLater();
    // While the other loader still runs, nothing is reported; only the last one to end decides the
    // outcome.
    if (--thread_count_ > 0)
        return;
    if (loading_)
        loaded();
    else
        unloaded();
}

void PredictionSwitch::loaded()
{
    loading_ = false;
    hide_progress();
    map_->settle_ready();
    qDebug().noquote() << "TextEdit::on_word_prediction_start - Loading-Time is: "
                              + QString::number((QDateTime::currentMSecsSinceEpoch() - started_ms_) / 1000);
    // A cancelled or failed load releases what was loaded and lowers the stop flag, so the next
    // load does not stop at once.
    if (cancelled_ || !map_->is_ready()) {
        map_->unload();
        if (stop_loading_)
            __atomic_store_n(stop_loading_, 0, __ATOMIC_RELAXED);
        on_ = false;
        if (cancelled_) {
            emit finished(Outcome::Cancelled);
        } else {
            emit message(load_failed_message());
            emit finished(Outcome::LoadFailed);
        }
        return;
    }
    apply_spelling_variant();
    on_ = true;
    emit hookWanted();
    emit finished(Outcome::On);
}

void PredictionSwitch::unloaded()
{
    hide_progress();
    on_ = false;
    if (preferences_) {
        // After a release the setting no longer counts as configured, and it is written out at
        // once.
        preferences_->set_word_prediction_configured(false);
        preferences_->sync();
    }
    emit finished(Outcome::Off);
}

void PredictionSwitch::apply_spelling_variant()
{
    if (!algo_ || !algo_->is_ready() || !preferences_)
        return;
    // "us", "US" or an empty code selects US English and "ca" selects Canadian; any other code
    // leaves the engine's variant as it was. Nothing changes unless the engine is ready.
    const QString code = preferences_->get_english_dictionary().toUpper();
    if (code.isEmpty() || code == QLatin1String("US"))
        algo_->set_us_english(true);
    else if (code == QLatin1String("CA"))
        algo_->set_ca_english(true);
}
