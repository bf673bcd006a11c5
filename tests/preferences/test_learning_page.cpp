// The Learning page: the topic name check, creating a topic, learning from
// the editor and from files (converted when they are not plain text, never
// over a file of the user's), deleting and speaking learned words.
#include "CmTextEdit.h"
#include "EntrySpeaker.h"
#include "LearningWidget.h"
#include "PageFixture.h"
#include "PreferencesTabWidget.h"
#include "TextEdit.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The exact refusal both learn buttons must show when the topic box has no current item; it is
// compared whole, so any change to the page's wording fails no_topic_chosen.
const QString kNoTopic = QStringLiteral("No topic was selected.\nSelect an existing topic or create\na new topic for learning.");
// The tail that follows the word-count line in the success message of learning from the editor.
const QString kAfterLearning = QStringLiteral("To use the topic, load it at Topics screen.\nNew data will be used after restarting Orvane.");

// Finds a descendant by object name and returns null when nothing matches, so a renamed object in
// the page's form shows up here as a null pointer, not as a failed check.
template <typename T>
T *child(QWidget *page, const char *name)
{
    return page->findChild<T *>(QLatin1String(name));
}

// Selects by displayed text; findText gives -1 for an absent name, which clears the selection
// instead of failing, so later checks then run with no topic chosen.
void choose_topic(LearningWidget &page, const QString &name)
{
    page.topic_box()->setCurrentIndex(page.topic_box()->findText(name));
}

} // namespace

class TestLearningPage : public QObject
{
    Q_OBJECT
private:
    // One temporary directory serves as HOME for the whole run; QTemporaryDir removes it with its
    // contents when the test object is destroyed.
    QTemporaryDir home_;

private slots:
    void initTestCase()
    {
        // Converted documents go to the home folder's "Documents".
        QVERIFY(home_.isValid());
        // Set before any test builds a page, so converted_documents_dir resolves under the
        // temporary home and never under the real one.
        qputenv("HOME", home_.path().toUtf8());
    }
    // Runs before every test function and every data row. Wiping and recreating the home keeps a
    // Documents folder or file left by one test from deciding another; the "no Documents folder"
    // row, for instance, puts a plain file where that folder goes.
    void init()
    {
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
    }

    void topic_name_check_data();
    void topic_name_check();
    void creating_a_topic();
    void refused_topics_leave_the_box();
    void no_topic_chosen_data();
    void no_topic_chosen();
    void learning_from_the_editor();
    void learning_from_a_text_file();
    void converted_names_data();
    void converted_names();
    void converting_keeps_the_users_files();
    void converting_a_web_page();
    void converter_failures_data();
    void converter_failures();
    void deleting_words();
    void speaking_a_word();
    void speaking_stops_with_the_page();
    void showing_the_page_reads_the_topics_again();
};

// Each row gives a name, whether validate_topic_name accepts it, and either the name as rewritten
// or the single message shown. The rows bracket the limits: 31 characters pass and 32 fail; é,
// inside Latin-1, passes and U+0100, just past it, fails.
void TestLearningPage::topic_name_check_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result");  // the name after the check, or the refusal
    // Shared by every row refused for a character outside the allowed set; it must match the
    // page's text character for character.
    const QString only = QStringLiteral("Only English letters, digits, space, undescore, hyphen and curly brackets are allowed.");
    QTest::newRow("plain") << "Nursery 2_b-c" << true << "Nursery 2_b-c";
    QTest::newRow("latin-1 letter") << "caf\u00E9" << true << "caf\u00E9";
    QTest::newRow("curly brackets") << "a {b}" << true << "a {b}";
    // Both the backtick and the right single quote become an ASCII apostrophe, and the rewritten
    // name is accepted.
    QTest::newRow("backtick") << "it`s" << true << "it's";
    QTest::newRow("right quote") << "it\u2019s" << true << "it's";
    QTest::newRow("31 characters") << QString(31, 'a') << true << QString(31, 'a');
    QTest::newRow("empty") << "" << false << "Empty input.\nWrite your topic in the text area\nand click Add Topic.";
    QTest::newRow("32 characters") << QString(32, 'a') << false << "The topic name is too long.\nUse less than 32 characters.";
    QTest::newRow("tab") << "a\tb" << false << "Tabs, new-lines, etc. symbols\n are not allowed";
    QTest::newRow("new line") << "a\nb" << false << "Tabs, new-lines, etc. symbols\n are not allowed";
    QTest::newRow("slash") << "../etc" << false << only;
    QTest::newRow("dot") << "a.b" << false << only;
    QTest::newRow("round brackets") << "a (b)" << false << only;
    QTest::newRow("beyond latin-1") << "\u0100bc" << false << only;
}

