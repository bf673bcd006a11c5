// The first run of the main window: the pages in their order, the flags
// they set, the credentials entry of the menu and the hints after a reply.
#include "CmTextEdit.h"
#include "DialogWithNext.h"
#include "EnglishWidget.h"
#include "FirstRunPageMaker.h"
#include "LoginDialog.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "SpeechWidget.h"
#include "TestFiles.h"
#include "TestServices.h"
#include "TextEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QtTest>

namespace {

// A window on the test services with the preferences' first-run pages.
struct FirstRunEnv
{
    explicit FirstRunEnv(const TestServices::Options &options) : env(options)
    {
        pages = std::make_unique<FirstRunPageMaker>(env.services);
        window = std::make_unique<TextEdit>(env.services);
        window->set_first_run_pages(pages.get());
        // Each dialog is noted and closed as its own button would.
        env.prompter.answer_dialog = [this](QDialog *dialog) {
            shown << QString::fromLatin1(dialog->metaObject()->className());
            sheets << (dialog->windowFlags().testFlag(Qt::Sheet)
                       && dialog->windowModality() == Qt::WindowModal);
            busy << window->editor()->is_busy();
            return answer ? answer(dialog) : int(QDialog::Rejected);
        };
    }

    TestServices env;
    std::unique_ptr<FirstRunPageMaker> pages;
    std::unique_ptr<TextEdit> window;
    std::function<int(QDialog *)> answer;
    QStringList shown;
    QList<bool> sheets;
    QList<bool> busy;
    OPreferences &prefs() { return *env.prefs; }
};

// The document a test starts from: a new one or a saved file, each as it
// is or with typed text, or an opened file that is empty.
enum class Document { EmptyNew, ModifiedNew, Saved, SavedModified, SavedEmpty };

// What the user would lose: the text, its name, its modified mark and
// whether there is something to undo.
struct DocumentState
{
    QString text;
    QString file_name;
    bool modified = false;
    bool undo = false;
    bool operator==(const DocumentState &other) const
    {
        return text == other.text && file_name == other.file_name && modified == other.modified
               && undo == other.undo;
    }
};

DocumentState state_of(TextEdit &window)
{
    QTextDocument *document = window.editor()->document();
    return {document->toPlainText(), window.current_file_name(), document->isModified(),
            document->isUndoAvailable()};
}

// Prepares the window's document; the saved file's path goes to *path.
bool open_document(TestServices &env, TextEdit &window, Document document, QString *path)
{
    if (document == Document::Saved || document == Document::SavedModified
        || document == Document::SavedEmpty) {
        *path = env.file(QStringLiteral("essay.txt"));
        const QByteArray text = document == Document::SavedEmpty ? QByteArray() : "My precious essay text";
        if (!write_file(*path, text) || !window.load_file(*path))
            return false;
    }
    if (document == Document::ModifiedNew || document == Document::SavedModified) {
        window.editor()->moveCursor(QTextCursor::End);
        window.editor()->insertPlainText(QStringLiteral("My important text"));
    }
    return true;
}

const QString kSaveQuestion =
    QStringLiteral("The document has been modified.\nDo you want to save your changes?");

TestServices::Options first_start()
{
    TestServices::Options options;
    options.settings = {{"InitialConfig/englishDictConfigured", "no"},
                        {"InitialConfig/voiceConfigured", "no"},
                        {"InitialConfig/credentailsConfigured", "no"},
                        {"InitialConfig/applyUnderstood", "no"}};
    return options;
}

// Everything set up at an earlier start: no first-run step or hint comes
// between.
TestServices::Options set_up_before()
{
    TestServices::Options options;
    options.settings = {{"InitialConfig/englishDictConfigured", "yes"},
                        {"InitialConfig/voiceConfigured", "yes"},
                        {"InitialConfig/credentailsConfigured", "yes"},
                        {"InitialConfig/applyUnderstood", "yes"}};
    return options;
}

} // namespace

Q_DECLARE_METATYPE(Document)

