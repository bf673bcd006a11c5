// End to end on a real X server: another application (fkey_helper) holds a
// selected sentence with spelling mistakes. The correction key pressed there
// brings the sentence into the real main window, corrected against the real
// local spelling service; choosing the suggestions and approving pastes the
// corrected sentence back into the application, unless that application
// has meanwhile dropped its selection (as GTK applications do when another
// program takes the X selection): then nothing is pasted, the user is told,
// and the corrected sentence waits on the clipboard. The reading key (and
// Ctrl with its digit) brings its selection in reading mode and reads it
// aloud.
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

namespace {

const QByteArray kPassword = "correct horse";
const QString kSentence = QStringLiteral("The wrld has a big libary.");
const QString kCorrected = QStringLiteral("The world has a big library.");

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

    std::unique_ptr<LocalSpellingService> service_;
    std::unique_ptr<TestServices> env_;
    X11FKeyPlatform platform_;
    std::unique_ptr<TextEdit> window_;
    std::unique_ptr<FKeyHelperApp> helper_;
};

void TestFKeyX11::initTestCase()
{
    qRegisterMetaType<FKeyHook::CopyOutcome>();
    qRegisterMetaType<FKeyHook::PasteOutcome>();
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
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
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("selection_lost");
    QTest::newRow("nothing else") << QString() << false;
    QTest::newRow("a click in the editor") << QStringLiteral("click editor") << false;
    // The editor takes the X selection: the application drops its own, and
    // a paste would insert the sentence a second time.
    QTest::newRow("words selected in the editor with the keys")
        << QStringLiteral("select editor keys") << true;
    QTest::newRow("words selected with the mouse in the editor") << QStringLiteral("drag editor") << true;
    // A click into the application leaves only a caret there.
    QTest::newRow("a click into the application") << QStringLiteral("click application") << true;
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
    QFETCH(QString, meanwhile);
    QFETCH(bool, selection_lost);
    // A fresh application holding the sentence, all of it selected.
    helper_ = std::make_unique<FKeyHelperApp>(FKEY_HELPER_PATH);
    QVERIFY(helper_->start(kSentence));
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
    if (selection_lost)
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

QTEST_MAIN(TestFKeyX11)
#include "test_fkey_x11.moc"
