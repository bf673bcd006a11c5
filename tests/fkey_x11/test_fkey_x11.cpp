// End to end on a real X server: another application (fkey_helper) holds a
// selected sentence with spelling mistakes. The correction key pressed there
// brings the sentence into the real main window, corrected against the real
// local spelling service; choosing the suggestions and approving pastes the
// corrected sentence back into the application, unless that application
// has meanwhile dropped its selection (as GTK applications do when another
// program takes the X selection): then nothing is pasted, the user is told,
// and the corrected sentence waits on the clipboard. The same with a GTK
// application (gtk_text_helper.py) and a Tk one (tk_text_helper.tcl), whose
// paste keeps the selection: what was selected there is replaced all the
// same, and nothing else is removed once the selection there is another.
// The reading key (and Ctrl with its digit) brings its selection in reading
// mode and reads it aloud.
//
// Over a terminal (xterm running a command that notes every interrupt) the
// keys take the text selected there with the mouse from the X selection and
// never send it Ctrl+C; an application offering no X selection is still
// copied from with Ctrl+C, and where no text can be taken the user is told
// once. Under openbox (QUILLORY_TEST_WM=openbox) as under no window manager.
#include <QtTest>

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "DocumentMarks.h"
#include "FKeyHelperApp.h"
#include "FKeyHook.h"
#include "LocalSpellingService.h"
#include "OPreferences.h"
#include "ReadingController.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "X11FKeyPlatform.h"
#include "X11Input.h"

namespace {

const QByteArray kPassword = "correct horse";
const QString kSentence = QStringLiteral("The wrld has a big libary.");
const QString kCorrected = QStringLiteral("The world has a big library.");
const QString kStale = QStringLiteral("stale words");

// A terminal (xterm) showing one line of text, running a command that notes
// every interrupt (SIGINT, what Ctrl+C sends there) in a file and goes on.
class Terminal
{
public:
    explicit Terminal(const QString &interrupts_file) : interrupts_(interrupts_file) {}
    ~Terminal()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool start(const QString &line)
    {
        const QString title = QStringLiteral("quillory-terminal");
        const QString command = QStringLiteral(
            "trap 'echo interrupted >> \"$1\"' INT; printf '%s\\n' \"$2\"; "
            "while :; do sleep 1; done");
        process_.start(QStringLiteral("xterm"),
                       {QStringLiteral("-T"), title, QStringLiteral("-geometry"),
                        QStringLiteral("60x6+40+300"), QStringLiteral("-fn"), QStringLiteral("fixed"),
                        QStringLiteral("+sb"), QStringLiteral("-e"), QStringLiteral("sh"),
                        QStringLiteral("-c"), command, QStringLiteral("sh"), interrupts_, line});
        if (!process_.waitForStarted(10000)) {
            qWarning() << "xterm is missing (./scripts/setup installs it)";
            return false;
        }
        QString found;
        if (!FKeyHelperApp::xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                     QLatin1Char('^') + title + QLatin1Char('$')},
                                    &found))
            return false;
        window_ = found.split(QLatin1Char('\n')).value(0);
        return !window_.isEmpty();
    }
    QString window() const { return window_; }
    bool running() const { return process_.state() == QProcess::Running; }
    bool interrupted() const { return QFileInfo::exists(interrupts_); }

    // Selects its first line with the mouse (a drag from its start to past
    // its end, which takes the line break too); true once the X selection
    // holds `line`, tried again while the line may not be drawn yet.
    bool select_first_line(const QString &line)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!FKeyHelperApp::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                                         QStringLiteral("3"), QStringLiteral("8"),
                                         QStringLiteral("mousedown"), QStringLiteral("1"),
                                         QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                                         QStringLiteral("340"), QStringLiteral("8"),
                                         QStringLiteral("mouseup"), QStringLiteral("1")}))
                return false;
            QTest::qWait(100);
            if (QGuiApplication::clipboard()->text(QClipboard::Selection).trimmed() == line)
                return true;
            QTest::qWait(200);
        }
        qWarning() << "the X selection holds" << QGuiApplication::clipboard()->text(QClipboard::Selection);
        return false;
    }