class TestFirstRun : public QObject
{
    Q_OBJECT
private slots:
    void first_start_shows_dictionary_and_voice_pages();
    void first_run_waits_for_the_speech_service();
    void configured_steps_are_skipped();
    void credentials_from_the_menu_keep_the_document_data();
    void credentials_from_the_menu_keep_the_document();
    void declining_the_services_sign_in_keeps_the_document_data();
    void declining_the_services_sign_in_keeps_the_document();
    void unwritable_settings_are_said_once_and_work_goes_on();
    void new_credentials_with_an_empty_field_are_refused();
    void welcome_text_after_new_credentials_data();
    void welcome_text_after_new_credentials();
    void apply_hint_once_per_run_data();
    void apply_hint_once_per_run();
};

void TestFirstRun::first_start_shows_dictionary_and_voice_pages()
{
    FirstRunEnv f(first_start());
    QVERIFY(f.env.ok());
    f.prefs().set_username(QStringLiteral("someone"));
    f.window->initial_configuration();
    QCOMPARE(f.shown, (QStringList{"DialogWithNext", "EnglishWidget", "SpeechWidget"}));
    QCOMPARE(f.sheets, (QList<bool>{true, true, true}));
    QCOMPARE(f.busy, (QList<bool>{true, true, true}));
    QVERIFY(!f.window->editor()->is_busy());
    QVERIFY(f.prefs().get_english_dict_configured());
    QVERIFY(f.prefs().get_voice_configured());
    // A user name is stored: the credentials count as configured.
    QVERIFY(f.prefs().get_credentials_configured());
    // The voice page stored the voice the service started with.
    QCOMPARE(f.prefs().get_voice(), f.env.speech->voice());
}

void TestFirstRun::first_run_waits_for_the_speech_service()
{
    FirstRunEnv f(first_start());
    QVERIFY(f.env.ok());
    f.prefs().set_username(QStringLiteral("someone"));
    // The steps speak and list the voices: not before the service started.
    f.window->set_speech_started(false);
    f.window->initial_configuration();
    QCoreApplication::processEvents();
    QVERIFY(f.shown.isEmpty());
    QVERIFY(!f.prefs().get_english_dict_configured());
    // Once it has, they run, from the event loop, and once.
    f.window->set_speech_started(true);
    QVERIFY(f.shown.isEmpty());
    QTRY_COMPARE(f.shown, (QStringList{"DialogWithNext", "EnglishWidget", "SpeechWidget"}));
    f.window->set_speech_started(true);
    QCoreApplication::processEvents();
    QCOMPARE(f.shown.size(), 3);
    QVERIFY(f.prefs().get_voice_configured());
}

void TestFirstRun::configured_steps_are_skipped()
{
    TestServices::Options options = first_start();
    options.settings = {{"InitialConfig/englishDictConfigured", "yes"},
                        {"InitialConfig/voiceConfigured", "no"},
                        {"InitialConfig/credentailsConfigured", "yes"}};
    FirstRunEnv f(options);
    QVERIFY(f.env.ok());
    f.window->initial_configuration();
    QCOMPARE(f.shown, QStringList{"SpeechWidget"});
    f.shown.clear();
    f.window->initial_configuration();
    QVERIFY(f.shown.isEmpty());
}

void TestFirstRun::credentials_from_the_menu_keep_the_document_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<bool>("accepted");
    const QList<QPair<const char *, Document>> documents = {
        {"empty new document", Document::EmptyNew},
        {"modified new document", Document::ModifiedNew},
        {"saved file", Document::Saved},
        {"saved file modified", Document::SavedModified},
        {"empty saved file", Document::SavedEmpty}};
    for (const auto &document : documents) {
        QTest::addRow("%s, declined", document.first) << document.second << false;
        QTest::addRow("%s, accepted", document.first) << document.second << true;
    }
}

