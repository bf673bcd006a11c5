// The Topics page: importing (files that are not topics refused before they
// reach the topics folder), exporting, loading and unloading, deleting,
// the two selections and their buttons, speaking names, and the list
// refreshed when the Learning page creates a topic.
#include "EntrySpeaker.h"
#include "LearningWidget.h"
#include "OPreferences.h"
#include "PageFixture.h"
#include "TopicsWidget.h"

#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// This hint is appended to an import summary only when at least one file was imported; rows where
// every file fails have no hint.
const QString kLoadHint = QStringLiteral("\nTo use the imported topic/s,\nplease select and load them below.\n\n"
                                         "To review the imported topic/s,\nselect tab Learning.");

template <typename T>
T *child(QWidget *page, const char *name)
{
    // Finds a descendant of any depth by object name, or returns null when no child of that type
    // carries the name.
    return page->findChild<T *>(QLatin1String(name));
}

void select_row(QWidget *page, const char *view_name, int row)
{
    auto *view = child<QListView>(page, view_name);
    // setCurrentIndex moves the view's current row and, through the view's selection command,
    // selects it as a click would.
    view->setCurrentIndex(view->model()->index(row, 0));
}

// Returns five button states in a fixed order: export, load, delete, speak, unload. The tests
// compare this against five-element lists.
QList<bool> enabled(QWidget *page)
{
    QList<bool> states;
    for (const char *name : {"exportButton", "loadButton", "deleteButton", "speakButton", "unloadButton"})
        states << page->findChild<QAbstractButton *>(QLatin1String(name))->isEnabled();
    return states;
}

} // namespace

class TestTopicsPage : public QObject
{
    Q_OBJECT
private slots:
    void importing_data();
    void importing();
    void import_refresh_keeps_buttons_but_no_selection();
    void exporting();
    void loading_and_unloading();
    void unloading_a_topic_that_is_not_in_use();
    void deleting();
    void selections_exclude_each_other();
    void speaking_a_name();
    void learning_page_creates_a_topic();
};

void TestTopicsPage::importing_data()
{
    QTest::addColumn<QStringList>("files");  // names of files in the fixture below
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("topics");  // all topics afterwards

    const QString not_topic = QStringLiteral("The file \"%1\" is not a topic file.\nNothing was imported from it.");
    QTest::newRow("one good") << QStringList{"birds.ovtopic"}
                              << QStringList{"Successfully imported 1 topic.\n" + kLoadHint}
                              << QStringList{"animals", "birds"};
    QTest::newRow("two good") << QStringList{"birds.ovtopic", "fish.ovtopic"}
                              << QStringList{"Successfully imported 2 topics.\n" + kLoadHint}
                              << QStringList{"animals", "birds", "fish"};
    // Files are imported in the given order. animals fails as already existing, birds succeeds,
    // and both results share one box with the counts after the per-file text.
    QTest::newRow("one of two fails")
        << QStringList{"animals.ovtopic", "birds.ovtopic"}
        << QStringList{"Topic \"animals\" is already existing.\nTo re-import, first delete it.\n\n"
                       "Successfully imported 1 topic.\nFailed to import 1 topic.\n" + kLoadHint}
        << QStringList{"animals", "birds"};
    // When nothing is imported, the per-file texts are joined by a blank line and no summary
    // follows.
    QTest::newRow("only failures")
        << QStringList{"binary.ovtopic", "words.ovtopic"}
        << QStringList{not_topic.arg("binary.ovtopic") + "\n\n" + not_topic.arg("words.ovtopic")}
        << QStringList{"animals"};
    QTest::newRow("a NUL inside a word") << QStringList{"nul.ovtopic"}
                                         << QStringList{not_topic.arg("nul.ovtopic")}
                                         << QStringList{"animals"};
    QTest::newRow("bad encoding") << QStringList{"latin1.ovtopic"}
                                  << QStringList{not_topic.arg("latin1.ovtopic")}
                                  << QStringList{"animals"};
    QTest::newRow("a character cut at the end") << QStringList{"cut.ovtopic"}
                                                << QStringList{not_topic.arg("cut.ovtopic")}
                                                << QStringList{"animals"};
    QTest::newRow("utf-8 letter at the end") << QStringList{"cafe.ovtopic"}
                                             << QStringList{"Successfully imported 1 topic.\n" + kLoadHint}
                                             << QStringList{"animals", "cafe"};
    // A name that starts with a dot is refused by the name check, which has its own text, not by
    // the content check.
    QTest::newRow("hidden name")
        << QStringList{".hidden.ovtopic"}
        << QStringList{"The topic name is not valid.\nUse letters, digits, blanks, underscores and hyphens."}
        << QStringList{"animals"};
    QTest::newRow("already existing") << QStringList{"animals.ovtopic"}
                                      << QStringList{"Topic \"animals\" is already existing.\nTo re-import, first delete it."}
                                      << QStringList{"animals"};
    QTest::newRow("missing") << QStringList{"missing.ovtopic"}
                             << QStringList{"Failed to read the file \"missing.ovtopic\"."}
                             << QStringList{"animals"};
    // An empty path list is the cancelled case: no message at all, and nothing is imported.
    QTest::newRow("cancelled") << QStringList() << QStringList() << QStringList{"animals"};
}

