// Linked into every QtTest executable: a test that waits for something that
// never comes (a dialog nobody closes, a reply that never arrives, a check
// that failed inside a nested event loop) ends with a failure that names it,
// before CTest's time-out kills it without a word.
//
// QUILLORY_TEST_DEADLINE seconds after the start (CTest gives the test's
// TIMEOUT less a margin), the running test function is failed, the pop-ups
// and modal dialogs it may be waiting in are closed, and every running event
// loop is told to end (a later one ends at once), so that the function
// returns and the run finishes. Should the main thread handle no events (a
// blocking call that never returns), the process says so and ends
// kQuietSeconds later, with the processes it started.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kQuietSeconds = 10;

std::atomic<bool> app_alive{false};
std::atomic<bool> main_thread_answered{false};

void app_ends()
{
    app_alive = false;
}

void fail_and_close(int seconds)
{
    main_thread_answered = true;
    const char *function = QTest::currentTestFunction();
    const QByteArray message = "watchdog: still running after " + QByteArray::number(seconds)
        + " s: a wait that never ended (a dialog or menu left open, a signal or reply that "
          "never came); its dialogs are closed and its event loops ended";
    std::fprintf(stderr, "%s (in %s)\n", message.constData(), function ? function : "no test function");
    if (function)
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (int i = 0; i < 50; ++i) {
            QWidget *open = QApplication::activePopupWidget();
            if (!open)
                open = QApplication::activeModalWidget();
            if (!open)
                break;
            if (auto *dialog = qobject_cast<QDialog *>(open))
                dialog->reject();
            open->close();
            open->hide();
        }
    }
    // Every event loop of the thread ends, and a later one ends at once.
    QCoreApplication::exit(1);
}

// The processes the test started (a service, a tool) go with it: they would
// keep CTest waiting on the output they share.
void end_children()
{
    const QByteArray self = QByteArray::number(qint64(getpid()));
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            kill(pid_t(pid), SIGKILL);
    }
}

void watch(int seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    if (app_alive) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [seconds] { fail_and_close(seconds); },
                                  Qt::QueuedConnection);
    }
    std::this_thread::sleep_for(std::chrono::seconds(kQuietSeconds));
    const char *function = QTest::currentTestFunction();
    std::fprintf(stderr,
                 "watchdog: still running %d s after its deadline of %d s (in %s)%s; ending the "
                 "test\n",
                 kQuietSeconds, seconds, function ? function : "no test function",
                 main_thread_answered ? "" : ": the main thread handles no events");
    std::fflush(stderr);
    end_children();
    std::_Exit(3);
}

void start_watchdog()
{
    static std::once_flag started;
    std::call_once(started, [] {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("QUILLORY_TEST_DEADLINE", &ok);
        if (!ok || seconds <= 0)
            return;
        std::thread(watch, seconds).detach();
    });
}

void app_starts()
{
    app_alive = true;
    qAddPostRoutine(app_ends);
}

// The clock runs from the process's start, also for tests without an
// application object; the events are only posted while one exists.
[[maybe_unused]] const bool watching = (start_watchdog(), true);

} // namespace

Q_COREAPP_STARTUP_FUNCTION(app_starts)
