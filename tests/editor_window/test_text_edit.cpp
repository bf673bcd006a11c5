/*
 * Tests the editor's main window, built on the services from TestServices, through a Fixture that
 * owns both and can look up the window's actions, tool bars and timers by object name. Each test
 * builds a fresh Fixture, sometimes with settings, a screen size or an orientation, then drives
 * the window through its actions, public slots and editor widget. Results are read from the
 * editor, from child objects found by name, from what the prompter recorded (messages, captions,
 * folders, filters) and from files written in the environment's folder. The prompter gets its
 * answers (buttons, paths, filters, colours) before the call that consults it. Data-driven tests
 * pair each function with a _data function whose rows QFETCH and QTEST read, and a few tests call
 * place_window directly on plain widgets.
 */
#include "Files.h"
#include "OPreferences.h"
#include "ScreenPlacement.h"
#include "TestServices.h"
#include "TextEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Object names of the round tool buttons. The blocking test clicks each one, and the new-document
// test checks each one's accessible name, so each name must match a QToolButton child of the
// window.
const char *const kRoundButtons[] = {"correction_button", "approve_button", "voice_button",
                                     "word_prediction_button", "editing_mode_button"};

// The main window built on fakes.
struct Fixture
{
    // Members are built in declaration order, so env and its services exist before TextEdit is
    // constructed with them. They are destroyed in reverse order, so the window goes before the
    // services it was given.
    explicit Fixture(const TestServices::Options &options = {})
        : env(options), window(std::make_unique<TextEdit>(env.services))
    {
    }
    QTextEdit *editor() const { return window->editor(); }
    // findChild searches all descendants by object name and returns null when nothing matches.
    // Tests use that null to show an object was never made, such as a timer before the first show
    // or a format control on a small screen.
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    QToolBar *bar(const char *name) const { return window->findChild<QToolBar *>(QLatin1String(name)); }
    QTimer *timer(const char *name) const { return window->findChild<QTimer *>(QLatin1String(name)); }
    FakePrompter &prompter() { return env.prompter; }
    // Inserts at the caret without key events, so shortcuts play no part. The insertion still
    // marks the document modified and can be undone, which the edit-action and title tests rely
    // on.
    void type(const QString &text) { editor()->insertPlainText(text); }

    // Must stay declared before window; see the constructor.
    TestServices env;
    std::unique_ptr<TextEdit> window;
};

// Settings that mark every initial-configuration step as done, so the first show starts no
// initial-configuration timer; prediction chooses the word-prediction flag. For example,
// configured(true) is the "configured with prediction" row of first_show_timers, the only row that
// starts prediction_start_timer.
TestServices::Options configured(bool prediction)
{
    TestServices::Options options;
    options.settings = {{"InitialConfig/englishDictConfigured", "yes"},
                        {"InitialConfig/voiceConfigured", "yes"},
                        {"InitialConfig/credentailsConfigured", "yes"},
                        {"WordPrediction/Configured", prediction ? "yes" : "no"}};
    return options;
}

} // namespace

// The main window on fakes: construction, first show, close, documents and
// the format controls.
class TestTextEdit : public QObject
{
    Q_OBJECT
private slots:
    void every_action_runs_without_blocking();
    void starts_as_a_new_document();
    void edit_actions_follow_the_document();
    // Each slot ending in _data supplies the rows QtTest runs the slot of the same name with, once
    // per row.
    void undo_and_redo_keys_data();
    void undo_and_redo_keys();
    void title_shows_the_modified_mark_data();
    void title_shows_the_modified_mark();

    void first_show_timers_data();
    void first_show_timers();
    void first_frame_is_told_once();
    void late_layout_keeps_the_caret_data();
    void late_layout_keeps_the_caret();
    void tool_bar_layout_data();
    void tool_bar_layout();
    void menu_mnemonics_data();
    void menu_mnemonics();
    void placed_with_the_owners_frame_data();
    void placed_with_the_owners_frame();
    void placed_again_once_on_the_screen_data();
    void placed_again_once_on_the_screen();
    void preferences_wholly_on_screen_data();
    void preferences_wholly_on_screen();

    void close_data();
    void close();

    void maybe_save_answers_data();
    void maybe_save_answers();
    void open_asks_to_save_first();
    void save_format_follows_the_name();
    void save_as_adds_the_filter_suffix();
    void added_suffix_asks_before_replacing_data();
    void added_suffix_asks_before_replacing();
    void failed_save_is_reported_and_keeps_the_document();
    void failed_save_as_keeps_the_document_data();
    void failed_save_as_keeps_the_document();
    void file_dialogs_start_in_the_document_folder();
    void unreadable_open_is_reported();
    void export_writes_the_target();
    void failed_output_names_file_and_reason_data();
    void failed_output_names_file_and_reason();

    void controls_follow_the_cursor();
    void format_actions_format_the_last_letter_data();
    void format_actions_format_the_last_letter();
    void starting_font_comes_from_the_settings();
    void colour_dialog();
};

// Triggers every named action on a shown window holding selected text, then clicks each round
// button, and ends with Quit. Quit waits until last because triggering it hides the window, as the
// final check shows.
void TestTextEdit::every_action_runs_without_blocking()
{
    Fixture f;
    QVERIFY(f.env.ok());
    f.window->show();
    f.type(QStringLiteral("Some text to work on."));
    f.editor()->selectAll();
    const QList<QAction *> actions = f.window->findChildren<QAction *>();
    int triggered = 0;
    for (QAction *action : actions) {
        if (action->objectName().isEmpty() || action->objectName() == QLatin1String("actionQuit"))
            continue;
        action->trigger();
        ++triggered;
    }
    // A floor rather than an exact count: adding actions keeps the test passing, while a loop that
    // reaches only a few named actions fails it.
    QVERIFY(triggered >= 30);
    for (const char *name : kRoundButtons) {
        auto *button = f.window->findChild<QToolButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        button->click();
    }
    // Lets timers and queued work started by the actions and buttons run before the window is
    // closed.
    QTest::qWait(20);
    // The document was typed into, so Quit asks whether to save; Discard lets it close without
    // writing anything.
    f.prompter().buttons = {QMessageBox::Discard};
    f.action("actionQuit")->trigger();
    QVERIFY(!f.window->isVisible());
}

