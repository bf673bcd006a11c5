// The windows beside the caret on a real X server (Xvfb), under a window
// manager (openbox, QUILLORY_TEST_WM=openbox) or under none: the frame the
// window manager adds is counted, so the prediction window and the
// descriptions window never cover the caret's line, title bar included; the
// prediction window goes with the line when the main window is restored,
// maximised, moved, dragged or resized; it offers a tool window's buttons
// only.
#include "CmTextEdit.h"
#include "DescriptionsWindow.h"
#include "ExamplesRepo.h"
#include "OPreferences.h"
#include "PredictionSwitch.h"
#include "PredictionTyping.h"
#include "ScreenPlacement.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "WpWindow.h"
#include "X11Input.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

class FixedCandidates : public CandidateSource
{
public:
    QStringList predict(const PredictionRequest &) override
    {
        QStringList out = {QStringLiteral("cat"), QStringLiteral("car"), QStringLiteral("care")};
        while (out.size() < 8)
            out << QStringLiteral(" ");
        return out;
    }
    int set_candidates_number(int) override { return 0; }
};

// Runs a tool of the X server's own (xdotool, xprop); its output, or a null
// string when it failed.
QString run_tool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:"
                             << tool.readAllStandardError();
        return QString();
    }
    // Empty, not null, when it said nothing.
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).append(QLatin1String(""));
}

// What the window manager lets the user do with the window
// (_NET_WM_ALLOWED_ACTIONS), once it manages it; empty when it never does.
QString allowed_actions(const QWidget *window)
{
    QString allowed;
    const bool managed = QTest::qWaitFor(
        [&] {
            allowed = run_tool(QStringLiteral("xprop"),
                               {QStringLiteral("-id"), QString::number(window->winId()),
                                QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
            return allowed.contains(QLatin1String("_NET_WM_ACTION_MOVE"));
        },
        30000);
    return managed ? allowed : QString();
}

// Settings of a user past the first-run pages, prediction not configured.
TestServices::Options configured_options()
{
    TestServices::Options options(15.6);
    options.settings = {{"InitialConfig/englishDictConfigured", "yes"},
                        {"InitialConfig/voiceConfigured", "yes"},
                        {"InitialConfig/credentailsConfigured", "yes"},
                        {"WordPrediction/Configured", "no"},
                        {"Dictionaries/DescriptionsStandalone", "no"}};
    return options;
}

// A main window with the editor widget in it, the prediction typing on.
struct MainWindow
{
    MainWindow() : env(TestServices::Options(15.6))
    {
        env.prefs->set_predict_ahead(false);
        env.prefs->set_standalone_window(false);
        env.prefs->set_descriptions_standalone(false);
        examples.load_string("dog A domesticated carnivorous mammal.\n");
        env.services.examples = &examples;
        editor = new CmTextEdit(env.services, &window);
        window.setCentralWidget(editor);
        auto owned = std::make_unique<PredictionTyping>(
            editor, std::make_unique<FixedCandidates>(), &window);
        typing = owned.get();
        editor->set_typing(std::move(owned));
        typing->set_prediction_on(true);
    }

    TestServices env;
    ExamplesRepo examples;
    QMainWindow window;
    CmTextEdit *editor = nullptr;
    PredictionTyping *typing = nullptr;
};

// The caret's line across the screen.
QRect caret_line(const CmTextEdit *editor)
{
    const QRect caret = editor->cursorRect();
    const QRect available = editor->screen()->availableGeometry();
    return QRect(available.left(), editor->viewport()->mapToGlobal(caret.topLeft()).y(),
                 available.width(), caret.height());
}

// The window's frame (title bar included) is wholly on the screen, right
// below the caret's line or right above it, never over it.
bool beside_the_line(const QWidget *window, const CmTextEdit *editor, QString *why)
{
    const QRect line = caret_line(editor);
    const QRect frame = window->frameGeometry();
    const QRect available = editor->screen()->availableGeometry();
    *why = QStringLiteral("frame %1,%2 %3x%4 (client at %5,%6), line %7-%8")
               .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
               .arg(window->geometry().x()).arg(window->geometry().y())
               .arg(line.top()).arg(line.bottom());
    const int reach = 2 * line.height();
    return available.contains(frame) && !frame.intersects(line)
           && ((frame.top() > line.bottom() && frame.top() <= line.bottom() + reach)
               || (frame.bottom() < line.top() && frame.bottom() >= line.top() - reach));
}

} // namespace

class TestBesideCaretX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void descriptions_clear_of_the_line_data();
    void descriptions_clear_of_the_line();
    void windows_follow_their_line_data();
    void windows_follow_their_line();
    void prediction_back_after_minimise_data();
    void prediction_back_after_minimise();
    void placed_again_before_framed();
    void prediction_window_buttons();
    void progress_dialog_buttons();

private:
    // Shows the main window (maximised or not) with the caret at the end
    // of its text, on its last line.
    void show_main(MainWindow *main, bool maximised);

    QProcess wm_;
    bool openbox_ = false;
};

