// Switching prediction on and off: the memory check, the loader threads
// behind the progress dialog, cancelling, and releasing the maps, over small
// map files of the test's own.
#include "../prediction/PredictionFixtures.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "PredictionSwitch.h"
#include "ProgressDelay.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"

#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <memory>

// Declaring the enum as a metatype lets spy arguments be read back with value<Outcome>() and used
// as a data-table column.
Q_DECLARE_METATYPE(PredictionSwitch::Outcome)

namespace {

// One mebibyte, 1048576 bytes; memory sizes below are written as multiples of it.
constexpr quint64 kMb = 1ull << 20;
// Work over within this long shows no progress, whatever the delay before
// one is set to.
constexpr int kBlinkMs = 200;

// The first argument of the most recent emission is read; the spy must hold at least one emission.
PredictionSwitch::Outcome outcome_of(const QSignalSpy &spy)
{
    return spy.last().at(0).value<PredictionSwitch::Outcome>();
}

} // namespace

class TestPredictionSwitch : public QObject
{
    Q_OBJECT
private:
    // sources_ holds the small map source files written once for all tests, and data_ the
    // preferences and the map copies.
    QTemporaryDir sources_;
    QTemporaryDir data_;
    std::unique_ptr<OPreferences> prefs_;
    std::unique_ptr<QWidget> main_window_;
    std::unique_ptr<WordCompletionMap> map_;
    // The switch keeps only a pointer to this flag, so it must outlive the switch; it is cleared
    // before each test.
    char stop_loading_ = 0;
    // The switch is a child of main_window_ and is deleted with it; this pointer is never deleted
    // directly.
    PredictionSwitch *switch_ = nullptr;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void memory_check_data();
    void memory_check();
    void on_then_off_then_on();
    void progress_wholly_on_screen_data();
    void progress_wholly_on_screen();
    void stops_predicting_before_unload();
    void progress_only_for_work_that_goes_on_data();
    void progress_only_for_work_that_goes_on();
    void cancel_leaves_prediction_off_data();
    void cancel_leaves_prediction_off();
    void keys_typed_during_the_work_data();
    void keys_typed_during_the_work();
    void failed_load_releases_maps();
    void known_words_come_from_the_services();
};

void TestPredictionSwitch::initTestCase()
{
    qRegisterMetaType<PredictionSwitch::Outcome>();
    QVERIFY(sources_.isValid() && data_.isValid());
    QVERIFY(fixtures::write_map_sources(sources_.path()));
    prefs_ = std::make_unique<OPreferences>(data_.path());
    // The screen facts are set before init, which reads them.
    prefs_->set_screen_facts(15.6, false);
    QCOMPARE(prefs_->init(), 0);
}

// Each test gets a new window, map and switch; the default memory probe reports 4 GB so the memory
// check passes, and the engine initialisation returns 0 at once.
void TestPredictionSwitch::init()
{
    stop_loading_ = 0;
    main_window_ = std::make_unique<QWidget>();
    main_window_->resize(600, 400);
    map_ = std::make_unique<WordCompletionMap>();
    map_->set_source_dir(sources_.path());
    map_->set_copy_dir(data_.path());
    EditorServices services;
    services.prefs = prefs_.get();
    services.prediction_map = map_.get();
    switch_ = new PredictionSwitch(services, &stop_loading_, main_window_.get());
    switch_->set_memory_probe([] { return 4096 * kMb; });
    switch_->set_engine_init([](const char *) { return 0; });
}

void TestPredictionSwitch::cleanup()
{
    // The window, and the switch with it, go before the map that the switch points to.
    main_window_.reset(); // the switch with it
    map_.reset();
}