void TestTextEdit::starts_as_a_new_document()
{
    Fixture f;
    QCOMPARE(f.window->objectName(), QStringLiteral("theMainWindow"));
    // windowTitle() returns the "[*]" placeholder as given; Qt puts the modified mark in its place
    // only in the title the window system shows, which title_shows_the_modified_mark checks.
    QCOMPARE(f.window->windowTitle(), QStringLiteral("untitled.txt[*] - Plain Text"));
    QVERIFY(f.window->current_file_name().isEmpty());
    QVERIFY(f.window->is_editing_mode());
    QCOMPARE(f.editor()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(f.editor()->font().pointSize(), 12);
    QCOMPARE(f.env.prefs->get_word_highlighting_color(), QStringLiteral("#FFFF00"));
    // Every action and control has a name and something a screen reader says.
    const QList<QAction *> actions = f.window->findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->objectName().isEmpty())
            continue;
        // Either visible text or a tool tip is enough for an action to pass.
        QVERIFY2(!action->text().isEmpty() || !action->toolTip().isEmpty(), qPrintable(action->objectName()));
    }
    // findChild's result is used directly here; every_action_runs_without_blocking is the test
    // that checks each of these buttons exists.
    for (const char *name : kRoundButtons)
        QVERIFY2(!f.window->findChild<QToolButton *>(QLatin1String(name))->accessibleName().isEmpty(), name);
}

// Checks that Save, Undo, Redo, Cut, Copy and Paste turn on and off with the document, the
// selection and the clipboard.
void TestTextEdit::edit_actions_follow_the_document()
{
    Fixture f;
    for (const char *name : {"actionSave", "actionUndo", "actionRedo", "actionCut", "actionCopy"})
        QVERIFY2(!f.action(name)->isEnabled(), name);
    f.type(QStringLiteral("text"));
    QVERIFY(f.action("actionSave")->isEnabled());
    QVERIFY(f.action("actionUndo")->isEnabled());
    QVERIFY(f.window->isWindowModified());
    f.editor()->selectAll();
    QVERIFY(f.action("actionCut")->isEnabled());
    QVERIFY(f.action("actionCopy")->isEnabled());
    f.editor()->moveCursor(QTextCursor::End);
    // Moving to End collapses the selection, so Copy has nothing to copy.
    QVERIFY(!f.action("actionCopy")->isEnabled());
    f.action("actionUndo")->trigger();
    QVERIFY(f.action("actionRedo")->isEnabled());
    // Paste follows whether the clipboard holds text, whoever put it there.
    QApplication::clipboard()->setText(QStringLiteral("copied"));
    QVERIFY(f.action("actionPaste")->isEnabled());
    // The clipboard takes ownership of the new QMimeData. Empty data holds no text, so Paste turns
    // off.
    QApplication::clipboard()->setMimeData(new QMimeData);
    QVERIFY(!f.action("actionPaste")->isEnabled());
}

void TestTextEdit::undo_and_redo_keys_data()
{
    // Each row is one key sequence that must redo, for example Ctrl+Y.
    QTest::addColumn<QKeySequence>("redo");
    QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y);
}

// Ctrl+Z undoes typing in the text; either Redo key makes it again.
void TestTextEdit::undo_and_redo_keys()
{
    QFETCH(QKeySequence, redo);
    Fixture f(configured(false));
    QVERIFY(f.env.ok());
    // Whatever the platform's own Redo keys are (some offer Ctrl+Y, X11
    // without a desktop does not).
    QVERIFY(f.action("actionRedo")->shortcuts().contains(redo));
    f.window->show();
    f.window->activateWindow();
    // Key events reach the editor only once the window is active, so the test waits for activation
    // before typing.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.editor()->setFocus();
    QTest::keyClicks(f.editor(), QStringLiteral("word"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("word"));
    // The platform's standard Undo sequence, which removes the whole typed word in one step here.
    QTest::keySequence(f.editor(), QKeySequence::Undo);
    QCOMPARE(f.editor()->toPlainText(), QString());
    QTest::keySequence(f.editor(), redo);
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("word"));
    // A key that has nothing to redo changes nothing.
    QTest::keySequence(f.editor(), redo);
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("word"));
}

void TestTextEdit::title_shows_the_modified_mark_data()
{
    // A value starting with "action" names an action to trigger first; any other value is passed
    // to set_program_title.
    QTest::addColumn<QString>("title");  // the window's first title, or an action
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("modified");
    // With a program title the mark is appended straight after the title. After New it sits after
    // the file name, where the "[*]" placeholder was: "untitled.txt* - Plain Text".
    QTest::newRow("program title") << "Orvane Quillory 4" << "Orvane Quillory 4"
                                   << "Orvane Quillory 4*";
    QTest::newRow("after New") << "actionNew" << "untitled.txt - Plain Text"
                               << "untitled.txt* - Plain Text";
}

// The title the window system shows carries the modified mark while the
// document has changes, whichever title the window has.
void TestTextEdit::title_shows_the_modified_mark()
{
    QFETCH(QString, title);
    Fixture f(configured(false));
    QVERIFY(f.env.ok());
    // Only the "action" prefix tells the two kinds of row apart.
    if (title.startsWith(QLatin1String("action")))
        f.action(qPrintable(title))->trigger();
    else
        f.window->set_program_title(title);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // windowHandle()->title() is the platform window's title, in which Qt has already replaced
    // "[*]" with "*" or with nothing.
    QTEST(f.window->windowHandle()->title(), "shown");
    f.type(QStringLiteral("text"));
    QTEST(f.window->windowHandle()->title(), "modified");
    // Undoing the only edit takes the document back to unmodified, and the mark must go again.
    f.action("actionUndo")->trigger();
    QVERIFY(!f.editor()->document()->isModified());
    QTEST(f.window->windowHandle()->title(), "shown");
}

void TestTextEdit::first_show_timers_data()
{
    // Columns: whether all initial configuration is done, whether word prediction is configured,
    // and whether each start-up timer must exist after the first show.
    QTest::addColumn<bool>("all_configured");
    QTest::addColumn<bool>("prediction");
    QTest::addColumn<bool>("initial_timer");
    QTest::addColumn<bool>("prediction_timer");
    // The initial-configuration timer appears only while configuration is unfinished. The
    // prediction timer appears only when configuration is finished and prediction is configured,
    // as in the last row.
    QTest::newRow("first run") << false << false << true << false;
    QTest::newRow("first run, prediction configured") << false << true << true << false;
    QTest::newRow("configured") << true << false << false << false;
    QTest::newRow("configured with prediction") << true << true << false << true;
}