// The name is compared after the call because validate_topic_name rewrites it in place, so "it`s"
// becomes "it's". On refusal only the one message is checked, not what the name became.
void TestLearningPage::topic_name_check()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(QString, result);
    // The prompter records each message, so the check needs no user input and its messages can be
    // compared.
    FakePrompter prompter;
    QWidget page;
    QCOMPARE(validate_topic_name(&prompter, &page, name), accepted);
    if (accepted) {
        QCOMPARE(name, result);
        QVERIFY(prompter.messages.isEmpty());
    } else {
        QCOMPARE(prompter.message_texts(), QStringList{result});
    }
}

// The fixture starts with one topic; a fresh page lists it without selecting it, which is why the
// current index is -1.
void TestLearningPage::creating_a_topic()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    LearningWidget page(f.env.services);
    QCOMPARE(page.topic_box()->count(), 1);
    QCOMPARE(page.topic_box()->currentIndex(), -1);

    // Leading and trailing spaces plus a backtick: the topic is created as "it's new", trimmed and
    // rewritten, and its file takes that name, not the raw text.
    child<QLineEdit>(&page, "newTopicField")->setText(QStringLiteral("  it`s new "));
    child<QToolButton>(&page, "newTopicButton")->click();
    QCOMPARE(page.topic_box()->currentText(), QStringLiteral("it's new"));
    QVERIFY(QFile::exists(f.topic_path(QStringLiteral("it's new"))));
    // After success the field is cleared, the new topic is current with an empty word list, and
    // exactly one confirmation message was shown.
    QVERIFY(child<QLineEdit>(&page, "newTopicField")->text().isEmpty());
    QVERIFY(page.words().isEmpty());
    QCOMPARE(f.env.prompter.message_texts().size(), 1);
    QVERIFY(f.env.prompter.message_texts().first().startsWith(QStringLiteral("This new empty Topic was successfully created.")));
}

// A blank name, trimmed to empty, and a duplicate each give their own message; neither adds an
// entry to the box or selects anything.
void TestLearningPage::refused_topics_leave_the_box()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    LearningWidget page(f.env.services);
    for (const QString &name : {QStringLiteral("   "), QStringLiteral("animals")}) {
        child<QLineEdit>(&page, "newTopicField")->setText(name);
        child<QToolButton>(&page, "newTopicButton")->click();
    }
    QCOMPARE(f.env.prompter.message_texts(),
             (QStringList{"Empty input.\nWrite your topic in the text area\nand click Add Topic.",
                          "This topic name is already used.\n\nTo create a new topic, provide a new topic name."}));
    QCOMPARE(page.topic_box()->count(), 1);
    QCOMPARE(page.topic_box()->currentIndex(), -1);
}

void TestLearningPage::no_topic_chosen_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("editor") << QByteArray("learnFromEditorButton");
    QTest::newRow("file") << QByteArray("learnFromFileButton");
}

// Runs once per learn button. The editor holds text, so the refusal comes from the missing topic,
// not from empty input; no caption means the file dialog never opened, and the topic file stays
// empty.
void TestLearningPage::no_topic_chosen()
{
    QFETCH(QByteArray, button);
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    TextEdit window(f.env.services);
    window.editor()->setPlainText(QStringLiteral("zorbling"));
    LearningWidget page(f.env.services);
    // Links the page to this window, whose editor the editor button learns from.
    PreferencesTabWidget::connect_page(&page, &window);
    child<QToolButton>(&page, button.constData())->click();
    QCOMPARE(f.env.prompter.message_texts(), QStringList{kNoTopic});
    QVERIFY(f.env.prompter.captions.isEmpty());
    QCOMPARE(read_file(f.topic_path(QStringLiteral("animals"))), QByteArray());
}