private:
    QProcess process_;
    QString window_;
    QString interrupts_;
};

} // namespace

class TestFKeyX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void correction_key_corrects_and_approve_pastes_back_data();
    void correction_key_corrects_and_approve_pastes_back();
    void reading_key_reads_in_reading_mode();
    void key_in_the_main_window_copies_nothing();
    void keys_with_alt_or_after_ctrl_are_left_to_the_application();
    void a_selection_made_during_the_copy_is_no_copy();
    void keys_over_other_applications_data();
    void keys_over_other_applications();

private:
    FKeyHook *hook() const { return qobject_cast<FKeyHook *>(dynamic_cast<QObject *>(window_->platform_hook())); }
    // Keys pressed in the helper application (its text selected first when
    // asked); the outcome once the key's action is over.
    FKeyHook::CopyOutcome press_in_helper(const QString &keys, bool select_all);
    // Chooses the suggestion `word` in the menu of the marked word `marked`.
    bool choose(const QString &marked, const QString &word);
    // Where the editor shows the position `offset` into `word`, on the
    // screen ("x y", as xdotool takes it).
    QString editor_point(const QString &word, int offset);
    // What the user does between the correction and the approve, with the
    // real keyboard and pointer (xdotool).
    bool do_meanwhile(const QString &what);
    // Gives the window the keyboard focus as the user would: through the
    // window manager when there is one.
    bool activate(const QString &window);
    // Another application holding `text` selected: "qt" (fkey_helper), "gtk"
    // (a GtkTextView) or "tk" (a Tk Text); started.
    std::unique_ptr<FKeyHelperApp> start_application(const QString &kind, const QString &text);

    std::unique_ptr<LocalSpellingService> service_;
    std::unique_ptr<TestServices> env_;
    X11FKeyPlatform platform_;
    std::unique_ptr<TextEdit> window_;
    std::unique_ptr<FKeyHelperApp> helper_;
    QProcess wm_;
    bool openbox_ = false;
};

void TestFKeyX11::initTestCase()
{
    qRegisterMetaType<FKeyHook::CopyOutcome>();
    qRegisterMetaType<FKeyHook::PasteOutcome>();
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    openbox_ = qgetenv("QUILLORY_TEST_WM") == "openbox";
    QVERIFY2(x11_input::start_window_manager(wm_), "openbox is missing (./scripts/setup installs it)");
    service_ = std::make_unique<LocalSpellingService>(SPELLING_SERVER_PATH);
    QVERIFY(service_->make_certificate());
    QVERIFY(service_->add_user("ann", kPassword));
    QVERIFY2(service_->start({"--spelling-budget-ms", "60000"}), qPrintable(service_->errors()));

    env_ = std::make_unique<TestServices>(TestServices::Options(15.6));
    QVERIFY(env_->ok());
    env_->use_spelling_service(*service_);
    env_->prefs->set_f_key_spelling(QStringLiteral("F6"));
    env_->prefs->set_f_key_reading(QStringLiteral("F2"));
    env_->services.fkeys = &platform_;
    env_->prompter.answer_dialog = [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("username")->setText("ann");
        dialog->findChild<QLineEdit *>("password")->setText(QString::fromLatin1(kPassword));
        dialog->accept();
        return int(QDialog::Accepted);
    };
    window_ = std::make_unique<TextEdit>(env_->services);
    window_->setWindowTitle(QStringLiteral("Orvane Quillory 4"));
    window_->resize(700, 400);
    window_->move(20, 20);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Prediction is not configured: the first show makes the hook at once.
    QVERIFY(hook());
    QVERIFY2(hook()->watching(), "the X server offers no RECORD extension");

    helper_ = std::make_unique<FKeyHelperApp>(FKEY_HELPER_PATH);
    QVERIFY(helper_->start(kSentence));
}