void TestTextEdit::first_show_timers()
{
    QFETCH(bool, all_configured);
    QFETCH(bool, prediction);
    TestServices::Options options = all_configured ? configured(prediction) : TestServices::Options();
    // Unconfigured rows carry only the prediction flag, so none of the InitialConfig keys are
    // present.
    if (!all_configured)
        options.settings = {{"WordPrediction/Configured", prediction ? "yes" : "no"}};
    Fixture f(options);
    // The layout timer is created by the first show, not by the constructor.
    QVERIFY(!f.timer("font_layout_timer"));
    f.window->show();
    QCOMPARE(f.window->size(), QSize(780, 340));
    QTEST(f.timer("initial_config_timer") != nullptr, "initial_timer");
    QTEST(f.timer("prediction_start_timer") != nullptr, "prediction_timer");
    QVERIFY(f.timer("font_layout_timer"));
    QVERIFY(f.timer("font_layout_timer")->isActive());
    // Intervals in milliseconds: 50 for the font layout and, below, 400 for starting prediction.
    QCOMPARE(f.timer("font_layout_timer")->interval(), 50);
    if (QTimer *timer = f.timer("prediction_start_timer"))
        QCOMPARE(timer->interval(), 400);

    // A second show (after minimising) starts nothing.
    const int timers = f.window->findChildren<QTimer *>().size();
    f.window->hide();
    f.window->show();
    QCOMPARE(f.window->findChildren<QTimer *>().size(), timers);
    // QTRY_VERIFY polls for up to its default timeout until the layout timer has stopped.
    QTRY_VERIFY(!f.timer("font_layout_timer")->isActive());
}

void TestTextEdit::late_layout_keeps_the_caret_data()
{
    // Positions in the text "Big text", paragraph break, "small": 0 to 7 are "Big text", 8 is the
    // break, and 9 to 13 are "small". So 12 lies inside the 8 pt word, and anchor 3 with position
    // 0 selects "Big" backwards.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    // The size expected in the size combo once the layout has run; 20 for the big word, 8 for the
    // small one.
    QTest::addColumn<QString>("size"); // the size the controls show then
    QTest::newRow("caret at the start") << 0 << 0 << "20";
    QTest::newRow("caret put in the small word") << 12 << 12 << "8";
    QTest::newRow("big word selected") << 3 << 0 << "20";
}

// The first layout of the format controls comes 50 ms after the first show,
// or later on a busy machine: whatever the learner did with the caret by
// then stays, and the controls show the format there.
void TestTextEdit::late_layout_keeps_the_caret()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    Fixture f(configured(false));
    auto *sizes = f.window->findChild<QComboBox *>(QStringLiteral("comboSize"));
    QVERIFY(sizes);
    f.editor()->setHtml(QStringLiteral("<p><span style=\"font-size:20pt\">Big</span> text</p>"
                                       "<p><span style=\"font-size:8pt\">small</span></p>"));
    f.window->show();
    // The layout has not run yet at this point, so the caret moves below happen before it, as a
    // learner's would.
    QTimer *layout = f.timer("font_layout_timer");
    QVERIFY(layout && layout->isActive());
    QTextCursor caret = f.editor()->textCursor();
    caret.setPosition(anchor);
    caret.setPosition(position, QTextCursor::KeepAnchor);
    f.editor()->setTextCursor(caret);
    // Sets the size combo to its last entry before the layout runs. The final check then shows
    // that the layout read the size at the caret rather than keeping this value.
    sizes->setCurrentIndex(sizes->count() - 1);
    // Records from here on, so any cursor move the layout makes is counted.
    QSignalSpy moves(f.editor(), &QTextEdit::cursorPositionChanged);
    QTRY_VERIFY(!layout->isActive());
    // The layout must neither move the caret nor change the selection; the next two lines check
    // both ends.
    QCOMPARE(moves.count(), 0);
    QCOMPARE(f.editor()->textCursor().anchor(), anchor);
    QCOMPARE(f.editor()->textCursor().position(), position);
    QTEST(sizes->currentText(), "size");
}

void TestTextEdit::first_frame_is_told_once()
{
    Fixture f;
    // Recording starts before the first show, so a signal sent too early would show up in the
    // count.
    QSignalSpy first_frame(f.window.get(), &TextEdit::firstFrameShown);
    // With the window never shown, pending events must not send the signal.
    QCoreApplication::processEvents();
    QCOMPARE(first_frame.count(), 0);
    f.window->show();
    // Waits up to 10 s for the first frame after the first show.
    QVERIFY(first_frame.wait(10000));
    // Later frames and shows tell nothing more.
    f.window->repaint();
    f.window->hide();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCoreApplication::processEvents();
    QCOMPARE(first_frame.count(), 1);
}

void TestTextEdit::tool_bar_layout_data()
{
    // Columns: the reported screen diagonal, portrait orientation, and the left-only tool bar
    // setting.
    QTest::addColumn<double>("diagonal");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<bool>("left_only");
    QTest::newRow("desktop") << 24.0 << false << false;
    QTest::newRow("portrait") << 24.0 << true << false;
    QTest::newRow("left only") << 24.0 << false << true;
    QTest::newRow("small") << 5.0 << false << false;
    // Portrait on a small screen; it shows that the small layout ignores orientation when deciding
    // whether tbFormat is hidden.
    QTest::newRow("small, left only") << 5.0 << true << true;
}