void TestLearningPage::learning_from_the_editor()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    TextEdit window(f.env.services);
    window.editor()->setPlainText(QStringLiteral("zorbling wuggle"));
    LearningWidget page(f.env.services);
    PreferencesTabWidget::connect_page(&page, &window);
    choose_topic(page, QStringLiteral("animals"));
    child<QToolButton>(&page, "learnFromEditorButton")->click();
    // The words come back sorted, not in the order they appear in the editor.
    QCOMPARE(page.words(), (QStringList{"wuggle", "zorbling"}));
    QCOMPARE(f.env.prompter.message_texts(),
             QStringList{"Learning completed successfully.\nThere are 2 new words learned.\n\n" + kAfterLearning});
    // Each learned word is stored as the line "word L" ended by CR LF, in the same sorted order;
    // startsWith allows whatever the file holds after them.
    QVERIFY(read_file(f.topic_path(QStringLiteral("animals"))).startsWith("wuggle L\r\nzorbling L\r\n"));

    // An empty editor: the learning object's message, the words as they were.
    window.editor()->clear();
    child<QToolButton>(&page, "learnFromEditorButton")->click();
    QCOMPARE(f.env.prompter.message_texts().last(),
             QStringLiteral("There's no text to learn from.\nProvide text in Orvane editor."));
    QCOMPARE(page.words().size(), 2);
}

// Two paths are queued in the prompter and used one per click: first an existing file with an
// upper-case .TXT suffix, then one that does not exist.
void TestLearningPage::learning_from_a_text_file()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    LearningWidget page(f.env.services);
    choose_topic(page, QStringLiteral("animals"));
    const QString notes = f.env.file(QStringLiteral("notes.TXT"));
    QVERIFY(write_file(notes, "glimber\n"));
    f.env.prompter.paths << notes << f.env.file(QStringLiteral("missing.txt"));
    child<QToolButton>(&page, "learnFromFileButton")->click();
    QCOMPARE(f.env.prompter.captions.first(), QStringLiteral("Import From a Text File"));
    QCOMPARE(page.words(), QStringList{"glimber"});
    // The .TXT file was read as plain text despite the upper-case suffix, so no conversion ran and
    // the converted documents folder was never created.
    QVERIFY(!QDir(LearningWidget::converted_documents_dir()).exists());

    // A file that cannot be read: its message, nothing lost.
    child<QToolButton>(&page, "learnFromFileButton")->click();
    QCOMPARE(f.env.prompter.message_texts().last(), QStringLiteral("Failed to open the file"));
    QCOMPARE(page.words(), QStringList{"glimber"});
    // The failed second attempt left both the word list and the stored line of the first learning
    // in place.
    QVERIFY(read_file(f.topic_path(QStringLiteral("animals"))).startsWith("glimber L\r\n"));
}

void TestLearningPage::converted_names_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // The converted name keeps everything before the last dot of the file name and adds ".txt", so
    // "archive.tar.gz" gives "archive.tar.txt". A name that starts with a dot is kept whole,
    // backslashes separate folders, and a dot in a folder name is not a suffix.
    QTest::newRow("suffix") << "/home/me/notes.rtf" << "notes.txt";
    QTest::newRow("two suffixes") << "/x/archive.tar.gz" << "archive.tar.txt";
    QTest::newRow("leading dot") << "/x/.profile" << ".profile.txt";
    QTest::newRow("no suffix") << "/x/README" << "README.txt";
    QTest::newRow("backslashes") << "C:\\docs\\notes.doc" << "notes.txt";
    QTest::newRow("dot in a folder") << "/x.y/notes" << "notes.txt";
}

void TestLearningPage::converted_names()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(converted_file_name(input), output);
}

void TestLearningPage::converting_keeps_the_users_files()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    LearningWidget page(f.env.services);
    TextConverter copy;
    // cp with %in and %out placeholders stands in as the converter, so the test needs no real one;
    // its output is an exact copy of the input.
    copy.program = QStringLiteral("cp");
    copy.arguments = QStringList{"%in", "%out"};
    page.set_text_converter(copy);
    choose_topic(page, QStringLiteral("animals"));

    // The user's own notes.txt stays as it was; the copy takes another name.
    const QString documents = LearningWidget::converted_documents_dir();
    QVERIFY(QDir().mkpath(documents));
    QVERIFY(write_file(documents + "/notes.txt", "mine\n"));
    // Quotes, spaces and $( ) in the name must reach cp as one argument, unchanged; the copy then
    // appears under the same base name with .txt.
    const QString input = f.env.file(QStringLiteral("notes \"quoted\" $(x).rtf"));
    QVERIFY(write_file(input, "plinkety\n"));
    f.env.prompter.paths << input;
    child<QToolButton>(&page, "learnFromFileButton")->click();
    QCOMPARE(read_file(documents + "/notes.txt"), QByteArray("mine\n"));
    QCOMPARE(read_file(documents + "/notes \"quoted\" $(x).txt"), QByteArray("plinkety\n"));
    QCOMPARE(page.words(), QStringList{"plinkety"});

    // This input would convert to notes.txt, which already exists, so the copy is written as
    // "notes (2).txt" and the user's file keeps its contents.
    f.env.prompter.paths << f.env.file(QStringLiteral("notes.rtf"));
    QVERIFY(write_file(f.env.file(QStringLiteral("notes.rtf")), "quibble\n"));
    child<QToolButton>(&page, "learnFromFileButton")->click();
    QCOMPARE(read_file(documents + "/notes.txt"), QByteArray("mine\n"));
    QCOMPARE(read_file(documents + "/notes (2).txt"), QByteArray("quibble\n"));
    // Words from both learnings accumulate in the topic and are listed sorted.
    QCOMPARE(page.words(), (QStringList{"plinkety", "quibble"}));
}