void TestFKeyX11::cleanupTestCase()
{
    helper_.reset();
    window_.reset();
    service_.reset();
    x11_input::stop_window_manager(wm_);
}

bool TestFKeyX11::activate(const QString &window)
{
    if (openbox_)
        return FKeyHelperApp::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    return FKeyHelperApp::xdotool({QStringLiteral("windowraise"), window})
           && FKeyHelperApp::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

std::unique_ptr<FKeyHelperApp> TestFKeyX11::start_application(const QString &kind, const QString &text)
{
    // (the system's Python, which has the GTK bindings)
    const QHash<QString, QStringList> commands = {
        {QStringLiteral("qt"), {QStringLiteral(FKEY_HELPER_PATH)}},
        {QStringLiteral("gtk"), {QStringLiteral("/usr/bin/python3"), QStringLiteral(GTK_HELPER_PATH)}},
        {QStringLiteral("tk"), {QStringLiteral("wish"), QStringLiteral(TK_HELPER_PATH)}}};
    const QStringList command = commands.value(kind);
    auto application = std::make_unique<FKeyHelperApp>(command.value(0), command.mid(1));
    if (command.isEmpty() || !application->start(text)) {
        qWarning() << "the" << kind << "application did not start (./scripts/setup installs it)";
        return nullptr;
    }
    return application;
}

FKeyHook::CopyOutcome TestFKeyX11::press_in_helper(const QString &keys, bool select_all)
{
    QSignalSpy copied(hook(), &FKeyHook::copyFinished);
    if (!helper_->focus() || (select_all && !FKeyHelperApp::key(QStringLiteral("ctrl+a")))
        || !FKeyHelperApp::key(keys) || !copied.wait(60000))
        return FKeyHook::CopyOutcome(-1);
    return copied.first().first().value<FKeyHook::CopyOutcome>();
}

bool TestFKeyX11::choose(const QString &marked, const QString &word)
{
    CmTextEdit *editor = window_->editor();
    QTextCursor cursor(editor->document());
    cursor.setPosition(editor->toPlainText().indexOf(marked) + 1);
    bool chosen = false;
    QStringList offered;
    env_->prompter.choose_action = [&](QMenu *menu) -> QAction * {
        for (QAction *action : menu->actions()) {
            offered.append(action->text());
            if (action->text() == word) {
                action->trigger();
                chosen = true;
                return action;
            }
        }
        return nullptr;
    };
    editor->contextMenu(editor->cursorRect(cursor).center());
    env_->prompter.choose_action = nullptr;
    if (!chosen)
        qWarning() << marked << "offers" << offered;
    return chosen;
}

void TestFKeyX11::correction_key_corrects_and_approve_pastes_back_data()
{
    QTest::addColumn<QString>("application"); // "qt", "gtk" or "tk"
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("selection_lost");
    // Each kind of lost selection once in Qt and in Tk (whose paste keeps
    // it); GTK replaces as Qt does.
    for (const QString &application : {QStringLiteral("qt"), QStringLiteral("gtk"), QStringLiteral("tk")}) {
        const bool all_rows = application != QLatin1String("gtk");
        auto row = [&application](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(application + QStringLiteral(": ") + QLatin1String(name)))
                   << application;
        };
        row("nothing else") << QString() << false;
        // Another text is selected there now: it stays, and so does the rest.
        row("another word selected in the application") << QStringLiteral("select application keys")
                                                        << true;
        if (!all_rows)
            continue;
        // The editor takes the X selection: the application drops its own,
        // and a paste would insert the sentence a second time.
        row("words selected in the editor with the keys") << QStringLiteral("select editor keys") << true;
        // A click into the application leaves only a caret there.
        row("a click into the application") << QStringLiteral("click application") << true;
    }
    QTest::newRow("qt: a click in the editor") << "qt" << QStringLiteral("click editor") << false;
    QTest::newRow("qt: words selected with the mouse in the editor")
        << "qt" << QStringLiteral("drag editor") << true;
}

