// The learner's input while the program works: the keys typed meanwhile
// wait and land in the text in order once the work ends, the progress shows
// only for work that goes on, takes Escape and never a letter, a space or
// Return, a shortcut typed meanwhile runs in its turn afterwards, and a
// window the program shows meanwhile gets its keys. Keys and
// clicks come as the window system delivers them (to a window, through the
// shortcuts first).
#include "ProgressDelay.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Types text at a window: '\n' is Return, '\x1b' Escape, '^' Ctrl+S.
void type_at(QWindow *window, const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(window, Qt::Key_Return);
        else if (c == QLatin1Char('\x1b'))
            QTest::keyClick(window, Qt::Key_Escape);
        else if (c == QLatin1Char('^'))
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        else
            QTest::keyClick(window, c.toLatin1());
    }
}

// The main window: a text with the keyboard, and a shortcut.
struct MainWindow
{
    MainWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        text = new QPlainTextEdit(&window);
        button = new QPushButton(QStringLiteral("Save"), &window);
        layout->addWidget(text);
        layout->addWidget(button);
        save = new QAction(&window);
        save->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_S));
        window.addAction(save);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        text->setFocus();
    }
    QWidget window;
    QPlainTextEdit *text;
    QPushButton *button;
    QAction *save;
};

} // namespace

class TestProgressDelay : public QObject
{
    Q_OBJECT
private slots:
    void keys_wait_for_the_end_of_the_work_data();
    void keys_wait_for_the_end_of_the_work();
    void clicks_reach_the_progress_only();
    void a_question_meanwhile_takes_the_keys();
    void keys_to_a_window_gone_go_to_the_text();
};

void TestProgressDelay::keys_wait_for_the_end_of_the_work_data()
{
    QTest::addColumn<int>("rounds");     // pieces of work one after the other
    QTest::addColumn<bool>("slow");      // the progress shows before the learner types
    QTest::addColumn<QString>("typed");  // in each round, while the work runs
    QTest::addColumn<QString>("text");   // the text after the last round
    QTest::addColumn<int>("cancels");    // Escape while the progress shows
    // Each round starts as the last ends, before the event loop runs: the
    // keys of both wait for the end of the second.
    QTest::addColumn<bool>("at_once");
    QTest::newRow("quick work, letters") << 1 << false << "ab" << "ab" << 0 << false;
    QTest::newRow("slow work, letters, a space and Return") << 1 << true << "a b\nc" << "a b\nc" << 0 << false;
    QTest::newRow("slow work, Escape among letters") << 1 << true << "a\x1b" "b" << "ab" << 1 << false;
    QTest::newRow("quick work, Escape is a key of the text") << 1 << false << "a\x1b" "b" << "ab" << 0 << false;
    QTest::newRow("slow work, a shortcut typed") << 1 << true << "a^b" << "ab" << 0 << false;
    QTest::newRow("two slow pieces of work") << 2 << true << "a " << "a a " << 0 << false;
    QTest::newRow("quick, then slow work") << 2 << false << "x" << "xx" << 0 << false;
    QTest::newRow("slow work again as slow work ends") << 2 << true << "a " << "a a " << 0 << true;
}

void TestProgressDelay::keys_wait_for_the_end_of_the_work()
{
    QFETCH(int, rounds);
    QFETCH(bool, slow);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, cancels);
    QFETCH(bool, at_once);
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    QSignalSpy saved(main.save, &QAction::triggered);
    DelayedProgress progress;
    QSignalSpy shows(&progress, &DelayedProgress::showProgress);
    QSignalSpy cancelled(&progress, &DelayedProgress::cancelRequested);
    for (int round = 0; round < rounds; ++round) {
        // The last round of "quick, then slow" is slow.
        const bool slow_round = slow || (round == rounds - 1 && rounds > 1);
        const QString before = main.text->toPlainText();
        progress.start(&main.window);
        QVERIFY(progress.holding());
        if (slow_round)
            QTRY_VERIFY(progress.shown());
        const int saves = saved.size();
        type_at(main.window.windowHandle(), typed);
        QCOMPARE(main.text->toPlainText(), before);
        QCOMPARE(saved.size(), saves);
        progress.finish();
        QVERIFY(!progress.shown());
        // After the caller has done with the work's result.
        QCOMPARE(main.text->toPlainText(), before);
        if (!at_once)
            QTRY_VERIFY(!progress.holding());
        QCOMPARE(shows.size(), slow ? round + 1 : round);
    }
    QTRY_VERIFY(!progress.holding());
    QCOMPARE(main.text->toPlainText(), text);
    QCOMPARE(main.text->textCursor().position(), text.size());
    QCOMPARE(cancelled.size(), cancels);
    // A shortcut typed meanwhile runs in its turn once the work is over.
    QCOMPARE(saved.size(), int(typed.count(QLatin1Char('^'))) * rounds);
}

// While the work runs, clicks on the program's windows do nothing, as under
// a modal dialog, but those on the progress (its Cancel).
void TestProgressDelay::clicks_reach_the_progress_only()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    QProgressDialog dialog(QStringLiteral("Working"), QStringLiteral("Cancel"), 0, 100, &main.window);
    DelayedProgress::prepare_dialog(&dialog);
    DelayedProgress progress;
    progress.set_progress_window(&dialog);
    connect(&progress, &DelayedProgress::showProgress, &dialog, &QWidget::show);
    QSignalSpy clicked(main.button, &QPushButton::clicked);
    QSignalSpy cancelled(&dialog, &QProgressDialog::canceled);
    progress.start(&main.window);
    QTRY_VERIFY(dialog.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint at = main.button->mapTo(&main.window, main.button->rect().center());
    QTest::mouseClick(main.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.size(), 0);
    QPushButton *cancel = dialog.findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      cancel->mapTo(&dialog, cancel->rect().center()));
    QCOMPARE(cancelled.size(), 1);
    progress.finish();
    QTRY_VERIFY(!progress.holding());
    QTest::mouseClick(main.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.size(), 1);
}

// A message the program shows while the work runs takes the learner's keys:
// the box closes with Return; the keys typed before it land in the text.
void TestProgressDelay::a_question_meanwhile_takes_the_keys()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    DelayedProgress progress;
    progress.start(&main.window);
    type_at(main.window.windowHandle(), QStringLiteral("ab"));
    QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("A message"), QMessageBox::Ok,
                    &main.window);
    bool closed_by_key = false;
    QTimer::singleShot(0, &box, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(box.windowHandle(), Qt::Key_Return);
        closed_by_key = !box.isVisible();
        box.close();
    });
    box.exec();
    QVERIFY(closed_by_key);
    QVERIFY(progress.holding());
    progress.finish();
    QTRY_COMPARE(main.text->toPlainText(), QStringLiteral("ab"));
}

// Keys typed into a window that has gone when the work ends (the sign-in
// dialog closed as the sign-in begins) land in the main window's text.
void TestProgressDelay::keys_to_a_window_gone_go_to_the_text()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    QDialog dialog(&main.window);
    auto *field = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    DelayedProgress progress;
    progress.start(&main.window);
    type_at(dialog.windowHandle(), QStringLiteral("xy"));
    dialog.hide();
    main.window.activateWindow();
    progress.finish();
    QTRY_COMPARE(main.text->toPlainText(), QStringLiteral("xy"));
    QVERIFY(field->text().isEmpty());
}

QTEST_MAIN(TestProgressDelay)
#include "test_progress_delay.moc"