void TestLearningPage::converting_a_web_page()
{
    // Uses the default converter program and skips the test when it is not on PATH.
    if (QStandardPaths::findExecutable(TextConverter().program).isEmpty())
        QSKIP("the text converter is not installed (scripts/deps/app.apt)");
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    LearningWidget page(f.env.services);
    choose_topic(page, QStringLiteral("animals"));
    const QString input = f.env.file(QStringLiteral("page.html"));
    QVERIFY(write_file(input, "<html><body><p>A <b>zorbling</b> wuggle</p></body></html>"));
    f.env.prompter.paths << input;
    child<QToolButton>(&page, "learnFromFileButton")->click();
    QVERIFY(page.words().contains(QStringLiteral("wuggle")));
    QVERIFY(page.words().contains(QStringLiteral("zorbling")));
    // The markup is gone before learning, so a tag name does not become a word, and the converted
    // text is kept as page.txt.
    QVERIFY(!page.words().contains(QStringLiteral("html")));
    QVERIFY(QFile::exists(LearningWidget::converted_documents_dir() + "/page.txt"));
}

// Each row sets the converter's program and arguments and gives the one message expected. The "too
// slow" row relies on finish_ms being set to 300 below, far under the ten-second sleep.
void TestLearningPage::converter_failures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("documents_is_a_file");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing program") << "/nonexistent/quillory-converter" << QStringList{"%in", "%out"} << false
                                     << "System output error.";
    QTest::newRow("fails") << "false" << QStringList() << false << "Output error.";
    QTest::newRow("writes nothing") << "true" << QStringList() << false << "Output error.";
    QTest::newRow("too slow") << "sleep" << QStringList{"10"} << false << "Output error.";
    // A plain file stands where the Documents folder should be, so the folder cannot be made and
    // the permissions message is shown.
    QTest::newRow("no Documents folder") << "cp" << QStringList{"%in", "%out"} << true
                                         << "Not enough administrative\npermissions for this user.";
}

void TestLearningPage::converter_failures()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, documents_is_a_file);
    QFETCH(QString, message);
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    LearningWidget page(f.env.services);
    TextConverter converter;
    converter.program = program;
    converter.arguments = arguments;
    converter.finish_ms = 300;
    page.set_text_converter(converter);
    choose_topic(page, QStringLiteral("animals"));
    if (documents_is_a_file)
        QVERIFY(write_file(LearningWidget::converted_documents_dir(), "a file"));
    const QString input = f.env.file(QStringLiteral("notes.odt"));
    QVERIFY(write_file(input, "glimber\n"));
    f.env.prompter.paths << input;
    child<QToolButton>(&page, "learnFromFileButton")->click();
    // Every failure shows exactly one message, learns no words and leaves the topic file empty.
    QCOMPARE(f.env.prompter.message_texts(), QStringList{message});
    QVERIFY(page.words().isEmpty());
    QCOMPARE(read_file(f.topic_path(QStringLiteral("animals"))), QByteArray());
}