void TestBesideCaretX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    openbox_ = qgetenv("QUILLORY_TEST_WM") == "openbox";
    QVERIFY2(x11_input::start_window_manager(wm_), "openbox is missing (./scripts/setup installs it)");
}

void TestBesideCaretX11::cleanupTestCase()
{
    x11_input::stop_window_manager(wm_);
}

void TestBesideCaretX11::show_main(MainWindow *main, bool maximised)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    main->window.setGeometry(QRect(available.topLeft() + QPoint(80, 60), QSize(640, 360)));
    if (maximised)
        main->window.showMaximized();
    else
        main->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main->window));
    QTRY_COMPARE_WITH_TIMEOUT(bool(main->window.windowState() & Qt::WindowMaximized), maximised,
                              30000);
    main->window.activateWindow();
    main->editor->setFocus();
    main->editor->setPlainText(QStringLiteral("line\n").repeated(60)
                               + QStringLiteral("The cat sat on the Dog "));
    main->editor->moveCursor(QTextCursor::End);
    main->editor->ensureCursorVisible();
}

void TestBesideCaretX11::descriptions_clear_of_the_line_data()
{
    // Where the word is, each time the window is opened: on the top line of
    // the view (the window goes below it) or on the last (above it).
    QTest::addColumn<QStringList>("openings");
    QTest::newRow("top line") << QStringList{"top"};
    QTest::newRow("last line") << QStringList{"last"};
    QTest::newRow("top line twice") << QStringList{"top", "top"};
    QTest::newRow("top line, then the last") << QStringList{"top", "last"};
    QTest::newRow("last line, then the top") << QStringList{"last", "top"};
    // Asked twice before the window manager has framed it (a double click
    // on the button does it; so does the fitting to the descriptions).
    QTest::newRow("top line, asked twice at once") << QStringList{"top twice"};
    QTest::newRow("last line, asked twice at once") << QStringList{"last twice"};
}

void TestBesideCaretX11::descriptions_clear_of_the_line()
{
    QFETCH(QStringList, openings);
    TestServices env(configured_options());
    QVERIFY(env.ok());
    // Three descriptions, the first on more than one line: the window is
    // made larger once it shows.
    ExamplesRepo examples;
    examples.load_string("dog A domesticated carnivorous mammal that typically has a long snout, "
                         "an acute sense of smell and a barking voice.\n");
    examples.load_string("dog A person regarded as unpleasant or wicked.\n");
    examples.load_string("dog A mechanical device for gripping.\n");
    env.services.examples = &examples;
    TextEdit window(env.services);
    window.set_program_title(QStringLiteral("Orvane Quillory 4"));
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.windowState() & Qt::WindowMaximized, 30000);
    // The first show's deferred start puts the caret at the start of the
    // text: over before the user acts.
    QTRY_VERIFY(window.findChild<QTimer *>(QStringLiteral("font_layout_timer"))
                && !window.findChild<QTimer *>(QStringLiteral("font_layout_timer"))->isActive());
    CmTextEdit *editor = window.editor();
    editor->setPlainText(QStringLiteral("line\n").repeated(60) + QStringLiteral("The cat sat on the Dog "));
    auto *descriptions = editor->findChild<DescriptionsWindow *>();
    QVERIFY(descriptions);
    auto *action = window.findChild<QAction *>(QStringLiteral("actionDescriptions"));
    QVERIFY(action);
    QScrollBar *scroll = editor->verticalScrollBar();
    for (const QString &where : openings) {
        editor->hide_descriptions();
        QTRY_VERIFY(!descriptions->isVisible());
        editor->moveCursor(QTextCursor::End);
        editor->ensureCursorVisible();
        QTextCursor caret = editor->textCursor();
        caret.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 3);
        editor->setTextCursor(caret);
        if (where.startsWith(QLatin1String("top"))) {
            // The line at the top of the view.
            scroll->setValue(scroll->value() + editor->cursorRect().top()
                             - editor->viewport()->contentsRect().top());
        }

        action->trigger();
        if (where.endsWith(QLatin1String("twice")))
            action->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(descriptions));
        // Framed as the window manager frames it, and fitted to its
        // descriptions.
        if (openbox_)
            QTRY_VERIFY_WITH_TIMEOUT(descriptions->windowHandle()->frameMargins().top() > 5, 30000);
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(beside_the_line(descriptions, editor, &why),
                                  qPrintable(where + QLatin1String(": ") + why), 30000);
        // And there it stays.
        QTest::qWait(200);
        QVERIFY2(beside_the_line(descriptions, editor, &why),
                 qPrintable(where + QLatin1String(": ") + why));
    }
}

