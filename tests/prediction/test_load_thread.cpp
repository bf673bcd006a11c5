/*
 * Tests a loader thread that fills a shared word-completion map from fixture files in a temporary
 * directory, and empties it again. Index 1 loads the combined map; index 0 loads the single-word
 * map and calls the engine-init hook. A final flag of false unloads instead. Each test gives the
 * map a source directory and a copy directory through prepare before starting any thread. A
 * message handler collects the loaders' log lines so tests can check which of them a run printed.
 */
#include "LoadThread.h"
#include "PredictionFixtures.h"
#include "SystemMemory.h"
#include "WordCompletionMap.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

QMutex log_lock;
QStringList log_lines;
QtMessageHandler previous_handler = nullptr;

// Keeps only lines starting with "LoadThread::" and passes every message on to the handler that
// was installed before it. The mutex is needed because loader threads can log at the same time.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("LoadThread::"))) {
        QMutexLocker locker(&log_lock);
        log_lines << message;
    }
    previous_handler(type, context, message);
}

// Swapping hands back everything collected so far and leaves the buffer empty. init calls this to
// discard lines left over from the previous test.
QStringList take_log()
{
    QMutexLocker locker(&log_lock);
    QStringList lines;
    lines.swap(log_lines);
    return lines;
}

// A thread that has not finished within 60 seconds fails the check.
void run_and_wait(LoadThread &thread)
{
    thread.start();
    QVERIFY(thread.wait(60000));
}

} // namespace

class TestLoadThread : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir sources_;
    QTemporaryDir data_;

    void prepare(WordCompletionMap &map)
    {
        map.set_source_dir(sources_.path());
        map.set_copy_dir(data_.path());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures::write_map_sources(sources_.path()));
        previous_handler = qInstallMessageHandler(capture);
    }

    void cleanupTestCase() { qInstallMessageHandler(previous_handler); }

    void init() { take_log(); }

    // Both loaders run at once over one map and one stop flag. Only the index-0 thread calls the
    // engine hook, so the counter must end at 1.
    void twoLoadersFillBothMaps()
    {
        WordCompletionMap map;
        prepare(map);
        const char stop = 0;
        std::atomic<int> engine_calls{0};
        LoadThread combined(nullptr, 1, &map, nullptr, true, &stop);
        LoadThread single(nullptr, 0, &map, nullptr, true, &stop);
        single.set_engine_init([&engine_calls](const char *) {
            ++engine_calls;
            return 0;
        });
        combined.start();
        single.start();
        QVERIFY(combined.wait(60000));
        QVERIFY(single.wait(60000));
        QCOMPARE(engine_calls.load(), 1);
        QCOMPARE(combined.result(), 0);
        QCOMPARE(single.result(), 0);
        // Called once both threads have ended, before readiness is checked.
        map.settle_ready();
        QVERIFY(map.is_ready());
        // The key "the " comes from the second half of the combined map, which holds cat and dog,
        // so two entries are expected.
        StringItemList *list = map.completion_words_from_gen("the ");
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        map.keep_result(list);
        map.release_results();
        const QStringList log = take_log();
        QVERIFY(log.contains("LoadThread::run - thread-0: started loading"));
        QVERIFY(log.contains("LoadThread::run - thread-0: completed loading"));
        QVERIFY(log.contains("LoadThread::run - thread-1: started loading"));
        QVERIFY(log.contains("LoadThread::run - thread-1: completed loading"));

        // An index of -1 with the unload flag clears the combined map, the single-word map and
        // readiness.
        LoadThread unload(nullptr, -1, &map, nullptr, false, &stop);
        run_and_wait(unload);
        QVERIFY(!map.is_ready() && !map.gen_loaded() && !map.se_loaded());
    }

    void stopFlagEndsAfterStartMessage_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("thread-0") << 0;
        QTest::newRow("thread-1") << 1;
    }

    // With the stop flag already set, the thread logs its start line and nothing more. It loads no
    // map and never calls the engine hook.
    void stopFlagEndsAfterStartMessage()
    {
        QFETCH(int, index);
        WordCompletionMap map;
        prepare(map);
        const char stop = 1;
        bool engine_called = false;
        LoadThread thread(nullptr, index, &map, nullptr, true, &stop);
        thread.set_engine_init([&engine_called](const char *) {
            engine_called = true;
            return 0;
        });
        run_and_wait(thread);
        QVERIFY(!engine_called);
        QVERIFY(!map.gen_loaded() && !map.se_loaded());
        QCOMPARE(take_log(), QStringList{QStringLiteral("LoadThread::run - thread-%1: started loading").arg(index)});
    }

    void failedLoadsLeavePredictionNotReady_data()
    {
        QTest::addColumn<bool>("engine_fails");
        QTest::addColumn<bool>("maps_missing");
        QTest::newRow("engine fails") << true << false;
        QTest::newRow("maps missing") << false << true;
    }

    // The index-0 thread returns -1 in both rows. If the engine fails, that alone makes it fail.
    // If the maps are missing, the engine returns 0 but the single-word map cannot be read. The
    // combined loader fails only when the maps are missing, yet prediction stays not ready either
    // way.
    void failedLoadsLeavePredictionNotReady()
    {
        QFETCH(bool, engine_fails);
        QFETCH(bool, maps_missing);
        QTemporaryDir empty;
        WordCompletionMap map;
        prepare(map);
        map.set_copy_dir(empty.path());
        if (maps_missing)
            map.set_source_dir(empty.path() + "/none");
        const char stop = 0;
        LoadThread combined(nullptr, 1, &map, nullptr, true, &stop);
        LoadThread single(nullptr, 0, &map, nullptr, true, &stop);
        single.set_engine_init([engine_fails](const char *) { return engine_fails ? -1 : 0; });
        run_and_wait(combined);
        run_and_wait(single);
        QCOMPARE(single.result(), -1);
        QCOMPARE(combined.result(), maps_missing ? -1 : 0);
        map.settle_ready();
        QVERIFY(!map.is_ready());
        // "completed loading" is logged after a failure too.
        QVERIFY(take_log().contains("LoadThread::run - thread-0: completed loading"));
    }

    void platformMemory()
    {
        QVERIFY(available_physical_memory() > 0);
        QByteArray block(64 * 1024, 'x');
        QVERIFY(lock_pages(block.constData(), quint64(block.size())));
        QVERIFY(unlock_pages(block.constData(), quint64(block.size())));
    }

    // init_0 loads the single-word map directly. An unloading thread with index 1 still clears it
    // and logs nothing.
    void unloadWhateverIndex()
    {
        WordCompletionMap map;
        prepare(map);
        QCOMPARE(map.init_0(nullptr), 0);
        LoadThread thread(nullptr, 1, &map, nullptr, false, nullptr);
        run_and_wait(thread);
        QVERIFY(!map.se_loaded());
        QVERIFY(take_log().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLoadThread)
#include "test_load_thread.moc"