QString TestFKeyX11::editor_point(const QString &word, int offset)
{
    CmTextEdit *editor = window_->editor();
    QTextCursor cursor(editor->document());
    cursor.setPosition(editor->toPlainText().indexOf(word) + offset);
    const QPoint point = editor->viewport()->mapToGlobal(editor->cursorRect(cursor).center());
    return QString::number(point.x()) + QLatin1Char(' ') + QString::number(point.y());
}

bool TestFKeyX11::do_meanwhile(const QString &what)
{
    // xdotool's commands, one argument each.
    auto run = [](const QString &commands) {
        return FKeyHelperApp::xdotool(commands.split(QLatin1Char(' ')));
    };
    if (what.isEmpty())
        return true;
    if (what == QLatin1String("select application keys"))
        return activate(helper_->window()) && run(QStringLiteral("key Home shift+ctrl+Right"));
    if (what == QLatin1String("click application"))
        return run(QStringLiteral("mousemove --window %1 60 12 click 1").arg(helper_->window()));
    if (what == QLatin1String("click editor")) {
        window_->editor()->moveCursor(QTextCursor::Start);
        return run(QStringLiteral("mousemove %1 click 1").arg(editor_point(QStringLiteral("big"), 1)));
    }
    if (what == QLatin1String("drag editor")) {
        return run(QStringLiteral("mousemove %1 mousedown 1 mousemove %2 mouseup 1")
                       .arg(editor_point(QStringLiteral("has"), 0), editor_point(QStringLiteral("big"), 3)));
    }
    if (what == QLatin1String("select editor keys")) {
        window_->editor()->moveCursor(QTextCursor::Start);
        return run(QStringLiteral("windowfocus --sync %1 key shift+ctrl+Right").arg(window_->winId()));
    }
    return false;
}