void TestTextEdit::tool_bar_layout()
{
    QFETCH(double, diagonal);
    QFETCH(bool, portrait);
    QFETCH(bool, left_only);
    TestServices::Options options;
    options.screen_diagonal = diagonal;
    options.portrait = portrait;
    options.settings = {{"Layout/LeftOnlyToolbar", left_only ? "yes" : "no"}};
    Fixture f(options);
    // The test's threshold: 5.0 counts as small and 24.0 does not.
    const bool small = diagonal < 6.2;
    // On a small screen the menu bar stays empty, and the align action, the format-action bar and
    // the size combo are never created; tbFormat also moves from the top to the left.
    QCOMPARE(f.window->menuBar()->actions().isEmpty(), small);
    QCOMPARE(f.action("actionAlignLeft") == nullptr, small);
    QCOMPARE(f.bar("tbFormatActions") == nullptr, small);
    QCOMPARE(f.window->findChild<QComboBox *>("comboSize") == nullptr, small);
    QCOMPARE(f.window->toolBarArea(f.bar("tbFormat")), small ? Qt::LeftToolBarArea : Qt::TopToolBarArea);
    // tbFormat is hidden only in portrait on a screen that is not small.
    QCOMPARE(f.bar("tbFormat")->isHidden(), portrait && !small);
    // The left-only setting moves both right-hand bars to the left; the left bar stays there
    // either way.
    const Qt::ToolBarArea right = left_only ? Qt::LeftToolBarArea : Qt::RightToolBarArea;
    QCOMPARE(f.window->toolBarArea(f.bar("right_toolbar")), right);
    QCOMPARE(f.window->toolBarArea(f.bar("right2_toolbar")), right);
    QCOMPARE(f.window->toolBarArea(f.bar("left_toolbar")), Qt::LeftToolBarArea);
    // Both bars start hidden in every row.
    QVERIFY(f.bar("tbReadingActions")->isHidden());
    QVERIFY(f.bar("tbEditingMode")->isHidden());
    // Bold and Italic keep their shortcuts everywhere.
    QCOMPARE(f.action("actionBold")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
}

void TestTextEdit::menu_mnemonics_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("key");
    QTest::newRow("File") << "File" << int(Qt::Key_F);
    QTest::newRow("Edit") << "Edit" << int(Qt::Key_E);
    // Format takes O because F already belongs to File.
    QTest::newRow("Format") << "Format" << int(Qt::Key_O);
    QTest::newRow("Account") << "Account" << int(Qt::Key_A);
    QTest::newRow("Help") << "Help" << int(Qt::Key_H);
}

// Each menu of the menu bar opens with Alt and a letter of its own (without
// one, Alt and the letter types the letter into the text).
void TestTextEdit::menu_mnemonics()
{
    QFETCH(QString, title);
    QFETCH(int, key);
    Fixture f;
    QKeySequence mnemonic;
    QList<QKeySequence> others;
    // Matches each menu by its text with the '&' removed, and collects every other menu's
    // mnemonic. If no menu matches, mnemonic stays empty and the comparison below fails.
    for (const QAction *menu : f.window->menuBar()->actions()) {
        if (QString(menu->text()).remove(QLatin1Char('&')) == title)
            mnemonic = QKeySequence::mnemonic(menu->text());
        else
            others.append(QKeySequence::mnemonic(menu->text()));
    }
    QCOMPARE(mnemonic, QKeySequence(Qt::ALT | key));
    // No other menu may use the same letter.
    QVERIFY(!others.contains(mnemonic));
}

void TestTextEdit::placed_with_the_owners_frame_data()
{
    // The test's area is (100,50) with size 600×400, so its last pixel is (699,449).
    QTest::addColumn<QPoint>("wanted");   // the frame's top-left
    QTest::addColumn<QSize>("size");      // the client's
    // A wanted point of (0,0) is pushed into the area's top-left corner at (100,50). A window
    // larger than the area also goes to that corner.
    QTest::addColumn<QPoint>("expected"); // the frame's top-left; (-1,-1): the far corner
    const QSize small(200, 100);
    QTest::newRow("inside") << QPoint(110, 60) << small << QPoint(110, 60);
    QTest::newRow("past the top-left") << QPoint(0, 0) << small << QPoint(100, 50);
    QTest::newRow("past the bottom-right") << QPoint(650, 420) << small << QPoint(-1, -1);
    QTest::newRow("larger than the area") << QPoint(110, 60) << QSize(700, 500) << QPoint(100, 50);
}

// A window not shown yet has no frame of its own: its owner's stands in.
void TestTextEdit::placed_with_the_owners_frame()
{
    QFETCH(QPoint, wanted);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    // Fixed numbers rather than a real screen, so the rows can state exact points.
    const QRect available(100, 50, 600, 400);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The owner is shown first so the window manager has framed it. The check that follows needs a
    // framing window manager; without one the margins are null and the test fails there.
    const QMargins frame = owner.windowHandle()->frameMargins();
    QVERIFY(!frame.isNull());
    QWidget window;
    window.resize(size);
    place_window(&window, wanted, available, &owner);
    // The unshown window's frame size is its client size grown by the owner's margins, the same
    // frame place_window has to assume.
    const QSize placed_frame = window.size().grownBy(frame);
    if (expected == QPoint(-1, -1))
        expected = available.bottomRight() + QPoint(1, 1)
                   - QPoint(placed_frame.width(), placed_frame.height());
    // geometry() is the client rectangle, which is the expected frame rectangle minus the margins.
    QCOMPARE(window.geometry(), QRect(expected, placed_frame).marginsRemoved(frame));
}

void TestTextEdit::placed_again_once_on_the_screen_data()
{
    // What happens to the window, in one pass of the event loop unless
    // "wait" (until it is on the screen): "show", "hide", "place" at the
    // wanted place, "stray" (the window manager puts it elsewhere as it
    // frames it).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("corrected");  // back at the wanted place once on the screen
    QTest::newRow("placed before its first show") << "place show stray" << true;
    QTest::newRow("shown, not yet on the screen") << "show place stray" << true;
    QTest::newRow("hidden, placed and shown again") << "show place hide place show stray" << true;
    QTest::newRow("on the screen when placed") << "show wait place stray" << false;
    // Hidden before reaching the screen, then moved and shown again: the stray position stands.
    QTest::newRow("hidden again before it was on the screen") << "show place hide stray show" << false;
}

// A window placed before it is on the screen is placed again once it is,
// with the frame it got; one placed while on the screen is left alone.
void TestTextEdit::placed_again_once_on_the_screen()
{
    QFETCH(QString, steps);
    QFETCH(bool, corrected);
    // Uses the real primary screen; the wanted point is 120,90 inside the available area, and the
    // stray point 150,100 past that.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint wanted = available.topLeft() + QPoint(120, 90);
    const QPoint stray = wanted + QPoint(150, 100);
    QWidget window;
    window.resize(200, 100);
    // Steps are split on single spaces, and any word other than show, hide, place or wait counts
    // as "stray".
    for (const QString &step : steps.split(' ')) {
        if (step == QLatin1String("show"))
            window.show();
        else if (step == QLatin1String("hide"))
            window.hide();
        else if (step == QLatin1String("place"))
            place_window(&window, wanted, available, nullptr);
        else if (step == QLatin1String("wait"))
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        else
            window.move(stray);
    }
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives the placement made after exposure a moment to land before the position is read.
    QTest::qWait(20);
    // frameGeometry includes the window manager's frame, so the top-left is compared with frames
    // included.
    QCOMPARE(window.frameGeometry().topLeft(), corrected ? wanted : stray);
}

