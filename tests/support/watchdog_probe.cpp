// Waits that never end, for the watchdog's own test (CMakeLists.txt): it
// must fail the waiting function, close the dialog it waits in, end the
// event loop it waits in, and let the run go on; a main thread that handles
// no events ends the process.
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QtTest>

#include <chrono>
#include <thread>

class WatchdogProbe : public QObject
{
    Q_OBJECT

private slots:
    void modal_dialog_left_open()
    {
        QDialog dialog;
        dialog.exec();
        dialog_closed_ = !dialog.isVisible();
    }
    void event_loop_never_quit()
    {
        QEventLoop loop;
        loop.exec();
    }
    void after()
    {
        // Checked here: the function above is failed already.
        QVERIFY(dialog_closed_);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QApplication::activePopupWidget());
    }
    void main_thread_blocked()
    {
        std::this_thread::sleep_for(std::chrono::seconds(600));
    }

private:
    bool dialog_closed_ = false;
};

QTEST_MAIN(WatchdogProbe)
#include "watchdog_probe.moc"