void TestTopicsPage::importing()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, topics);
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    // The files to import sit outside the topics folder, in an incoming folder of the test
    // environment.
    const QString incoming = f.env.file(QStringLiteral("incoming"));
    QVERIFY(QDir().mkpath(incoming));
    // Each file has fixed content, and the data rows pick which files to offer. The two entries
    // with embedded zero bytes pass an explicit length so the literal is not cut short.
    const QList<QPair<QString, QByteArray>> contents = {
        {"animals.ovtopic", "gnu L\r\ngnu 2\r\n"},
        {"birds.ovtopic", "kiwi L\r\nkiwi 1\r\nthe kiwi 1\r\n"},
        {"fish.ovtopic", ""},
        {"binary.ovtopic", QByteArray("gnu L\r\n\0\x01\x02", 10)},
        {"nul.ovtopic", QByteArray("kiwi L\r\nki\0wi 1\r\n", 17)},
        {"words.ovtopic", "just words\r\nwithout counts\r\n"},
        {"latin1.ovtopic", "caf\xE9 L\r\n"},
        {"cut.ovtopic", "kiwi L\r\nkiwi 1\r\n\xC3"},
        {"cafe.ovtopic", "kiwi 1\r\ncaf\xC3\xA9 L"},
        {".hidden.ovtopic", "gnu L\r\n"},
    };
    for (const auto &file : contents)
        QVERIFY(write_file(incoming + '/' + file.first, file.second));
    QStringList paths;
    for (const QString &name : files)
        paths << incoming + '/' + name;

    TopicsWidget page(f.env.services);
    // The prompter hands this list back when the page asks for files to import.
    f.env.prompter.path_lists << paths;
    child<QToolButton>(&page, "importButton")->click();
    QCOMPARE(f.env.prompter.captions, QStringList{"Import Topic Files"});
    QCOMPARE(f.env.prompter.message_texts(), messages);
    QCOMPARE(page.all_topics(), topics);
    // Hidden files are counted too, which proves a refused file such as .hidden.ovtopic never
    // reached the topics folder.
    QCOMPARE(QDir(f.env.data_dir() + "/Learning/topics").entryList(QDir::Files | QDir::Hidden).size(), topics.size());
    // The topic that was there is untouched.
    QCOMPARE(read_file(f.topic_path(QStringLiteral("animals"))), QByteArray());
}

void TestTopicsPage::import_refresh_keeps_buttons_but_no_selection()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    const QString birds = f.env.file(QStringLiteral("birds.ovtopic"));
    QVERIFY(write_file(birds, "kiwi L\r\n"));
    TopicsWidget page(f.env.services);
    select_row(&page, "allTopicsView", 0);
    f.env.prompter.path_lists << QStringList{birds};
    child<QToolButton>(&page, "importButton")->click();
    QCOMPARE(page.all_topics(), (QStringList{"animals", "birds"}));
    QVERIFY(!child<QListView>(&page, "allTopicsView")->selectionModel()->hasSelection());
    // After the refresh no row is selected, yet export, load, delete and speak stay enabled while
    // unload stays off.
    QCOMPARE(enabled(&page), (QList<bool>{true, true, true, true, false}));

    // Without a selection, export says so and the others do nothing.
    f.env.prompter.messages.clear();
    child<QPushButton>(&page, "exportButton")->click();
    QCOMPARE(f.env.prompter.message_texts(), QStringList{"No topics selected.\n\nSelect a topic to export."});
    // A refused export does not even create the desktop folder.
    QVERIFY(!QDir(f.desktop()).exists());
    child<QToolButton>(&page, "loadButton")->click();
    child<QPushButton>(&page, "deleteButton")->click();
    QVERIFY(page.topics_in_use().isEmpty());
    QCOMPARE(page.all_topics().size(), 2);
    // Load and delete add no message of their own, so the only message is export's.
    QCOMPARE(f.env.prompter.messages.size(), 1);
}