void TestTextEdit::preferences_wholly_on_screen_data()
{
    QTest::addColumn<QString>("main_window");  // maximised, top-left, bottom-right
    // Negative values make the preferences window smaller than the area: (-100,-100) gives 100
    // pixels less each way, while (50,80) makes it larger.
    QTest::addColumn<QSize>("larger_by");       // the preference window than the area
    QTest::addColumn<bool>("by_tab");           // opened on a page (Learning)
    const QSize smaller(-100, -100);
    QTest::newRow("maximised") << "maximised" << smaller << false;
    QTest::newRow("partly off the bottom right") << "bottom-right" << smaller << false;
    QTest::newRow("a page, partly off") << "bottom-right" << smaller << true;
    QTest::newRow("larger than the area") << "top-left" << QSize(50, 80) << false;
}

void TestTextEdit::preferences_wholly_on_screen()
{
    QFETCH(QString, main_window);
    QFETCH(QSize, larger_by);
    QFETCH(bool, by_tab);
    Fixture f(configured(false));
    // A tab widget with six empty pages is passed to the window as its preferences window.
    QTabWidget tabs;
    for (int i = 0; i < 6; ++i)
        tabs.addTab(new QWidget, QString::number(i));
    f.window->set_preferences_tabs(&tabs);
    const QRect available = f.window->screen()->availableGeometry();
    // For example, an available area of 1920×1040 with (-100,-100) gives a 1820×940 window.
    tabs.resize(available.size() + larger_by);

    f.window->resize(available.size() / 2);
    if (main_window == QLatin1String("maximised")) {
        f.window->showMaximized();
        QTRY_VERIFY(f.window->windowState() & Qt::WindowMaximized);
    } else {
        // "bottom-right" puts the window's top-left 100 pixels short of the area's far corner, so
        // most of the half-screen window lies off the screen.
        f.window->move(main_window == QLatin1String("top-left")
                           ? available.topLeft()
                           : available.bottomRight() - QPoint(100, 100));
        f.window->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // on_learning opens the preferences on a page; on_preferences opens them plainly.
    if (by_tab)
        f.window->on_learning();
    else
        f.window->on_preferences();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    const QRect placed = tabs.frameGeometry();
    // The whole frame must fit inside the area. In the larger row this can hold only if the window
    // ends up smaller than the size it was given.
    QVERIFY2(available.contains(placed),
             qPrintable(QStringLiteral("preferences at (%1,%2 %3x%4)")
                            .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
}

void TestTextEdit::close_data()
{
    // modified: text typed before closing. force and restored go to the window's setters. answer:
    // the button the prompter returns.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<int>("answer");
    // closes: the result of close() and of is_closing(). stored: whether geometry and state reach
    // the preferences. questions: how many messages were asked.
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("questions");
    const int cancel = QMessageBox::Cancel, discard = QMessageBox::Discard;
    QTest::newRow("unmodified") << false << false << false << cancel << true << true << 0;
    QTest::newRow("modified, cancel") << true << false << false << cancel << false << false << 1;
    QTest::newRow("modified, don't save") << true << false << false << discard << true << true << 1;
    QTest::newRow("modified, forced") << true << true << false << cancel << true << true << 0;
    // A close after the default layout was restored stores neither geometry nor state, even though
    // it closes.
    QTest::newRow("default layout restored") << true << false << true << discard << true << false << 1;
    QTest::newRow("forced, default layout restored") << false << true << true << cancel << true << false << 0;
}

void TestTextEdit::close()
{
    QFETCH(bool, modified);
    QFETCH(bool, force);
    QFETCH(bool, restored);
    QFETCH(int, answer);
    Fixture f;
    f.window->show();
    if (modified)
        f.type(QStringLiteral("unsaved"));
    f.window->set_force_close(force);
    f.window->set_default_layout_restored(restored);
    f.prompter().buttons = {QMessageBox::StandardButton(answer)};
    // QWidget::close returns whether the window really closed.
    const bool closed = f.window->close();
    QTEST(closed, "closes");
    QTEST(f.window->is_closing(), "closes");
    QTEST(f.prompter().messages.size(), "questions");
    QTEST(!f.env.prefs->get_main_window_geometry().isEmpty(), "stored");
    QTEST(!f.env.prefs->get_main_window_state().isEmpty(), "stored");
}

void TestTextEdit::maybe_save_answers_data()
{
    // NoButton in the last row is what an Escape answer returns.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("written");
    QTest::newRow("save, named") << int(QMessageBox::Save) << true << true << true;
    // Save on an untitled document goes to Save As, where the prompter offers no path, so the save
    // is cancelled and nothing is written.
    QTest::newRow("save, untitled, save as cancelled") << int(QMessageBox::Save) << false << false << false;
    QTest::newRow("don't save") << int(QMessageBox::Discard) << true << true << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << true << false << false;
    QTest::newRow("escape") << int(QMessageBox::NoButton) << true << false << false;
}

void TestTextEdit::maybe_save_answers()
{
    QFETCH(int, answer);
    QFETCH(bool, named);
    Fixture f;
    // A path in the environment's folder; it exists afterwards only if the save wrote it.
    const QString path = f.env.file(QStringLiteral("named.txt"));
    if (named)
        f.window->set_current_file_name(path);
    f.type(QStringLiteral("changed"));
    f.prompter().buttons = {QMessageBox::StandardButton(answer)};
    QTEST(f.window->maybe_save(), "result");
    // Every row asks the same question once, whatever the answer.
    QCOMPARE(f.prompter().messages.first().text,
             QStringLiteral("The document has been modified.\nDo you want to save your changes?"));
    QCOMPARE(f.prompter().messages.first().button_texts.value(QMessageBox::Discard), QStringLiteral("Don't Save"));
    QTEST(QFile::exists(path), "written");
    // Only the untitled row reaches a file dialog, which the prompter records as one caption.
    QCOMPARE(f.prompter().captions.size(), named ? 0 : 1);
}

// Checks that opening a file first asks about unsaved work, and that Cancel stops the open before
// any file dialog is shown.
void TestTextEdit::open_asks_to_save_first()
{
    Fixture f;
    const QString other = f.env.file(QStringLiteral("other.txt"));
    QVERIFY(write_all(other, "other text"));
    f.type(QStringLiteral("unsaved work"));
    f.prompter().buttons = {QMessageBox::Cancel};
    f.prompter().paths = QStringList{other};
    f.window->fileOpen();
    // One question and no caption: the open stopped before its file dialog.
    QCOMPARE(f.prompter().messages.size(), 1);
    QVERIFY(f.prompter().captions.isEmpty());
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("unsaved work"));

    // With Discard the open goes ahead, using the path set earlier.
    f.prompter().buttons = {QMessageBox::Discard};
    f.window->fileOpen();
    QCOMPARE(f.prompter().captions, QStringList{QStringLiteral("Open File...")});
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("other text"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("other.txt[*] - Plain Text"));
    // A freshly loaded file starts unmodified.
    QVERIFY(!f.editor()->document()->isModified());
}

void TestTextEdit::save_format_follows_the_name()
{
    Fixture f;
    // The third name ends in .bak, so its suffix says nothing about HTML or text.
    const QString html = f.env.file(QStringLiteral("notes.html"));
    const QString text = f.env.file(QStringLiteral("plain.txt"));
    const QString other = f.env.file(QStringLiteral("notes.htm.bak"));
    QVERIFY(write_all(html, "<html><body><p>rich <b>text</b></p></body></html>"));
    QVERIFY(write_all(text, "plain"));
    QVERIFY(write_all(other, "<html><body><p>backup</p></body></html>"));

    // The title names the form a save writes.
    QVERIFY(f.window->load_file(html));
    // The title names the format a save will write: Rich Text for the .html file.
    QCOMPARE(f.window->windowTitle(), QStringLiteral("notes.html[*] - Rich Text"));
    f.type(QStringLiteral("more "));
    QVERIFY(f.window->fileSave());
    // Rich text is saved as Qt's HTML, which starts with a DOCTYPE line.
    QVERIFY(read_all(html).startsWith("<!DOCTYPE HTML"));

    // A text file opened after an HTML file is still saved as text.
    QVERIFY(f.window->load_file(text));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("plain.txt[*] - Plain Text"));
    f.type(QStringLiteral("more "));
    QVERIFY(f.window->fileSave());
    // The caret sits at the start after a load, so the typed "more " goes first, and the file
    // holds exactly "more plain".
    QCOMPARE(read_all(text), QByteArray("more plain"));

    // A name that does not tell keeps the form it was opened in.
    QVERIFY(f.window->load_file(other));
    // HTML content under an unrelated suffix keeps Rich Text.
    QCOMPARE(f.window->windowTitle(), QStringLiteral("notes.htm.bak[*] - Rich Text"));
    f.type(QStringLiteral("more "));
    QVERIFY(f.window->fileSave());
    QVERIFY(read_all(other).startsWith("<!DOCTYPE HTML"));
}

void TestTextEdit::save_as_adds_the_filter_suffix()
{
    Fixture f;
    f.type(QStringLiteral("report text"));
    // The dialog returns "report" with no suffix.
    f.prompter().paths = QStringList{f.env.file(QStringLiteral("report"))};
    f.prompter().filters = QStringList{QStringLiteral("HTML-Files (*.htm *.html)")};
    QVERIFY(f.window->fileSaveAs());
    // The HTML filter adds .html, not .htm.
    QCOMPARE(f.window->current_file_name(), f.env.file(QStringLiteral("report.html")));
    QVERIFY(read_all(f.env.file(QStringLiteral("report.html"))).startsWith("<!DOCTYPE HTML"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("report.html[*] - Rich Text"));
    // A successful save clears the modified state.
    QVERIFY(!f.window->isWindowModified());

    f.prompter().paths = QStringList{f.env.file(QStringLiteral("report"))};
    f.prompter().filters = QStringList{QStringLiteral("Text files (*.txt)")};
    QVERIFY(f.window->fileSaveAs());
    // A text save writes exactly the typed text, with nothing added.
    QCOMPARE(read_all(f.env.file(QStringLiteral("report.txt"))), QByteArray("report text"));
    // The document goes on under its new name.
    QCOMPARE(f.window->current_file_name(), f.env.file(QStringLiteral("report.txt")));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("report.txt[*] - Plain Text"));
    // Each dialog starts with the filter picked the time before.
    QCOMPARE(f.prompter().offered_filters,
             (QStringList{QString(), QStringLiteral("HTML-Files (*.htm *.html)")}));
}

void TestTextEdit::added_suffix_asks_before_replacing_data()
{
    QTest::addColumn<bool>("exporting");
    // existing is the file that "letter" plus the suffix would replace. replaced is how that file
    // starts after a Yes answer.
    QTest::addColumn<QString>("existing");  // the name the suffix makes
    QTest::addColumn<QByteArray>("replaced");  // how the file starts once replaced

    QTest::newRow("save as") << false << "letter.txt" << QByteArray("new");
    QTest::newRow("export") << true << "letter.pdf" << QByteArray("%PDF");
}

void TestTextEdit::added_suffix_asks_before_replacing()
{
    QFETCH(bool, exporting);
    QFETCH(QString, existing);
    QFETCH(QByteArray, replaced);
    Fixture f;
    const QString path = f.env.file(existing);
    QVERIFY(write_all(path, "keep me"));
    f.type(QStringLiteral("new"));
    // The dialog was given "letter" and asked nothing about the name with
    // the suffix added.
    const auto choose_letter = [&f, exporting](QMessageBox::StandardButton answer) {
        f.prompter().paths = QStringList{f.env.file(QStringLiteral("letter"))};
        f.prompter().buttons = {answer};
        if (exporting)
            f.window->filePrintPdf();
        else
            QCOMPARE(f.window->fileSaveAs(), answer == QMessageBox::Yes);
    };
    // No: the existing file keeps its text, the only question is the replace question, and an
    // untitled document stays untitled.
    choose_letter(QMessageBox::No);
    QCOMPARE(read_all(path), QByteArray("keep me"));
    QCOMPARE(f.prompter().message_texts(),
             QStringList{existing + QStringLiteral(" already exists.\nDo you want to replace it?")});
    QVERIFY(f.window->current_file_name().isEmpty());

    choose_letter(QMessageBox::Yes);
    QVERIFY(read_all(path).startsWith(replaced));
    // The prompter keeps every message, so the second round brings the count to two.
    QCOMPARE(f.prompter().messages.size(), 2);
}

void TestTextEdit::failed_save_is_reported_and_keeps_the_document()
{
    Fixture f;
    const QString path = f.env.file(QStringLiteral("taken.txt"));
    // A folder stands at the document's path, so writing there fails.
    QVERIFY(QDir().mkpath(path));
    f.window->set_current_file_name(path);
    f.type(QStringLiteral("precious"));
    QVERIFY(!f.window->fileSave());
    QCOMPARE(f.prompter().message_texts(), QStringList{QStringLiteral("Output to file error.")});
    QVERIFY(f.editor()->document()->isModified());
    // Closing then asks, and a failed save keeps the window open.
    f.prompter().buttons = {QMessageBox::Save};
    // Close asks, Save is answered, the save fails again, and the window stays open with its text.
    QVERIFY(!f.window->close());
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("precious"));
}