void TestBesideCaretX11::windows_follow_their_line_data()
{
    QTest::addColumn<QString>("which"); // the prediction or the descriptions window
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("maximised");  // before the change
    for (const char *which : {"prediction", "descriptions"}) {
        const QByteArray w(which);
        QTest::newRow(w + ", restored") << which << "restored" << true;
        QTest::newRow(w + ", maximised") << which << "maximised" << false;
        QTest::newRow(w + ", moved") << which << "moved" << false;
        QTest::newRow(w + ", dragged by its title bar") << which << "dragged" << false;
        QTest::newRow(w + ", resized") << which << "resized" << false;
    }
}

// The window beside the caret goes with the caret's line when the main
// window changes: wholly on the screen, off the line, title bar included.
void TestBesideCaretX11::windows_follow_their_line()
{
    QFETCH(QString, which);
    QFETCH(QString, change);
    QFETCH(bool, maximised);
    if (change == QLatin1String("dragged") && !openbox_)
        QSKIP("only a window manager's title bar can be dragged");
    MainWindow main;
    QVERIFY(main.env.ok());
    show_main(&main, maximised);
    if (QTest::currentTestFailed())
        return;
    const bool prediction = which == QLatin1String("prediction");
    QWidget *window = nullptr;
    QTimer *follow = nullptr;
    if (prediction) {
        QTest::keyClicks(main.editor, QStringLiteral("m"));
        QVERIFY(main.typing->prediction_window_shown());
        window = main.typing->window();
        follow = main.typing->findChild<QTimer *>(QStringLiteral("follow_timer"));
    } else {
        // In "Dog".
        QTextCursor caret = main.editor->textCursor();
        caret.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 2);
        main.editor->setTextCursor(caret);
        QCOMPARE(main.editor->show_descriptions_for_cursor_word(), 0);
        window = main.editor->findChild<DescriptionsWindow *>();
        follow = main.editor->findChild<QTimer *>(QStringLiteral("descriptions_follow_timer"));
    }
    QVERIFY(window && follow);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (openbox_)
        QTRY_VERIFY_WITH_TIMEOUT(window->windowHandle()->frameMargins().top() > 5, 30000);
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(beside_the_line(window, main.editor, &why), qPrintable(why), 30000);
    // Settled: only the change below can move it now.
    QTRY_VERIFY(!follow->isActive());

    QWidget &main_window = main.window;
    const QRect before = main_window.frameGeometry();
    if (change == QLatin1String("restored")) {
        main_window.showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!(main_window.windowState() & Qt::WindowMaximized), 30000);
    } else if (change == QLatin1String("maximised")) {
        main_window.showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(main_window.windowState() & Qt::WindowMaximized, 30000);
    } else if (change == QLatin1String("moved")) {
        main_window.move(before.topLeft() + QPoint(200, 150));
    } else if (change == QLatin1String("dragged")) {
        // Pressed on the title bar, moved in steps, released, as a hand does.
        const int title_bar = main_window.geometry().top() - before.top();
        const QPoint grip(before.center().x(), before.top() + title_bar / 2);
        QStringList steps = {QStringLiteral("mousemove"), QString::number(grip.x()),
                             QString::number(grip.y()), QStringLiteral("mousedown"),
                             QStringLiteral("1")};
        for (int i = 1; i <= 10; ++i)
            steps << QStringLiteral("mousemove") << QString::number(grip.x() + 20 * i)
                  << QString::number(grip.y() + 15 * i) << QStringLiteral("sleep")
                  << QStringLiteral("0.05");
        steps << QStringLiteral("mouseup") << QStringLiteral("1");
        QVERIFY(!run_tool(QStringLiteral("xdotool"), steps).isNull());
    } else {
        main_window.resize(main_window.width() - 100, main_window.height() - 120);
    }
    if (change == QLatin1String("moved") || change == QLatin1String("dragged"))
        QTRY_VERIFY_WITH_TIMEOUT(main_window.frameGeometry().topLeft() != before.topLeft(), 30000);
    if (change == QLatin1String("resized"))
        QTRY_VERIFY_WITH_TIMEOUT(main_window.frameGeometry().size() != before.size(), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(beside_the_line(window, main.editor, &why), qPrintable(why), 30000);
    QVERIFY(window->isVisible());
    if (!prediction)
        return;
    // The next key, the line brought into view, leaves it beside the line.
    main.editor->setFocus();
    QTest::keyClicks(main.editor, QStringLiteral("a"));
    QVERIFY(main.typing->prediction_window_shown());
    QTRY_VERIFY2_WITH_TIMEOUT(beside_the_line(window, main.editor, &why), qPrintable(why), 30000);
    QVERIFY(main.editor->toPlainText().endsWith(QStringLiteral("Dog ma")));
}