void TestPredictionSwitch::memory_check_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<PredictionSwitch::Outcome>("outcome");
    QTest::addColumn<QString>("message"); // empty: none
    // Both zero bytes and 500000 bytes are below 1 MB and count as an unreadable figure.
    QTest::newRow("unreadable") << quint64(0) << PredictionSwitch::Outcome::MemoryUnknown
                                << "Memory detection error.";
    QTest::newRow("below 1 MB") << quint64(500000) << PredictionSwitch::Outcome::MemoryUnknown
                                << "Memory detection error.";
    // 149.5 MB (156237824 bytes) is reported as "149MB", the size in whole megabytes rounded down;
    // exactly 150 MB is enough.
    QTest::newRow("149 MB") << 149 * kMb + kMb / 2 << PredictionSwitch::Outcome::TooLittleMemory
                            << "Word Prediction requires at least 150 MB of memory.\nThere are only "
                               "149MB available now.\nClose some applications, e.g. browsers,\nand "
                               "click at the button again.";
    QTest::newRow("150 MB") << 150 * kMb << PredictionSwitch::Outcome::On << "";
    QTest::newRow("8 GB") << 8192 * kMb << PredictionSwitch::Outcome::On << "";
}

void TestPredictionSwitch::memory_check()
{
    QFETCH(quint64, bytes);
    QFETCH(PredictionSwitch::Outcome, outcome);
    QFETCH(QString, message);
    switch_->set_memory_probe([bytes] { return bytes; });
    QSignalSpy finished(switch_, &PredictionSwitch::finished);
    QSignalSpy messages(switch_, &PredictionSwitch::message);
    QSignalSpy hook(switch_, &PredictionSwitch::hookWanted);
    switch_->toggle();
    // A memory failure can emit finished during toggle() itself; waiting only when nothing has
    // arrived yet avoids waiting for a signal already recorded.
    if (finished.isEmpty())
        QVERIFY(finished.wait(20000));
    QCOMPARE(outcome_of(finished), outcome);
    QCOMPARE(switch_->is_on(), outcome == PredictionSwitch::Outcome::On);
    QCOMPARE(map_->is_ready(), outcome == PredictionSwitch::Outcome::On);
    // hookWanted is emitted exactly once for every outcome, the failed ones included.
    QCOMPARE(hook.size(), 1); // wanted in every case
    if (message.isEmpty()) {
        QVERIFY(messages.isEmpty());
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), message);
    }
}

void TestPredictionSwitch::on_then_off_then_on()
{
    // The setting is turned on first so that switching off can be seen to clear it.
    prefs_->set_word_prediction_configured(true);
    QSignalSpy finished(switch_, &PredictionSwitch::finished);
    QSignalSpy busy(switch_, &PredictionSwitch::busyChanged);
    switch_->toggle();
    // The load runs on loader threads, so the switch is busy as soon as toggle() returns.
    QVERIFY(switch_->is_busy());
    QCOMPARE(switch_->progress_dialog()->objectName(), QStringLiteral("WPProgressDialog"));
    switch_->toggle(); // ignored while loading
    QVERIFY(finished.wait(20000));
    QCOMPARE(outcome_of(finished), PredictionSwitch::Outcome::On);
    QVERIFY(!switch_->progress_dialog()->isVisible());
    // The busy state changes exactly twice, once on and once off, so the ignored toggle started no
    // second load.
    QCOMPARE(busy.size(), 2);
    StringItemList *found = map_->completion_words_from_se(QStringLiteral("ca"));
    QVERIFY(found);
    // The result list is handed back to the map, which frees it with its maps.
    map_->keep_result(found); // freed with the maps
    // Switching on leaves the setting alone.
    QVERIFY(prefs_->get_word_prediction_configured());

    switch_->toggle();
    QVERIFY(finished.wait(20000));
    QCOMPARE(outcome_of(finished), PredictionSwitch::Outcome::Off);
    QVERIFY(!map_->is_ready());
    QVERIFY(!switch_->is_on());
    QVERIFY(!prefs_->get_word_prediction_configured());

    switch_->toggle();
    QVERIFY(finished.wait(20000));
    QCOMPARE(outcome_of(finished), PredictionSwitch::Outcome::On);
    QVERIFY(map_->is_ready());
}