void TestTextEdit::failed_save_as_keeps_the_document_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("new document") << QString();
    QTest::newRow("named document") << "named.txt";
}

void TestTextEdit::failed_save_as_keeps_the_document()
{
    QFETCH(QString, name);
    Fixture f;
    const QString old_name = name.isEmpty() ? QString() : f.env.file(name);
    if (!old_name.isEmpty()) {
        QVERIFY(write_all(old_name, "saved before"));
        QVERIFY(f.window->load_file(old_name));
    }
    const QString title = f.window->windowTitle();
    f.type(QStringLiteral("precious "));
    // A folder that cannot be made (a file stands in its place).
    const QString blocker = f.env.file(QStringLiteral("blocker"));
    QVERIFY(write_all(blocker, "a file"));
    f.prompter().paths = QStringList{blocker + QStringLiteral("/letter.txt")};
    QVERIFY(!f.window->fileSaveAs());
    QCOMPARE(f.prompter().message_texts(), QStringList{QStringLiteral("Output to file error.")});
    // Still modified, under its old name.
    QCOMPARE(f.window->current_file_name(), old_name);
    QCOMPARE(f.window->windowTitle(), title);
    QVERIFY(f.window->isWindowModified());
    QVERIFY(f.editor()->document()->isModified());
    QVERIFY(f.action("actionSave")->isEnabled());
    // New asks first; cancelling keeps the text.
    f.prompter().messages.clear();
    f.prompter().buttons = {QMessageBox::Cancel};
    f.window->fileNew();
    QCOMPARE(f.prompter().messages.size(), 1);
    QVERIFY(f.editor()->toPlainText().startsWith(QLatin1String("precious ")));
    if (!old_name.isEmpty())
        QCOMPARE(read_all(old_name), QByteArray("saved before"));
}