void TestBesideCaretX11::prediction_back_after_minimise_data()
{
    QTest::addColumn<bool>("by_window_manager"); // else by the program
    QTest::newRow("by the program") << false;
    QTest::newRow("by the window manager") << true;
}

// Minimised and restored, the main window brings the prediction window back
// beside the caret with the same candidates, before any key.
void TestBesideCaretX11::prediction_back_after_minimise()
{
    QFETCH(bool, by_window_manager);
    if (by_window_manager && !openbox_)
        QSKIP("only a window manager minimises a window of its own");
    MainWindow main;
    QVERIFY(main.env.ok());
    show_main(&main, false);
    if (QTest::currentTestFailed())
        return;
    QTest::keyClicks(main.editor, QStringLiteral("c"));
    WpWindow *window = main.typing->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window manager hides the windows of the main window first, then
    // tells the program.
    const QString id = QString::number(main.window.winId());
    if (by_window_manager)
        QVERIFY(!run_tool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), id}).isNull());
    else
        main.window.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(main.window.isMinimized(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible() || !window->windowHandle()->isExposed(), 30000);
    // Off the screen, as the learner sees it, before it comes back: the
    // program's state changes at once, a busy window manager carries out the
    // minimise later, and one carried out after the restore leaves the
    // window minimised.
    if (openbox_)
        QTRY_VERIFY_WITH_TIMEOUT(!main.window.windowHandle()->isExposed(), 30000);
    if (by_window_manager)
        QVERIFY(!run_tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), id}).isNull());
    else
        main.window.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!main.window.isMinimized(), 30000);
    QVERIFY(QTest::qWaitForWindowExposed(&main.window, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && main.typing->prediction_window_shown(), 30000);
    QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(beside_the_line(window, main.editor, &why), qPrintable(why), 30000);
    QVERIFY(main.typing->prediction_current());
    // The keyboard came back with the window, nothing activated by the
    // test: F1 through the X server reaches the text. The program hears of
    // the keyboard after the X server moved it.
    QVERIFY2(x11_input::keyboard_with(&main.window), "the restored window does not get the keyboard back");
    QVERIFY2(x11_input::x_focus_on(&main.window), "the X server gives the keys to another window");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(main.editor));
    QVERIFY(x11_input::press_keys({QStringLiteral("F1")}));
    QTRY_VERIFY2(main.editor->toPlainText().trimmed().endsWith(QStringLiteral("Dog cat")),
                 qPrintable(main.editor->toPlainText().right(20)));
}