void TestPredictionSwitch::progress_wholly_on_screen_data()
{
    QTest::addColumn<QPoint>("off_by"); // the main window past the area's corner
    QTest::newRow("past the top-left") << QPoint(-500, -350);
    QTest::newRow("past the bottom-right") << QPoint(500, 350);
}

void TestPredictionSwitch::progress_wholly_on_screen()
{
    QFETCH(QPoint, off_by);
    const QRect available = main_window_->screen()->availableGeometry();
    // A negative offset moves the window's top-left corner past the area's top-left; otherwise its
    // bottom-right corner is placed off_by past the area's bottom-right.
    main_window_->move(off_by.x() < 0 ? available.topLeft() + off_by
                                      : available.bottomRight() - main_window_->rect().bottomRight() + off_by);
    main_window_->show();
    // A load long enough for the dialog to show.
    switch_->set_engine_init([](const char *stop) {
        // About 1.5 s of 1 ms sleeps, ended early once the stop flag is set; the flag is read with
        // an atomic relaxed load because another thread writes it.
        for (int i = 0; i < 1500 && !(stop && __atomic_load_n(stop, __ATOMIC_RELAXED)); ++i)
            QThread::msleep(1);
        return 0;
    });
    QSignalSpy finished(switch_, &PredictionSwitch::finished);
    switch_->toggle();
    QTRY_VERIFY(switch_->progress_dialog()->isVisible());
    // The frame is read while the dialog shows and checked only after the load ends.
    const QRect placed = switch_->progress_dialog()->frameGeometry();
    QVERIFY(finished.wait(20000));
    QVERIFY2(available.contains(placed),
             qPrintable(QStringLiteral("progress at (%1,%2 %3x%4)")
                            .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
}

void TestPredictionSwitch::stops_predicting_before_unload()
{
    QSignalSpy finished(switch_, &PredictionSwitch::finished);
    switch_->switch_on();
    QVERIFY(finished.wait(20000));
    bool ready_when_stopping = false;
    // stopping must come synchronously inside switch_off(), while the map is still ready and the
    // switch still on; the lambda captures by reference, and the local outlives the call.
    connect(switch_, &PredictionSwitch::stopping, this,
            [&] { ready_when_stopping = map_->is_ready() && switch_->is_on(); });
    switch_->switch_off();
    QVERIFY(ready_when_stopping);
    QVERIFY(finished.wait(20000));
    QCOMPARE(outcome_of(finished), PredictionSwitch::Outcome::Off);
}

void TestPredictionSwitch::progress_only_for_work_that_goes_on_data()
{
    QTest::addColumn<bool>("on");      // switched on, else off
    QTest::addColumn<int>("load_ms"); // the engine's initialisation
    QTest::newRow("on, loaded at once") << true << 0;
    QTest::newRow("off, released at once") << false << 0;
    // Three times the progress delay is long enough that the dialog must show.
    QTest::newRow("on, a long load") << true << 3 * kProgressDelayMs;
}

// The progress dialog shows only for work still going on after
// kProgressDelayMs, and then before the work ends: a dialog that shows and
// goes within a blink helps nobody, and may keep the keyboard.
void TestPredictionSwitch::progress_only_for_work_that_goes_on()
{
    QFETCH(bool, on);
    QFETCH(int, load_ms);
    main_window_->show();
    QSignalSpy finished(switch_, &PredictionSwitch::finished);
    // To test switching off, prediction is first switched on and that emission is discarded.
    if (!on) {
        switch_->switch_on();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        finished.clear();
    }
    switch_->set_engine_init([load_ms](const char *) {
        QThread::msleep(ulong(load_ms));
        return 0;
    });
    QProgressDialog *dialog = switch_->progress_dialog();
    QElapsedTimer clock;
    qint64 shown_at = -1;
    qint64 busy_for = -1;
    // busy_for is the time from the toggle until the switch stops being busy.
    connect(switch_, &PredictionSwitch::busyChanged, this, [&](bool busy) {
        if (!busy)
            busy_for = clock.elapsed();
    });
    // The filter only watches Show events on the dialog; returning false lets the dialog handle
    // every event as usual.
    struct ShowWatch : QObject
    {
        std::function<void()> shown;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                shown();
            return false;
        }
    } watch;
    watch.shown = [&] {
        // Only the first show is recorded.
        if (shown_at < 0)
            shown_at = clock.elapsed();
    };
    dialog->installEventFilter(&watch);
    clock.start();
    switch_->toggle();
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
    QCOMPARE(switch_->is_on(), on);
    QVERIFY(!dialog->isVisible());
    QVERIFY(busy_for >= 0);
    // Work that ends before both the progress delay and kBlinkMs have passed must never show the
    // dialog.
    if (busy_for < qMax(kProgressDelayMs, kBlinkMs))
        QCOMPARE(shown_at, -1);
    // Any show comes no earlier than the progress delay.
    if (shown_at >= 0)
        QVERIFY2(shown_at >= kProgressDelayMs, qPrintable(QString::number(shown_at)));
    // A load of three delays must show the dialog at some point.
    if (load_ms > 0)
        QVERIFY(shown_at >= 0);
}

// The load is cancelled with the dialog's Cancel button, or with Escape (as
// the keyboard delivers it: through the shortcuts first).
void TestPredictionSwitch::cancel_leaves_prediction_off_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("a click on Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestPredictionSwitch::cancel_leaves_prediction_off()
{
    QFETCH(bool, escape);
    // The loader thread sets entered and the main thread polls it, hence the atomic.
    std::atomic<bool> entered{false};
    switch_->set_engine_init([&entered](const char *stop) {
        entered = true;
        // A long initialisation that polls the stop flag.
        for (int i = 0; i < 20000 && !(stop && __atomic_load_n(stop, __ATOMIC_RELAXED)); ++i)
            QThread::msleep(1);
        // A stopped initialisation returns -1, a completed one 0.
        return stop && *stop ? -1 : 0;
    });
    QSignalSpy finished(switch_, &PredictionSwitch::finished);
    main_window_->show();
    // The window must be exposed before key events sent to its window handle reach it.
    QVERIFY(QTest::qWaitForWindowExposed(main_window_.get()));
    switch_->switch_on();
    QTRY_VERIFY(entered);
    QProgressDialog *dialog = switch_->progress_dialog();
    QPushButton *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    // The Cancel button becomes visible only once the progress dialog shows after its delay.
    QTRY_VERIFY(cancel->isVisible());
    if (escape) {
        // Typed where the keyboard is: the dialog never takes it.
        QTest::keyClick(main_window_->windowHandle(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(cancel, Qt::LeftButton);
    }
    // The key and the click run the event loop: the load may have ended
    // before they return.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
    QCOMPARE(outcome_of(finished), PredictionSwitch::Outcome::Cancelled);
    QVERIFY(!switch_->is_on());
    QVERIFY(!map_->is_ready());
    // After a cancel the shared stop flag is back at 0, so the next load is not stopped at once.
    QCOMPARE(int(stop_loading_), 0);

    // Usable again: a later switch loads.
    switch_->set_engine_init([](const char *) { return 0; });
    switch_->switch_on();
    QVERIFY(finished.wait(20000));
    QCOMPARE(outcome_of(finished), PredictionSwitch::Outcome::On);
}

void TestPredictionSwitch::keys_typed_during_the_work_data()
{
    QTest::addColumn<bool>("on"); // switched on, else off
    QTest::newRow("a load") << true;
    QTest::newRow("a release") << false;
}

// Letters, a space and Return typed into the main window while the progress
// shows land in its text, in order, once the work ends, and the switch ends
// as asked: the progress takes none of them.
void TestPredictionSwitch::keys_typed_during_the_work()
{
    QFETCH(bool, on);
    // The text edit is a child of the main window and is deleted with it in cleanup.
    auto *text = new QPlainTextEdit(main_window_.get());
    text->resize(main_window_->size());
    main_window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_window_.get()));
    text->setFocus();
    QSignalSpy finished(switch_, &PredictionSwitch::finished);
    if (!on) {
        switch_->switch_on();
        QVERIFY(finished.wait(20000));
        finished.clear();
    }
    // A load goes on until the keys are typed, its progress shown; a
    // release ends at once, the keys typed as it runs.
    std::atomic<bool> typed{false};
    // The initialisation waits until the keys have been sent; the flag is written on the main
    // thread and read on the loader thread.
    switch_->set_engine_init([&typed](const char *) {
        while (!typed)
            QThread::msleep(5);
        return 0;
    });
    WordCompletionMap *map = map_.get();
    switch_->toggle();
    QProgressDialog *dialog = switch_->progress_dialog();
    if (on)
        QTRY_VERIFY(dialog->isVisible());
    // The keys go to the main window's handle, where the keyboard is, never to the dialog.
    for (const char key : {'a', ' ', 'b'})
        QTest::keyClick(main_window_->windowHandle(), key);
    QTest::keyClick(main_window_->windowHandle(), Qt::Key_Return);
    QTest::keyClick(main_window_->windowHandle(), 'c');
    if (on)
        QCOMPARE(text->toPlainText(), QString());
    typed = true;
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
    QCOMPARE(outcome_of(finished), on ? PredictionSwitch::Outcome::On : PredictionSwitch::Outcome::Off);
    QCOMPARE(map->is_ready(), on);
    // The held keys arrive after finished, so the text is polled; Return becomes the newline.
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("a b\nc"));
    QVERIFY(!dialog->isVisible());
}

void TestPredictionSwitch::failed_load_releases_maps()
{
    // An empty source directory and a fresh copy directory leave nothing to load, so the load
    // fails.
    QTemporaryDir empty;
    map_->set_source_dir(empty.path());
    QTemporaryDir other_data;
    map_->set_copy_dir(other_data.path());
    QSignalSpy finished(switch_, &PredictionSwitch::finished);
    QSignalSpy messages(switch_, &PredictionSwitch::message);
    switch_->switch_on();
    QVERIFY(finished.wait(20000));
    QCOMPARE(outcome_of(finished), PredictionSwitch::Outcome::LoadFailed);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), PredictionSwitch::load_failed_message());
    QVERIFY(!switch_->is_on());
    QVERIFY(!map_->is_ready());
}