void TestFirstRun::credentials_from_the_menu_keep_the_document()
{
    QFETCH(Document, document);
    QFETCH(bool, accepted);
    FirstRunEnv f(set_up_before());
    QVERIFY(f.env.ok());
    f.window->show();
    QString path;
    QVERIFY(open_document(f.env, *f.window, document, &path));
    const DocumentState before = state_of(*f.window);
    const QByteArray on_disk = path.isEmpty() ? QByteArray() : read_file(path);
    if (accepted) {
        f.answer = [](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("username"))->setText(QStringLiteral("someone"));
            dialog->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
            dialog->accept();
            return int(QDialog::Accepted);
        };
    }

    f.window->presentLoginDialog();
    QCOMPARE(f.shown, QStringList{"LoginDialog"});
    const QStringList said = f.env.prompter.message_texts();
    if (!accepted) {
        // The ordinary close: a modified document is offered for saving
        // (the fake answers Cancel, which keeps the window and the text).
        QCOMPARE(said.contains(kSaveQuestion), before.modified);
        QCOMPARE(f.window->isVisible(), before.modified);
        QCOMPARE(state_of(*f.window), before);
    } else {
        QVERIFY(!said.contains(kSaveQuestion));
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.prefs().get_username(), QStringLiteral("someone"));
        // The service's reply to the sign-in.
        f.env.prompter.messages.clear();
        f.window->on_reply_hints();
        const bool welcome_in_editor = document == Document::EmptyNew;
        QCOMPARE(f.window->editor()->toPlainText().startsWith(QStringLiteral("Welcome to Orvane.\n")),
                 welcome_in_editor);
        if (welcome_in_editor) {
            QVERIFY(f.env.prompter.messages.isEmpty());
        } else {
            QCOMPARE(state_of(*f.window), before);
            // Confirmed in a message instead (and spoken).
            QCOMPARE(f.env.prompter.messages.size(), 1);
            QVERIFY(
                f.env.prompter.message_texts().first().startsWith(QStringLiteral("Welcome to Orvane.\n")));
        }
        QCOMPARE(f.window->isWindowModified(), before.modified && !welcome_in_editor);
    }
    if (!path.isEmpty())
        QCOMPARE(read_file(path), on_disk);
}

void TestFirstRun::declining_the_services_sign_in_keeps_the_document_data()
{
    QTest::addColumn<Document>("document");
    QTest::newRow("modified new document") << Document::ModifiedNew;
    QTest::newRow("saved file modified") << Document::SavedModified;
}

void TestFirstRun::declining_the_services_sign_in_keeps_the_document()
{
    QFETCH(Document, document);
    FirstRunEnv f(set_up_before());
    QVERIFY(f.env.ok());
    QVERIFY(f.prefs().get_username().isEmpty());
    f.window->show();
    QString path;
    QVERIFY(open_document(f.env, *f.window, document, &path));
    const QString text = f.window->editor()->toPlainText();
    const QByteArray on_disk = path.isEmpty() ? QByteArray() : read_file(path);

    // Without stored credentials the correction asks for them in the
    // service's own dialog, which the user declines; then Cancel to the
    // save question.
    f.window->editor()->moveCursor(QTextCursor::Start);
    f.window->on_correct_text();
    QCOMPARE(f.shown, QStringList{"LoginDialog"});
    QCOMPARE(f.env.prompter.message_texts(), QStringList{kSaveQuestion});
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.window->editor()->toPlainText(), text);
    QVERIFY(f.window->editor()->document()->isModified());
    QCOMPARE(f.window->current_file_name(), path);
    if (!path.isEmpty())
        QCOMPARE(read_file(path), on_disk);

    // Don't Save lets the window close.
    f.env.prompter.buttons = {QMessageBox::Discard};
    f.window->on_correct_text();
    QVERIFY(!f.window->isVisible());
}

void TestFirstRun::unwritable_settings_are_said_once_and_work_goes_on()
{
    TestServices::Options options = first_start();
    options.unwritable = true;
    FirstRunEnv f(options);
    QVERIFY(f.env.ok());
    QVERIFY(!f.prefs().is_ini_writable());
    f.window->show();
    f.window->initial_configuration();
    const QStringList said = f.env.prompter.message_texts();
    QCOMPARE(said.size(), 1);
    QVERIFY(said.first().startsWith(QLatin1String("Orvane Quillory cannot save its settings and learned words")));
    QVERIFY(said.first().contains(f.env.data_dir()));
    // No first-run page, and the window stays for the user's work.
    QVERIFY(f.shown.isEmpty());
    QVERIFY(f.window->isVisible());

    // New credentials cannot be kept: the user is told whom to ask, and
    // for which folder.
    f.window->presentLoginDialog();
    QCOMPARE(f.env.prompter.message_texts().value(1),
             "Contact your Admin in order to change credentials\nfrom a user with administrative "
             "privileges:\ntrue for the folder "
                 + QDir::toNativeSeparators(f.env.data_dir()) + ".");
    QVERIFY(f.shown.isEmpty());
}