void TestTopicsPage::exporting()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    TopicsWidget page(f.env.services);
    select_row(&page, "allTopicsView", 0);
    child<QPushButton>(&page, "exportButton")->click();
    // Export copies the topic into the fixture's desktop folder as the name plus ".ovtopic".
    QVERIFY(QFile::exists(f.desktop() + "/animals.ovtopic"));
    QCOMPARE(f.env.prompter.message_texts(),
             QStringList{"Successfully exported 1 topic.\n\nFind the exported topic/s,\nat your Desktop\n"});

    // Once more: the copy on the desktop is not replaced.
    QVERIFY(write_file(f.desktop() + "/animals.ovtopic", "edited L\r\n"));
    f.env.prompter.messages.clear();
    child<QPushButton>(&page, "exportButton")->click();
    // A second export leaves the edited copy in place, says so, and then sums up with 0 exported
    // and 1 failed.
    QCOMPARE(f.env.prompter.message_texts(),
             (QStringList{"Topic \"animals\" is already at your Desktop.\nMove it to another locatation\nto allow re-export.",
                          "Successfully exported 0 topic.\nFailed to export 1 topic.\n"}));
    QCOMPARE(read_file(f.desktop() + "/animals.ovtopic"), QByteArray("edited L\r\n"));
}

void TestTopicsPage::loading_and_unloading()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("birds")));
    QVERIFY(f.create(QStringLiteral("animals")));
    TopicsWidget page(f.env.services);
    // Index 4 is the Topics tab. Storing it and then announcing tab 4 makes the page run its shown
    // handler, which fills the lists.
    page.set_tab_index(4);
    page.currentTabChanged(4);
    QCOMPARE(page.all_topics(), (QStringList{"animals", "birds"}));

    select_row(&page, "allTopicsView", 1);
    child<QToolButton>(&page, "loadButton")->click();
    QCOMPARE(page.topics_in_use(), QStringList{"birds"});
    QVERIFY(f.learning->has_topic(QStringLiteral("birds")));
    // The topics in use are stored as one string, with each name followed by a newline.
    QCOMPARE(f.env.prefs->get_topics_in_use(), QStringLiteral("birds\n"));
    // Loading clears the selection, so all five buttons end up disabled.
    QCOMPARE(enabled(&page), (QList<bool>{false, false, false, false, false}));
    QVERIFY(f.env.prompter.messages.isEmpty());

    // Loading it again: the learning object's refusal, the list unchanged.
    select_row(&page, "allTopicsView", 1);
    child<QToolButton>(&page, "loadButton")->click();
    // The refusal text comes from the learning object and is shown unchanged.
    QCOMPARE(f.env.prompter.message_texts(), QStringList{"This topic is already in use."});
    QCOMPARE(page.topics_in_use(), QStringList{"birds"});

    // The page shown again reads the topics in use.
    page.currentTabChanged(4);
    QCOMPARE(page.topics_in_use(), QStringList{"birds"});

    f.env.prompter.messages.clear();
    select_row(&page, "topicsInUseView", 0);
    // A row in the in-use view enables only speak and unload.
    QCOMPARE(enabled(&page), (QList<bool>{false, false, false, true, true}));
    child<QToolButton>(&page, "unloadButton")->click();
    QVERIFY(page.topics_in_use().isEmpty());
    QVERIFY(!f.learning->has_topic(QStringLiteral("birds")));
    QCOMPARE(f.env.prompter.message_texts(),
             QStringList{"To put this changes made into effect,\nplease restart Orvane Quillory."});
    QCOMPARE(enabled(&page), (QList<bool>{false, false, false, false, false}));

    // Topics loaded one after the other are listed in order.
    select_row(&page, "allTopicsView", 1);
    child<QToolButton>(&page, "loadButton")->click();
    select_row(&page, "allTopicsView", 0);
    child<QToolButton>(&page, "loadButton")->click();
    // birds is loaded before animals, yet the in-use list reads animals, birds.
    QCOMPARE(page.topics_in_use(), (QStringList{"animals", "birds"}));
}

void TestTopicsPage::unloading_a_topic_that_is_not_in_use()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("birds")));
    TopicsWidget page(f.env.services);
    select_row(&page, "allTopicsView", 0);
    child<QToolButton>(&page, "loadButton")->click();
    QString message;
    // The topic is taken out of use directly on the learning object, so the page still lists it
    // while the learning object no longer holds it.
    QCOMPARE(f.learning->remove_topic_from_use(QStringLiteral("birds"), message), 0);
    select_row(&page, "topicsInUseView", 0);
    child<QToolButton>(&page, "unloadButton")->click();
    QVERIFY(page.topics_in_use().isEmpty());
    // The page still drops the row from its in-use list, and it shows the learning object's error.
    QCOMPARE(f.env.prompter.message_texts(), QStringList{"System error. Failed to find topic inUse \"birds\"."});
}