void TestTextEdit::file_dialogs_start_in_the_document_folder()
{
    Fixture f;
    // A new document: the documents folder, else home; never the working
    // directory.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = QDir(documents).exists() ? documents : QDir::homePath();
    f.window->fileOpen();
    QCOMPARE(f.prompter().folders, QStringList{start});

    const QString letter = f.env.file(QStringLiteral("letter.txt"));
    QVERIFY(write_all(letter, "text"));
    QVERIFY(f.window->load_file(letter));
    f.prompter().folders.clear();
    f.window->fileOpen();
    f.window->fileSaveAs();
    f.window->filePrintPdf();
    const QString folder = QFileInfo(letter).absolutePath();
    // Open, Save As and export each start in the loaded file's folder, giving three records.
    QCOMPARE(f.prompter().folders, (QStringList{folder, folder, folder}));
}

void TestTextEdit::unreadable_open_is_reported()
{
    Fixture f;
    const QString binary = f.env.file(QStringLiteral("binary.txt"));
    // Five bytes with a NUL in the middle, which the loader must refuse as not text.
    QVERIFY(write_all(binary, QByteArray("ab\0cd", 5)));
    f.type(QStringLiteral("kept"));
    // Unmodified, so neither load asks about saving first, and the only messages counted are the
    // two errors.
    f.editor()->document()->setModified(false);
    QVERIFY(!f.window->load_file(binary));
    QVERIFY(!f.window->load_file(f.env.file(QStringLiteral("missing.txt"))));
    QCOMPARE(f.prompter().messages.size(), 2);
    QVERIFY(f.prompter().messages.at(0).text.contains(QLatin1String("does not hold text")));
    QVERIFY(f.prompter().messages.at(1).text.contains(QLatin1String("does not exist")));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("kept"));
    // Both loads fail, so the document keeps its text and stays untitled.
    QVERIFY(f.window->current_file_name().isEmpty());
}

void TestTextEdit::export_writes_the_target()
{
    Fixture f;
    f.type(QStringLiteral("exported"));
    f.prompter().paths = QStringList{f.env.file(QStringLiteral("letter"))};
    f.window->filePrintPdf();
    // Export adds .pdf to a bare name.
    QVERIFY(read_all(f.env.file(QStringLiteral("letter.pdf"))).startsWith("%PDF"));
    QCOMPARE(f.prompter().captions, QStringList{QStringLiteral("Export to DOC, ODT or PDF")});
    // The export leaves the document as it was.
    QVERIFY(f.window->current_file_name().isEmpty());
    // Export neither names the document nor clears its modified state.
    QVERIFY(f.editor()->document()->isModified());

    // The folder in this path does not exist, so the ODT export fails. message_texts lists only
    // this error, which shows the first export asked nothing.
    f.prompter().paths = QStringList{f.env.file(QStringLiteral("no-folder/letter.odt"))};
    f.window->filePrintPdf();
    QCOMPARE(f.prompter().message_texts(), QStringList{QStringLiteral("Output to odt file error.")});
}

void TestTextEdit::failed_output_names_file_and_reason_data()
{
    // The file is written under a plain file standing where a folder
    // should be.
    QTest::addColumn<bool>("save");
    // name is the file written under the blocking file; text is the message; outcome is the last
    // line of the details.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("save") << true << "letter.txt" << "Output to file error."
                          << "The document was not saved.";
    QTest::newRow("save as HTML") << true << "letter.html" << "Output to file error."
                                  << "The document was not saved.";
    QTest::newRow("export PDF") << false << "letter.pdf" << "Output to pdf file error."
                                << "The document was not exported.";
    QTest::newRow("export ODT") << false << "letter.odt" << "Output to odt file error."
                                << "The document was not exported.";
}