void TestFirstRun::new_credentials_with_an_empty_field_are_refused()
{
    FirstRunEnv f(first_start());
    QVERIFY(f.env.ok());
    f.window->show();
    QString said;
    f.answer = [&said](QDialog *dialog) {
        const auto edits = dialog->findChildren<QLineEdit *>();
        if (!edits.isEmpty())
            edits.first()->setText(QStringLiteral("someone"));
        dialog->accept();
        // Refused in the dialog itself, which says what is missing.
        said = static_cast<LoginDialog *>(dialog)->missing_message();
        return int(QDialog::Accepted);
    };
    f.window->presentLoginDialog();
    QCOMPARE(f.shown, QStringList{"LoginDialog"});
    QVERIFY(said.startsWith(QLatin1String("Please type both your user name\nand your password")));
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.prefs().get_username(), QString());
}

void TestFirstRun::welcome_text_after_new_credentials_data()
{
    // Whether the exchange left a user name stored.
    QTest::addColumn<bool>("named");
    QTest::newRow("user name stored") << true;
    QTest::newRow("no user name") << false;
}

void TestFirstRun::welcome_text_after_new_credentials()
{
    QFETCH(bool, named);
    FirstRunEnv f(first_start());
    QVERIFY(f.env.ok());
    f.prefs().set_voice_configured(true);
    f.prefs().set_english_dict_configured(true);
    // No user name: the credentials page, then the welcome text is sent.
    f.window->initial_configuration();
    QCOMPARE(f.shown.first(), QStringLiteral("DialogWithNext"));
    // The reply after new credentials: the editor shows the welcome.
    if (named)
        f.prefs().set_username(QStringLiteral("someone"));
    f.shown.clear();
    f.window->on_reply_hints();
    QVERIFY(f.window->editor()->toPlainText().startsWith(QStringLiteral("Welcome to Orvane.\n")));
    QVERIFY(f.window->editor()->toPlainText().endsWith(
        QStringLiteral("It is recommended to read the manual and follow the Best Practices.")));
    QCOMPARE(f.window->editor()->textCursor().position(), 11);
    QCOMPARE(f.prefs().get_credentials_configured(), named);
    QVERIFY(f.shown.isEmpty());
    // Later replies leave the text as it is and say no welcome again.
    const QString welcome = f.window->editor()->toPlainText();
    f.window->on_reply_hints();
    QCOMPARE(f.window->editor()->toPlainText(), welcome);
    QVERIFY(f.env.prompter.messages.isEmpty());
}

void TestFirstRun::apply_hint_once_per_run_data()
{
    QTest::addColumn<QString>("understood");
    QTest::addColumn<bool>("tick");  // "Don't show me this again"
    QTest::addColumn<int>("pages");
    QTest::newRow("not yet understood, ticked") << "no" << true << 1;
    QTest::newRow("not yet understood, not ticked") << "no" << false << 1;
    QTest::newRow("understood") << "yes" << true << 0;
}

void TestFirstRun::apply_hint_once_per_run()
{
    QFETCH(QString, understood);
    QFETCH(bool, tick);
    QFETCH(int, pages);
    TestServices::Options options;
    options.settings = {{"InitialConfig/applyUnderstood", understood}};
    FirstRunEnv f(options);
    QVERIFY(f.env.ok());
    QString first_text;
    f.answer = [&first_text, tick](QDialog *dialog) {
        first_text = dialog->findChild<QLabel *>(QStringLiteral("firstText"))->text();
        // Ticking the box stores the choice.
        dialog->findChild<QCheckBox *>(QStringLiteral("dontShowAgain"))->setChecked(tick);
        return int(QDialog::Accepted);
    };
    f.window->on_reply_hints();
    f.window->on_reply_hints();
    QCOMPARE(f.shown.size(), pages);
    if (pages) {
        QCOMPARE(first_text, QStringLiteral("Correct your text and apply the corrections\n"));
        QCOMPARE(f.prefs().get_apply_understood(), tick);
    }
}

QTEST_MAIN(TestFirstRun)
#include "test_first_run.moc"