void TestTopicsPage::deleting()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    QVERIFY(f.create(QStringLiteral("birds")));
    QString message;
    // birds is put in use before the page is built, so the page reads it as in use from the start.
    QCOMPARE(f.learning->push_topic_to_use(QStringLiteral("birds"), message), 0);
    TopicsWidget page(f.env.services);
    auto *remove = child<QPushButton>(&page, "deleteButton");

    // In use: kept, with the hint to unload it first.
    select_row(&page, "allTopicsView", 1);
    remove->click();
    QCOMPARE(f.env.prompter.message_texts(), QStringList{"The topic is in use\nFirst, unload the topic."});
    QCOMPARE(page.all_topics(), (QStringList{"animals", "birds"}));
    // After the refusal the selection is gone, and with it the delete button's enabled state.
    QVERIFY(!remove->isEnabled());

    // No keeps it; Yes removes it with its file.
    const QString question = QStringLiteral("Do you really want to remove the topic\nanimals\nfrom your \"All Topics\" list?\n");
    f.env.prompter.messages.clear();
    // Two answers are queued in order: the first delete is answered No and the second Yes.
    f.env.prompter.buttons << QMessageBox::No << QMessageBox::Yes;
    for (int i = 0; i < 2; ++i) {
        // The row is selected again on each pass, because every delete click clears the selection.
        select_row(&page, "allTopicsView", 0);
        remove->click();
    }
    QCOMPARE(f.env.prompter.message_texts(), (QStringList{question, question}));
    QCOMPARE(page.all_topics(), QStringList{"birds"});
    QVERIFY(!QFile::exists(f.topic_path(QStringLiteral("animals"))));
    // The file of the topic in use stays on disk.
    QVERIFY(QFile::exists(f.topic_path(QStringLiteral("birds"))));
}

void TestTopicsPage::selections_exclude_each_other()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    QVERIFY(f.create(QStringLiteral("birds")));
    TopicsWidget page(f.env.services);
    QCOMPARE(enabled(&page), (QList<bool>{false, false, false, false, false}));
    select_row(&page, "allTopicsView", 0);
    child<QToolButton>(&page, "loadButton")->click();
    select_row(&page, "allTopicsView", 1);
    // A row in the all-topics view enables every button except unload.
    QCOMPARE(enabled(&page), (QList<bool>{true, true, true, true, false}));
    // A click into the other view clears both; a second one selects.
    select_row(&page, "topicsInUseView", 0);
    QVERIFY(!child<QListView>(&page, "allTopicsView")->selectionModel()->hasSelection());
    QCOMPARE(enabled(&page), (QList<bool>{false, false, false, false, false}));
    // Clearing the current index lets the next setCurrentIndex on row 0 count as a change again,
    // and this time it selects the row.
    child<QListView>(&page, "topicsInUseView")->selectionModel()->clearCurrentIndex();
    select_row(&page, "topicsInUseView", 0);
    QCOMPARE(enabled(&page), (QList<bool>{false, false, false, true, true}));
}

void TestTopicsPage::speaking_a_name()
{
    PageFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.create(QStringLiteral("animals")));
    TopicsWidget page(f.env.services);
    // The spy watches the page's speaker object; one click must speak the selected name exactly
    // once.
    QSignalSpy spoken(page.speaker(), &EntrySpeaker::entrySpoken);
    select_row(&page, "allTopicsView", 0);
    child<QPushButton>(&page, "speakButton")->click();
    QCOMPARE(spoken.size(), 1);
    QCOMPARE(spoken.first().first().toString(), QStringLiteral("animals"));
}

void TestTopicsPage::learning_page_creates_a_topic()
{
    PageFixture f;
    QVERIFY(f.ok());
    {
        TopicsWidget topics(f.env.services);
        LearningWidget learning(f.env.services);
        child<QLineEdit>(&learning, "newTopicField")->setText(QStringLiteral("rivers"));
        child<QToolButton>(&learning, "newTopicButton")->click();
        // Creating a topic on the Learning page refreshes the Topics page at once, through the
        // learning object.
        QCOMPARE(topics.all_topics(), QStringList{"rivers"});
    }
    // The page gone, the learning object no longer tells it.
    QVERIFY(!f.learning->topics_page());
    // Creating another topic after the page is gone must still succeed, with no page left to
    // notify.
    QVERIFY(f.create(QStringLiteral("lakes")));
}

// As in the other test files, QTEST_MAIN supplies main, and the moc include serves the Q_OBJECT
// class declared in this file.
QTEST_MAIN(TestTopicsPage)
#include "test_topics_page.moc"