void TestTextEdit::failed_output_names_file_and_reason()
{
    QFETCH(bool, save);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    Fixture f;
    f.type(QStringLiteral("precious"));
    const QString blocker = f.env.file(QStringLiteral("blocker"));
    QVERIFY(write_all(blocker, "a file"));
    // A path through a plain file, so the system refuses it with ENOTDIR.
    const QString path = blocker + QLatin1Char('/') + name;
    f.prompter().paths = QStringList{path};
    if (save)
        QVERIFY(!f.window->fileSaveAs());
    else
        f.window->filePrintPdf();
    QCOMPARE(f.prompter().message_texts(), QStringList{text});
    const QStringList details = f.prompter().messages.first().details.split(QLatin1Char('\n'));
    QCOMPARE(details.size(), 3);
    // The file line shows the path with the platform's native separators.
    QCOMPARE(details.at(0), QStringLiteral("File: ") + QDir::toNativeSeparators(path));
    // The system's own words for what went wrong.
    QCOMPARE(details.at(1), QStringLiteral("Reason: ") + QString::fromLocal8Bit(strerror(ENOTDIR)));
    // Save rows say "not saved" and export rows "not exported".
    QCOMPARE(details.at(2), outcome);
    QVERIFY(f.editor()->document()->isModified());
}

void TestTextEdit::controls_follow_the_cursor()
{
    Fixture f;
    auto *fonts = f.window->findChild<QFontComboBox *>(QStringLiteral("comboFont"));
    auto *sizes = f.window->findChild<QComboBox *>(QStringLiteral("comboSize"));
    QVERIFY(fonts && sizes);
    // The combo's last family, so the name is one the combo is sure to list.
    const QString family = fonts->itemText(fonts->count() - 1);
    // Text "plain styled", a paragraph break at 12, then "middle small" centred. "styled" covers
    // positions 6 to 11.
    f.editor()->setHtml(QStringLiteral("<p>plain <span style=\"font-family:'%1'; font-size:20pt; "
                                       "font-weight:700; font-style:italic; color:#ff0000\">styled</span></p>"
                                       "<p align=\"center\">middle <span style=\"font-size:8pt\">small</span></p>")
                            .arg(family));
    QTextCursor cursor = f.editor()->textCursor();
    // A cursor's format is that of the character before it, so position 9 reads the "y" of
    // "styled".
    cursor.setPosition(9);
    f.editor()->setTextCursor(cursor);
    QVERIFY(f.action("actionBold")->isChecked());
    QVERIFY(f.action("actionItalic")->isChecked());
    QCOMPARE(fonts->currentText(), family);
    QCOMPARE(sizes->currentText(), QStringLiteral("20"));
    QVERIFY(f.action("actionAlignLeft")->isChecked());
    const auto icon_colour = [&f] {
        // The centre pixel of an 18×18 icon pixmap shows the current text colour.
        return f.action("actionTextColor")->icon().pixmap(18, 18).toImage().pixelColor(9, 9);
    };
    QCOMPARE(icon_colour(), QColor(Qt::red));

    // Position 3 reads the "a" of "plain".
    cursor.setPosition(3);
    f.editor()->setTextCursor(cursor);
    QVERIFY(!f.action("actionBold")->isChecked());
    QVERIFY(!f.action("actionItalic")->isChecked());
    QCOMPARE(icon_colour(), QColor(Qt::black));

    // The end reads the last "l" of "small", in the centred paragraph.
    cursor.movePosition(QTextCursor::End);
    f.editor()->setTextCursor(cursor);
    QCOMPARE(sizes->currentText(), QStringLiteral("8"));
    QVERIFY(f.action("actionAlignCenter")->isChecked());
    QVERIFY(!f.action("actionAlignLeft")->isChecked());

    // The justify action changes the alignment of the paragraph at the cursor.
    f.action("actionAlignJustify")->trigger();
    QCOMPARE(f.editor()->alignment(), Qt::AlignJustify);
}

void TestTextEdit::format_actions_format_the_last_letter_data()
{
    QTest::addColumn<QString>("action");
    // false means bold.
    QTest::addColumn<bool>("italic");  // else bold
    QTest::newRow("bold") << "actionBold" << false;
    QTest::newRow("italic") << "actionItalic" << true;
}

void TestTextEdit::format_actions_format_the_last_letter()
{
    QFETCH(QString, action);
    QFETCH(bool, italic);
    Fixture f;
    f.type(QStringLiteral("word"));
    // Triggered with no selection after "word"; the check below shows that only the last letter
    // and what follows are formatted.
    f.action(qPrintable(action))->trigger();
    QVERIFY(f.action(qPrintable(action))->isChecked());
    // What is typed next carries the format too, after the word.
    f.type(QStringLiteral("s"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("words"));
    const auto formatted = [&f](int position) {
        QTextCursor cursor(f.editor()->document());
        cursor.setPosition(position);
        // charFormat at a position reads the character before it, so 3 reads "r", 4 reads "d" and
        // 5 reads "s".
        return std::make_pair(cursor.charFormat().fontWeight() == QFont::Bold, cursor.charFormat().fontItalic());
    };
    const auto expected = italic ? std::make_pair(false, true) : std::make_pair(true, false);
    const auto plain = std::make_pair(false, false);
    QCOMPARE(formatted(3), plain);  // "r"
    QCOMPARE(formatted(4), expected);  // "d"
    QCOMPARE(formatted(5), expected);  // "s"
}

void TestTextEdit::starting_font_comes_from_the_settings()
{
    TestServices::Options options;
    // The default size is 12 (see starts_as_a_new_document); this setting makes it 20.
    options.settings = {{"Fonts/editFontSize", "20"}};
    Fixture f(options);
    QCOMPARE(f.editor()->font().pointSize(), 20);
    // The size combo shows the starting size as well.
    QCOMPARE(f.window->findChild<QComboBox *>(QStringLiteral("comboSize"))->currentText(), QStringLiteral("20"));
}

void TestTextEdit::colour_dialog()
{
    Fixture f;
    f.type(QStringLiteral("red"));
    f.editor()->selectAll();
    // The prompter holds no colour yet, so the dialog counts as cancelled.
    f.action("actionTextColor")->trigger();  // cancelled: nothing changes
    QTextCursor cursor(f.editor()->document());
    // Position 2 reads the "e".
    cursor.setPosition(2);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::black));
    f.prompter().colors = {QColor(Qt::red)};
    f.action("actionTextColor")->trigger();
    cursor.setPosition(2);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));
    // After the change the action's icon shows red at its centre pixel.
    const QImage icon = f.action("actionTextColor")->icon().pixmap(18, 18).toImage();
    QCOMPARE(icon.pixelColor(9, 9), QColor(Qt::red));
}

// QTEST_MAIN makes the application object and runs every slot above. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTextEdit)
#include "test_text_edit.moc"