// A window placed twice before the window manager framed it (the caret's
// line moved on meanwhile) ends where the second placement put it, with the
// frame it really got.
void TestBesideCaretX11::placed_again_before_framed()
{
    MainWindow main;
    QVERIFY(main.env.ok());
    show_main(&main, false);
    if (QTest::currentTestFailed())
        return;
    QWidget window(&main.window, Qt::Tool);
    window.resize(200, 120);
    const QRect available = main.window.screen()->availableGeometry();
    const QPoint first = available.topLeft() + QPoint(40, 40);
    const QPoint second = available.topLeft() + QPoint(400, 300);
    // No window to take the frame from: what the window manager adds is
    // known only once it framed the window, which is then placed again.
    place_window(&window, first, available, nullptr);
    window.show();
    place_window(&window, second, available, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (openbox_)
        QTRY_VERIFY_WITH_TIMEOUT(window.windowHandle()->frameMargins().top() > 5, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().topLeft(), second, 30000);
}

// A tool window: it can be closed, not maximised nor minimised (the Motif
// hints every window manager reads, and what openbox then allows).
void TestBesideCaretX11::prediction_window_buttons()
{
    MainWindow main;
    QVERIFY(main.env.ok());
    show_main(&main, false);
    if (QTest::currentTestFailed())
        return;
    QTest::keyClicks(main.editor, QStringLiteral("m"));
    WpWindow *window = main.typing->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString id = QString::number(window->winId());
    const QString motif = run_tool(QStringLiteral("xprop"),
                                   {QStringLiteral("-id"), id, QStringLiteral("_MOTIF_WM_HINTS")});
    // flags, functions, decorations, ...
    const QStringList fields = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    QVERIFY2(fields.size() >= 3, qPrintable(motif));
    bool ok = false;
    const uint flags = fields.at(0).trimmed().toUInt(&ok, 0);
    QVERIFY(ok);
    const uint functions = fields.at(1).trimmed().toUInt(&ok, 0);
    QVERIFY(ok);
    const uint decorations = fields.at(2).trimmed().toUInt(&ok, 0);
    QVERIFY(ok);
    enum : uint { kFunctions = 1, kDecorations = 2 };
    enum : uint { kFuncAll = 1, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32 };
    enum : uint { kDecorAll = 1, kDecorTitle = 8, kDecorMinimize = 32, kDecorMaximize = 64 };
    QVERIFY2((flags & kFunctions) && !(functions & (kFuncAll | kFuncMinimize | kFuncMaximize))
                 && (functions & kFuncClose),
             qPrintable(motif));
    QVERIFY2((flags & kDecorations) && !(decorations & (kDecorAll | kDecorMinimize | kDecorMaximize))
                 && (decorations & kDecorTitle),
             qPrintable(motif));
    if (openbox_) {
        const QString allowed = allowed_actions(window);
        QVERIFY2(allowed.contains(QLatin1String("_NET_WM_ACTION_CLOSE")), qPrintable(allowed));
        QVERIFY2(!allowed.contains(QLatin1String("MAXIMIZE")), qPrintable(allowed));
        QVERIFY2(!allowed.contains(QLatin1String("MINIMIZE")), qPrintable(allowed));
        // Wide enough for the whole title between the window's icon and its
        // close button.
        QVERIFY(window->frameGeometry().width() >= window->title_width());
    }
}

// The progress dialogs (here the one of the prediction data) have a title
// bar without buttons to minimise or maximise them.
void TestBesideCaretX11::progress_dialog_buttons()
{
    MainWindow main;
    QVERIFY(main.env.ok());
    show_main(&main, false);
    if (QTest::currentTestFailed())
        return;
    char stop = 0;
    PredictionSwitch prediction(main.env.services, &stop, &main.window);
    QProgressDialog *dialog = prediction.progress_dialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QString id = QString::number(dialog->winId());
    const QString type = run_tool(QStringLiteral("xprop"),
                                  {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")});
    QVERIFY2(type.contains(QLatin1String("= _NET_WM_WINDOW_TYPE_TOOLBAR")), qPrintable(type));
    if (openbox_) {
        const QString allowed = allowed_actions(dialog);
        QVERIFY2(!allowed.contains(QLatin1String("MAXIMIZE")), qPrintable(allowed));
        QVERIFY2(!allowed.contains(QLatin1String("MINIMIZE")), qPrintable(allowed));
    }
    dialog->hide();
}

QTEST_MAIN(TestBesideCaretX11)
#include "test_beside_caret_x11.moc"