void TestFKeyX11::correction_key_corrects_and_approve_pastes_back()
{
    QFETCH(QString, application);
    QFETCH(QString, meanwhile);
    QFETCH(bool, selection_lost);
    // A fresh application holding the sentence, all of it selected (the
    // last one gone first: they share their title).
    helper_.reset();
    helper_ = start_application(application, kSentence);
    QVERIFY(helper_);
    env_->prompter.messages.clear();
    QCOMPARE(press_in_helper(QStringLiteral("F6"), false), FKeyHook::CopyOutcome::Delivered);

    // The sentence is in the editor, corrected: the two mistakes are marked.
    CmTextEdit *editor = window_->editor();
    QCOMPARE(editor->toPlainText(), kSentence);
    QVERIFY(window_->is_editing_mode());
    QCOMPARE(marked_words(editor), (QStringList{"wrld", "libary"}));
    QVERIFY2(env_->prompter.messages.isEmpty(), qPrintable(env_->prompter.message_texts().join('|')));

    QVERIFY(choose(QStringLiteral("wrld"), QStringLiteral("world")));
    QVERIFY(choose(QStringLiteral("libary"), QStringLiteral("library")));
    QCOMPARE(editor->toPlainText(), kCorrected);

    QCOMPARE(helper_->selected(), kSentence);
    QVERIFY(do_meanwhile(meanwhile));
    // The window and the application have taken the keys and clicks.
    if (meanwhile == QLatin1String("select application keys"))
        QTRY_COMPARE_WITH_TIMEOUT(helper_->selected().trimmed(), QStringLiteral("The"), 10000);
    else if (selection_lost)
        QTRY_COMPARE_WITH_TIMEOUT(helper_->selected(), QString(), 10000);
    else if (!meanwhile.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(editor->textCursor().position() > 0, 10000);
    QCOMPARE(editor->toPlainText(), kCorrected);

    QSignalSpy pasted(hook(), &FKeyHook::pasteFinished);
    auto *approve = window_->findChild<QToolButton *>("approve_button");
    QVERIFY(approve);
    approve->click();
    QTRY_COMPARE_WITH_TIMEOUT(pasted.size(), 1, 10000);
    QVERIFY(marked_words(editor).isEmpty());
    if (!selection_lost) {
        QCOMPARE(pasted.first().first().value<FKeyHook::PasteOutcome>(), FKeyHook::PasteOutcome::Pasted);
        QTRY_COMPARE_WITH_TIMEOUT(helper_->text(), kCorrected, 10000);
        QVERIFY(env_->prompter.messages.isEmpty());
        return;
    }
    // Nothing is pasted blind: the application keeps its text, the user is
    // told, and the corrected sentence is on the clipboard.
    QCOMPARE(pasted.first().first().value<FKeyHook::PasteOutcome>(), FKeyHook::PasteOutcome::SelectionLost);
    QCOMPARE(env_->prompter.message_texts(), QStringList{FKeyHook::selection_lost_message()});
    QCOMPARE(QGuiApplication::clipboard()->text(), kCorrected);
    QCOMPARE(helper_->text(), kSentence);
}

void TestFKeyX11::reading_key_reads_in_reading_mode()
{
    ReadingController *reading = window_->reading_controller();
    QSignalSpy speaking(reading, &ReadingController::speakingChanged);
    QCOMPARE(press_in_helper(QStringLiteral("F2"), true), FKeyHook::CopyOutcome::Delivered);

    QVERIFY(!window_->is_editing_mode());
    auto *reading_bar = window_->findChild<QToolBar *>("tbReadingActions");
    QVERIFY(reading_bar && reading_bar->isVisible());
    QCOMPARE(window_->editor()->toPlainText(), helper_->text());
    QVERIFY(!speaking.isEmpty() && speaking.first().first().toBool());
    QCOMPARE(reading->reading_text(), helper_->text());
    // The silent voice reads to the end.
    QTRY_VERIFY_WITH_TIMEOUT(!reading->reading(), 30000);

    // Ctrl with the key's digit does the same.
    window_->on_to_editing_mode();
    QVERIFY(window_->is_editing_mode());
    QCOMPARE(press_in_helper(QStringLiteral("ctrl+2"), true), FKeyHook::CopyOutcome::Delivered);
    QVERIFY(!window_->is_editing_mode());
    QTRY_VERIFY_WITH_TIMEOUT(!reading->reading(), 30000);

    // Back to editing mode: an approve now gives nothing back.
    window_->on_to_editing_mode();
    QVERIFY(window_->is_editing_mode());
    QCOMPARE(hook()->appl_handle(), quint64(0));
}

void TestFKeyX11::key_in_the_main_window_copies_nothing()
{
    QSignalSpy copied(hook(), &FKeyHook::copyFinished);
    const QString before = window_->editor()->toPlainText();
    QVERIFY(FKeyHelperApp::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                    QString::number(window_->winId())}));
    QVERIFY(FKeyHelperApp::key(QStringLiteral("F6")));
    QTRY_COMPARE_WITH_TIMEOUT(copied.size(), 1, 10000);
    QCOMPARE(copied.first().first().value<FKeyHook::CopyOutcome>(), FKeyHook::CopyOutcome::OwnWindow);
    QCOMPARE(window_->editor()->toPlainText(), before);
}