void TestPredictionSwitch::known_words_come_from_the_services()
{
    // The grammar rules of the engine switched on know the words of the
    // personal dictionary the window was given, added later ones too.
    WpAlgo algo(nullptr);
    PersonalDictionary personal;
    EditorServices services;
    services.prefs = prefs_.get();
    services.prediction_map = map_.get();
    services.wp_algo = &algo;
    services.personal = &personal;
    // A second switch, built with a personal dictionary in its services and owned by the same
    // window; the fixture's switch_ is not used here.
    auto *prediction = new PredictionSwitch(services, &stop_loading_, main_window_.get());
    prediction->set_memory_probe([] { return 4096 * kMb; });
    prediction->set_engine_init([](const char *) { return 0; });
    QSignalSpy finished(prediction, &PredictionSwitch::finished);
    prediction->switch_on();
    QVERIFY(finished.wait(20000));
    QCOMPARE(outcome_of(finished), PredictionSwitch::Outcome::On);

    const KnownWordCheck &known = algo.known_word_check();
    QVERIFY(known);
    // A word added to the dictionary after switching on is known at once, so the check consults
    // the dictionary on each call rather than a copy taken when prediction started.
    QVERIFY(!known(QStringLiteral("zorbly")));
    personal.add_word(QStringLiteral("zorbly"));
    QVERIFY(known(QStringLiteral("zorbly")));
}

QTEST_MAIN(TestPredictionSwitch)
#include "test_prediction_switch.moc"
