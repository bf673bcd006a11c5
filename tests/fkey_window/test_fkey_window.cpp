// The main window with the function keys on the in-memory ports: another
// application's selection read aloud in reading mode, the save question
// before the user's own unsaved text is replaced, the approve that gives the
// text back, and the switch to editing mode that forgets where it came from.
#include <QtTest>

#include <QToolBar>

#include "FakeFKeyPorts.h"
#include "OPreferences.h"
#include "ReadingController.h"
#include "TestServices.h"
#include "TextEdit.h"

namespace {

constexpr quint64 kMail = 700;
const int kF2 = FKeys::fkey_code(QStringLiteral("F2"));
const int kF6 = FKeys::fkey_code(QStringLiteral("F6"));

} // namespace

class TestFKeyWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServices> env_;
    FakeFKeyPlatform platform_;
    std::unique_ptr<TextEdit> window_;

    FakeFKeyRig &rig() { return platform_.rig; }

    // The mail program with the focus; its selection goes to the clipboard
    // on Ctrl+C.
    void mail_selects(const QString &text) { rig().application_selects(kMail, text); }

    FKeyHook::CopyOutcome press(int key) { return rig().press(platform_.hook, key); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<FKeyHook::CopyOutcome>();
        qRegisterMetaType<FKeyHook::PasteOutcome>();
    }

    void init()
    {
        TestServices::Options options;
        options.settings = {{"InitialConfig/englishDictConfigured", "yes"},
                            {"InitialConfig/voiceConfigured", "yes"},
                            {"InitialConfig/credentailsConfigured", "yes"}};
        env_ = std::make_unique<TestServices>(options);
        QVERIFY(env_->ok());
        env_->services.fkeys = &platform_;
        platform_.hooks_made = 0;
        window_ = std::make_unique<TextEdit>(env_->services);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Prediction is not configured: the first show makes the hook, with
        // the configured keys.
        QCOMPARE(platform_.hooks_made, 1);
        QCOMPARE(window_->platform_hook(), static_cast<PlatformHook *>(platform_.hook));
        QVERIFY(platform_.hook->watching());
        QCOMPARE(platform_.hook->matcher().spelling_code(), kF6);
        QCOMPARE(platform_.hook->matcher().reading_code(), kF2);
        rig().focus->own.insert(window_->winId());
    }

    void cleanup()
    {
        window_.reset();
        env_.reset();
    }

    void reading_key_reads_in_reading_mode()
    {
        const QString text = QStringLiteral("Shall we meet on Friday? The lake was lovely.");
        mail_selects(text);
        QSignalSpy speaking(window_->reading_controller(), &ReadingController::speakingChanged);
        QCOMPARE(press(kF2), FKeyHook::CopyOutcome::Delivered);
        QVERIFY(!window_->is_editing_mode());
        auto *bar = window_->findChild<QToolBar *>("tbReadingActions");
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(window_->editor()->toPlainText(), text);
        QVERIFY(!speaking.isEmpty() && speaking.first().first().toBool());
        QCOMPARE(window_->reading_controller()->reading_text(), text);
        // Pause and stop work on it.
        window_->on_reading_pause();
        QTRY_VERIFY(window_->reading_controller()->paused());
        window_->on_reading_stop();
        QTRY_VERIFY(!window_->reading_controller()->reading());
        // The text came from the mail program: an approve gives it back
        // there, unless the window went back to editing mode first.
        QCOMPARE(platform_.hook->appl_handle(), kMail);
        window_->on_to_editing_mode();
        QVERIFY(window_->is_editing_mode());
        QCOMPARE(platform_.hook->appl_handle(), quint64(0));
    }

    void approve_gives_the_text_back()
    {
        mail_selects(QStringLiteral("Read me"));
        QCOMPARE(press(kF2), FKeyHook::CopyOutcome::Delivered);
        QTRY_VERIFY(!window_->reading_controller()->reading());
        window_->editor()->setPlainText(QStringLiteral("Read me, corrected"));
        rig().focus->focused = window_->winId();
        QString pasted;
        rig().injection->on_paste = [this, &pasted] {
            if (rig().focus->focused == kMail)
                pasted = rig().clipboard->read().text;
        };
        QSignalSpy done(platform_.hook, &FKeyHook::pasteFinished);
        window_->on_apply_approve();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(pasted, QStringLiteral("Read me, corrected"));
        QVERIFY(rig().clipboard->written_html_format.contains("Read me, corrected"));
        // It went back: the next key's text replaces it without a question.
        QVERIFY(!window_->editor()->document()->isModified());
        mail_selects(QStringLiteral("Next"));
        QCOMPARE(press(kF2), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("Next"));
        QVERIFY(env_->prompter.messages.isEmpty());
    }

    void unsaved_text_of_the_user_is_asked_about()
    {
        window_->editor()->insertPlainText(QStringLiteral("My own unsaved letter"));
        QVERIFY(window_->editor()->document()->isModified());
        mail_selects(QStringLiteral("From the mail program"));
        // Cancel: the letter stays, and nothing would go back to the mail.
        env_->prompter.buttons = {QMessageBox::Cancel};
        QCOMPARE(press(kF2), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(env_->prompter.messages.size(), 1);
        QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("My own unsaved letter"));
        QCOMPARE(platform_.hook->appl_handle(), quint64(0));
        // Don't Save: the mail's text comes in as a new untitled document.
        env_->prompter.buttons = {QMessageBox::Discard};
        QCOMPARE(press(kF2), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(env_->prompter.messages.size(), 2);
        QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("From the mail program"));
        QVERIFY(window_->current_file_name().isEmpty());
        QVERIFY(window_->document_from_application());
    }

    void too_long_text_for_correction_is_refused()
    {
        window_->editor()->setPlainText(QStringLiteral("kept"));
        window_->editor()->document()->setModified(false);
        mail_selects(QString(3201, QLatin1Char('a')));
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(env_->prompter.message_texts(),
                 QStringList{"Please select less text\nwith up to 500 words and\npress F-key again."});
        QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("kept"));
    }

    void key_in_the_main_window_does_nothing()
    {
        window_->editor()->setPlainText(QStringLiteral("kept"));
        rig().focus->focused = window_->winId();
        QCOMPARE(press(kF2), FKeyHook::CopyOutcome::OwnWindow);
        QCOMPARE(rig().injection->copies, 0);
        QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("kept"));
        QVERIFY(window_->is_editing_mode());
    }
};

QTEST_MAIN(TestFKeyWindow)
#include "test_fkey_window.moc"