void TestFKeyX11::keys_with_alt_or_after_ctrl_are_left_to_the_application()
{
    // Alt+F2 is the application's own key, and so is a 2 typed after Ctrl
    // was let go: only the F6 after them acts, and nothing is read aloud.
    ReadingController *reading = window_->reading_controller();
    QSignalSpy speaking(reading, &ReadingController::speakingChanged);
    QSignalSpy copied(hook(), &FKeyHook::copyFinished);
    QVERIFY(helper_->focus());
    QVERIFY(FKeyHelperApp::key(QStringLiteral("ctrl+a")));
    QVERIFY(FKeyHelperApp::key(QStringLiteral("2")));
    QVERIFY(FKeyHelperApp::key(QStringLiteral("ctrl+a")));
    QVERIFY(FKeyHelperApp::key(QStringLiteral("alt+F2")));
    QVERIFY(FKeyHelperApp::key(QStringLiteral("F6")));
    QTRY_VERIFY_WITH_TIMEOUT(!copied.isEmpty(), 60000);
    QCOMPARE(copied.first().first().value<FKeyHook::CopyOutcome>(), FKeyHook::CopyOutcome::Delivered);
    QVERIFY(window_->is_editing_mode());
    QVERIFY(speaking.isEmpty());
}

void TestFKeyX11::a_selection_made_during_the_copy_is_no_copy()
{
    // Nothing is selected in the application, so Ctrl+C leaves the
    // clipboard alone; text selected elsewhere while the key waits for the
    // clipboard changes only the X selection, and the old clipboard is not
    // taken for a copy.
    QVERIFY(helper_->focus());
    QVERIFY(FKeyHelperApp::key(QStringLiteral("End")));
    // Once the key is being handled (the events run again), well within its
    // wait for the clipboard.
    QTimer::singleShot(0, [] {
        QTimer::singleShot(300, [] {
            QGuiApplication::clipboard()->setText(QStringLiteral("elsewhere"), QClipboard::Selection);
        });
    });
    QCOMPARE(press_in_helper(QStringLiteral("F6"), false), FKeyHook::CopyOutcome::NothingCopied);
}

void TestFKeyX11::keys_over_other_applications_data()
{
    QTest::addColumn<QString>("application"); // "terminal", "offering" or "not offering" its selection
    QTest::addColumn<bool>("selected");       // text selected there
    QTest::addColumn<QString>("key");
    QTest::addColumn<FKeyHook::CopyOutcome>("outcome");
    QTest::addColumn<bool>("copied");         // Ctrl+C put it on the clipboard
    const auto delivered = FKeyHook::CopyOutcome::Delivered;
    // The text selected in a terminal with the mouse comes from the X
    // selection; the command running there goes on.
    QTest::newRow("terminal, text selected with the mouse, correction key")
        << "terminal" << true << "F6" << delivered << false;
    QTest::newRow("terminal, text selected with the mouse, reading key")
        << "terminal" << true << "F2" << delivered << false;
    // Another application's older selection is not taken, and no Ctrl+C
    // is sent to find out: one message.
    // Put inside another application's window, as a window manager puts a
    // window in its frame: the input focus inside tells whose key it is.
    QTest::newRow("terminal in another window, text selected with the mouse")
        << "terminal in a frame" << true << "F6" << delivered << false;
    QTest::newRow("terminal, nothing selected there")
        << "terminal" << false << "F6" << FKeyHook::CopyOutcome::NotSelected << false;
    QTest::newRow("application offering its selection")
        << "offering" << true << "F6" << delivered << false;
    // Another application holds the X selection: Ctrl+C copies the
    // application's own.
    QTest::newRow("application not offering its selection")
        << "not offering" << true << "F6" << delivered << true;
    QTest::newRow("application with nothing selected")
        << "offering" << false << "F6" << FKeyHook::CopyOutcome::NothingCopied << false;
}