void TestLearningPage::deleting_words()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    QString message;
    // Words are learned through the learning object directly; 0 is taken as success, and the file
    // is captured to prove a refused delete leaves it byte for byte.
    QCOMPARE(f.learning->learn_from_editor_text_to_topic(QStringLiteral("animals"), message,
                                                         QStringLiteral("wuggle zorbling")), 0);
    const QByteArray before = read_file(f.topic_path(QStringLiteral("animals")));
    LearningWidget page(f.env.services);
    choose_topic(page, QStringLiteral("animals"));
    auto *view = child<QListView>(&page, "wordsView");
    auto *remove = child<QPushButton>(&page, "deleteButton");
    // Delete is disabled until a word is selected; row 1 is "zorbling" because the list is sorted.
    QVERIFY(!remove->isEnabled());
    view->setCurrentIndex(view->model()->index(1, 0));
    QVERIFY(remove->isEnabled());
    QVERIFY(child<QPushButton>(&page, "speakButton")->isEnabled());

    // Answers are queued in the prompter and used in order: No for this click, Yes for the next.
    f.env.prompter.buttons << QMessageBox::No;
    remove->click();
    QCOMPARE(f.env.prompter.message_texts(),
             QStringList{"Do you really want to remove the word\nzorbling\nfrom the topic?"});
    QCOMPARE(page.words(), (QStringList{"wuggle", "zorbling"}));
    QCOMPARE(read_file(f.topic_path(QStringLiteral("animals"))), before);
    // Even after a No the selection is cleared and the button disabled again, which is why row 1
    // is selected anew before the second click.
    QVERIFY(!remove->isEnabled());

    view->setCurrentIndex(view->model()->index(1, 0));
    f.env.prompter.buttons << QMessageBox::Yes;
    remove->click();
    QCOMPARE(page.words(), QStringList{"wuggle"});
    const QByteArray after = read_file(f.topic_path(QStringLiteral("animals")));
    QVERIFY(!after.contains("zorbling"));
    // Only the deleted word's line goes; wuggle's line still opens the file.
    QVERIFY(after.startsWith("wuggle L\r\n"));
}

void TestLearningPage::speaking_a_word()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    QString message;
    QCOMPARE(f.learning->learn_from_editor_text_to_topic(QStringLiteral("animals"), message,
                                                         QStringLiteral("wuggle")), 0);
    LearningWidget page(f.env.services);
    choose_topic(page, QStringLiteral("animals"));
    // The spy counts entrySpoken; one click on Speak must emit it once, carrying the selected
    // word.
    QSignalSpy spoken(page.speaker(), &EntrySpeaker::entrySpoken);
    auto *view = child<QListView>(&page, "wordsView");
    view->setCurrentIndex(view->model()->index(0, 0));
    child<QPushButton>(&page, "speakButton")->click();
    QCOMPARE(spoken.size(), 1);
    QCOMPARE(spoken.first().first().toString(), QStringLiteral("wuggle"));
}

void TestLearningPage::speaking_stops_with_the_page()
{
    TestServices env;
    QVERIFY(env.ok());
    auto owner = std::make_unique<QObject>();
    // Built directly with a plain QObject as parent, so its lifetime can be ended while entries
    // still wait.
    auto *speaker = new EntrySpeaker(env.services.speech, owner.get());
    QSignalSpy spoken(speaker, &EntrySpeaker::entrySpoken);
    // The empty entry is skipped: after "one" is spoken, only "two" and "three" wait.
    speaker->speak({"one", "", "two", "three"});
    // The first at once, the next after the pause, without a nested loop.
    QCOMPARE(spoken.size(), 1);
    QCOMPARE(speaker->waiting(), (QStringList{"two", "three"}));
    QTRY_COMPARE_WITH_TIMEOUT(spoken.size(), 2, 5000);
    QCOMPARE(spoken.last().first().toString(), QStringLiteral("two"));
    // Destroying the owner deletes the speaker as its child; waiting a pause plus 200 ms gives any
    // pending timer time to fire, and the count must stay at 2.
    owner.reset();
    // Nothing is left to fire after the owner is gone.
    QTest::qWait(EntrySpeaker::kPauseMs + 200);
    QCOMPARE(spoken.size(), 2);
}

void TestLearningPage::showing_the_page_reads_the_topics_again()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    LearningWidget page(f.env.services);
    // The page is told its own tab index. A change to another index leaves the box as it was; a
    // change to its own index reads the topics again, so a topic deleted meanwhile disappears and
    // the selection and words are cleared.
    page.set_tab_index(3);
    choose_topic(page, QStringLiteral("animals"));
    QCOMPARE(page.topic_box()->currentText(), QStringLiteral("animals"));
    page.currentTabChanged(4);  // another page's tab
    QCOMPARE(page.topic_box()->currentText(), QStringLiteral("animals"));
    QCOMPARE(f.learning->delete_topic(QStringLiteral("animals")), 0);
    page.currentTabChanged(3);
    QCOMPARE(page.topic_box()->count(), 0);
    QCOMPARE(page.topic_box()->currentIndex(), -1);
    QVERIFY(page.words().isEmpty());
}

// Creates the application object and runs the private slots in declaration order; the moc include
// is needed because the Q_OBJECT class lives in this file.
QTEST_MAIN(TestLearningPage)
#include "test_learning_page.moc"