void TestFKeyX11::keys_over_other_applications()
{
    QFETCH(QString, application);
    QFETCH(bool, selected);
    QFETCH(QString, key);
    QFETCH(FKeyHook::CopyOutcome, outcome);
    QFETCH(bool, copied);
    if (!window_->is_editing_mode())
        window_->on_to_editing_mode();
    window_->editor()->setPlainText(QStringLiteral("Before the key."));
    env_->prompter.messages.clear();
    const QString users_copy = QStringLiteral("the user's own copy");
    QGuiApplication::clipboard()->setText(users_copy);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Terminal terminal(dir.filePath(QStringLiteral("interrupts")));
    std::unique_ptr<FKeyHelperApp> other;
    FKeyHelperApp stale(FKEY_HELPER_PATH);
    QString window;
    const bool in_frame = application == QLatin1String("terminal in a frame");
    if (in_frame) {
        if (openbox_)
            QSKIP("the window manager keeps the frames of its own");
        application = QStringLiteral("terminal");
        other = std::make_unique<FKeyHelperApp>(FKEY_HELPER_PATH);
        QVERIFY(other->start(kStale, QStringLiteral("fkey-frame")));
    }
    if (application == QLatin1String("terminal")) {
        QVERIFY(terminal.start(kSentence));
        window = terminal.window();
        QVERIFY(activate(window));
        if (selected)
            QVERIFY(terminal.select_first_line(kSentence));
        if (in_frame) {
            QVERIFY(FKeyHelperApp::xdotool({QStringLiteral("windowreparent"), window, other->window()}));
            QVERIFY(FKeyHelperApp::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        }
    } else {
        other = std::make_unique<FKeyHelperApp>(FKEY_HELPER_PATH);
        QVERIFY(other->start(kSentence, QStringLiteral("fkey-other"),
                             application == QLatin1String("not offering")));
        window = other->window();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(QClipboard::Selection), kSentence,
                                  10000);
    }
    // Another application's selection, older than the key.
    if (!selected || application == QLatin1String("not offering")) {
        QVERIFY(stale.start(kStale, QStringLiteral("fkey-stale")));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(QClipboard::Selection), kStale, 10000);
        if (other)
            QTRY_COMPARE_WITH_TIMEOUT(other->selected(), selected ? kSentence : QString(), 10000);
    }

    if (!in_frame)
        QVERIFY(activate(window));
    QSignalSpy done(hook(), &FKeyHook::copyFinished);
    QVERIFY(FKeyHelperApp::key(key));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().first().value<FKeyHook::CopyOutcome>(), outcome);
    if (outcome == FKeyHook::CopyOutcome::Delivered) {
        // (with the line break a terminal's selection ends in)
        QCOMPARE(window_->editor()->toPlainText().trimmed(), kSentence);
        QCOMPARE(window_->is_editing_mode(), key == QLatin1String("F6"));
        QVERIFY2(env_->prompter.messages.isEmpty(), qPrintable(env_->prompter.message_texts().join('|')));
    } else {
        QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("Before the key."));
        QCOMPARE(env_->prompter.message_texts(), QStringList{FKeyHook::nothing_taken_message()});
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), copied ? kSentence : users_copy);

    if (application == QLatin1String("terminal") && outcome == FKeyHook::CopyOutcome::Delivered) {
        if (key == QLatin1String("F2")) {
            QTRY_VERIFY_WITH_TIMEOUT(!window_->reading_controller()->reading(), 30000);
        } else {
            // The approve pastes nothing into the terminal: the text waits on
            // the clipboard and in the X selection, and the user is told.
            QSignalSpy pasted(hook(), &FKeyHook::pasteFinished);
            auto *approve = window_->findChild<QToolButton *>("approve_button");
            QVERIFY(approve);
            approve->click();
            QTRY_COMPARE_WITH_TIMEOUT(pasted.size(), 1, 10000);
            QCOMPARE(pasted.first().first().value<FKeyHook::PasteOutcome>(),
                     FKeyHook::PasteOutcome::NoPasteKey);
            QCOMPARE(env_->prompter.message_texts(), QStringList{FKeyHook::paste_key_message()});
            QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), kSentence);
            QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection).trimmed(), kSentence);
        }
    }
    if (application == QLatin1String("terminal")) {
        // A late Ctrl+C would have reached it by now.
        QTest::qWait(300);
        QVERIFY2(!terminal.interrupted(), "the terminal's command was interrupted");
        QVERIFY(terminal.running());
    }
}

QTEST_MAIN(TestFKeyX11)
#include "test_fkey_x11.moc"
