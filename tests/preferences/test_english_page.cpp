// The English page: the variant choice (normal and first-run form), the
// description window's switches, and the personal dictionary with its file:
// the word check, adding from the page and from the editor, deleting, and
// files that are odd, damaged or cannot be opened.
#include "EnglishWidget.h"
#include "FileSizeLimit.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "PreferencesTabWidget.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "WordCompletionMap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

// A page's services with a word set and a prediction store of their own;
// the personal dictionary file lies in the services' data directory.
struct Fixture
{
    explicit Fixture(const TestServices::Options &options = TestServices::Options()) : env(options)
    {
        env.services.personal = &personal;
        env.services.prediction_map = &map;
    }

    QString path() const { return env.data_dir() + QStringLiteral("/Personal/personal-dict.txt"); }

    void write_file(const QByteArray &bytes) const
    {
        QDir().mkpath(env.data_dir() + QStringLiteral("/Personal"));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    QByteArray file() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Whether the prediction store learned the word (its prefixes are keys).
    bool predicted(const QString &word) const
    {
        return map.learned_items().contains(word.left(word.size() - 1).toUtf8());
    }

    QString stored(const char *key) const
    {
        QSettings file(env.data_dir() + QLatin1Char('/') + QLatin1String(OPreferences::kSettingsFileName),
                       QSettings::IniFormat);
        return file.value(QLatin1String(key)).toString();
    }

    TestServices env;
    PersonalDictionary personal;
    WordCompletionMap map;
};

QLineEdit *field(EnglishWidget &page) { return page.findChild<QLineEdit *>("wordField"); }
QPushButton *button(EnglishWidget &page, const char *name) { return page.findChild<QPushButton *>(name); }
QComboBox *variants(EnglishWidget &page) { return page.findChild<QComboBox *>("englishDictionary"); }
QListView *view(EnglishWidget &page) { return page.findChild<QListView *>("personalWords"); }

// Types a word and presses Add (or Return in the word field); the question
// is answered with `answer`.
void add_from_page(Fixture &f, EnglishWidget &page, const QString &word,
                   QMessageBox::StandardButton answer = QMessageBox::Yes, bool by_return = false)
{
    f.env.prompter.buttons = {answer};
    field(page)->setText(word);
    if (by_return)
        QTest::keyClick(field(page), Qt::Key_Return);
    else
        button(page, "addWord")->click();
}

void select_row(EnglishWidget &page, int row)
{
    QListView *list = view(page);
    list->setCurrentIndex(list->model()->index(row, 0));
}

const QString kWordTooLong = QStringLiteral("The word is too long.");
const QString kNotLetters = QStringLiteral("Only English letters and digits\nare allowed.");
const QString kSpaces = QStringLiteral("Spaces, tabs, etc\n are not allowed");
const QString kEmpty = QStringLiteral("Empty input.\nWrite your word in the text area\nand click Add.");
const QString kOpenError = QStringLiteral("Error when trying to open\nthe data at persistant storage.");

} // namespace

class TestEnglishPage : public QObject
{
    Q_OBJECT
private slots:
    // The variant.
    void variant_shown_from_the_settings_data();
    void variant_shown_from_the_settings();
    void choosing_a_variant_stores_it_and_tells_the_window();
    void first_run_form_starts_from_us_and_shows_no_notice();
    void select_dictionary_takes_any_case();
    void opening_the_preferences_shows_the_stored_variant();
    void description_switches_are_stored();

    // The word check.
    void word_check_data();
    void word_check();

    // The file and the list.
    void loading_the_file_data();
    void loading_the_file();
    void adding_appends_one_line_data();
    void adding_appends_one_line();
    void apostrophe_forms_are_one_word();
    void answering_no_adds_nothing();
    void deleting_rewrites_the_file_sorted();
    void a_word_held_twice_stays_after_one_is_deleted();
    void a_rewrite_failing_part_way_keeps_the_file_data();
    void a_rewrite_failing_part_way_keeps_the_file();
    void adding_from_the_editor();
    void a_file_that_cannot_be_opened();
    void selections_exclude_each_other();
};

// ---- The variant -----------------------------------------------------------

void TestEnglishPage::variant_shown_from_the_settings_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UK") << "UK" << "UK English";
    QTest::newRow("lower case") << "za" << "South African English";
    QTest::newRow("nothing stored") << "" << "US English";
    QTest::newRow("not a variant") << "FR" << "US English";
}

void TestEnglishPage::variant_shown_from_the_settings()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    TestServices::Options options;
    options.settings = {{"Dictionaries/English", stored}};
    Fixture f(options);
    QVERIFY(f.env.ok());
    const QString before = f.stored("Dictionaries/English");
    EnglishWidget page(f.env.services, false);
    QCOMPARE(variants(page)->currentText(), shown);
    QCOMPARE(variants(page)->count(), 6);
    // Building the page stores nothing and says nothing.
    QCOMPARE(f.stored("Dictionaries/English"), before);
    QVERIFY(f.env.prompter.messages.isEmpty());
}

void TestEnglishPage::choosing_a_variant_stores_it_and_tells_the_window()
{
    Fixture f;
    QVERIFY(f.env.ok());
    TextEdit window(f.env.services);
    window.connection_manager();  // the spelling client exists and takes the variant
    EnglishWidget page(f.env.services, false);
    PreferencesTabWidget::connect_page(&page, &window);
    variants(page)->setCurrentIndex(4);
    QCOMPARE(f.stored("Dictionaries/English"), QStringLiteral("UK"));
    QCOMPARE(f.env.prompter.message_texts(), QStringList{restart_notice()});
    variants(page)->setCurrentIndex(0);
    QCOMPARE(f.stored("Dictionaries/English"), QStringLiteral("AU"));
    QCOMPARE(f.env.prompter.messages.size(), 2);
    // An index without a variant stores nothing.
    page.dictionary_selected(-1);
    page.dictionary_selected(6);
    QCOMPARE(f.stored("Dictionaries/English"), QStringLiteral("AU"));
    QCOMPARE(f.env.prompter.messages.size(), 2);
}

void TestEnglishPage::first_run_form_starts_from_us_and_shows_no_notice()
{
    TestServices::Options options;
    options.settings = {{"Dictionaries/English", "NZ"}};
    Fixture f(options);
    QVERIFY(f.env.ok());
    EnglishWidget page(f.env.services, true);
    QCOMPARE(variants(page)->currentText(), QStringLiteral("US English"));
    QCOMPARE(f.stored("Dictionaries/English"), QStringLiteral("US"));
    // Only the variant and the Next button: no personal dictionary.
    QVERIFY(!view(page));
    QVERIFY(!field(page));
    QVERIFY(!QFile::exists(f.path()));
    variants(page)->setCurrentIndex(1);
    QCOMPARE(f.stored("Dictionaries/English"), QStringLiteral("CA"));
    QVERIFY(f.env.prompter.messages.isEmpty());

    page.show();
    button(page, "nextButton")->click();
    QVERIFY(!page.isVisible());
}

void TestEnglishPage::select_dictionary_takes_any_case()
{
    Fixture f;
    QVERIFY(f.env.ok());
    EnglishWidget page(f.env.services, false);
    page.select_dictionary(QStringLiteral("ca"));
    QCOMPARE(variants(page)->currentIndex(), 1);
    page.select_dictionary(QStringLiteral("Canada"));
    page.select_dictionary(QString());
    QCOMPARE(variants(page)->currentIndex(), 1);
}

void TestEnglishPage::opening_the_preferences_shows_the_stored_variant()
{
    Fixture f;
    QVERIFY(f.env.ok());
    TextEdit window(f.env.services);
    const auto tabs = PreferencesTabWidget::build(&window, f.env.services);
    auto *page = qobject_cast<EnglishWidget *>(tabs->widget(int(PreferencesTabWidget::Tab::English)));
    QVERIFY(page);
    // The first run stored another variant meanwhile.
    f.env.prefs->set_english_dictionary(QStringLiteral("ZA"));
    window.on_preferences();
    QCOMPARE(variants(*page)->currentText(), QStringLiteral("South African English"));
    // Shown as stored; the user changed nothing, so no restart notice.
    QCOMPARE(f.stored("Dictionaries/English"), QStringLiteral("ZA"));
    window.on_preferences();
    QVERIFY(f.env.prompter.messages.isEmpty());
    // The user's own choice brings it.
    variants(*page)->setCurrentIndex(variants(*page)->findText(QStringLiteral("UK English")));
    QCOMPARE(f.env.prompter.message_texts(), QStringList{restart_notice()});

    // The page becomes the current tab: the word field takes the focus.
    variants(*page)->setFocus();
    tabs->setCurrentIndex(int(PreferencesTabWidget::Tab::English));
    QCOMPARE(page->focusWidget(), field(*page));
    QCOMPARE(window.focusWidget(), nullptr);
    // Closing the preferences gives the text its keyboard back: typing
    // goes into the document, not nowhere, nor into the box that Qt may
    // have given the focus meanwhile.
    auto *style_box = window.findChild<QComboBox *>();
    QVERIFY(style_box);
    style_box->setFocus();
    tabs->close();
    QCOMPARE(window.focusWidget(), window.editor());
}

void TestEnglishPage::description_switches_are_stored()
{
    Fixture f;
    QVERIFY(f.env.ok());
    EnglishWidget page(f.env.services, false);
    auto *standalone = page.findChild<QCheckBox *>("descriptionsStandalone");
    auto *mute = page.findChild<QCheckBox *>("descriptionsMute");
    QVERIFY(!standalone->isChecked());
    QVERIFY(!mute->isChecked());
    standalone->click();
    mute->click();
    QVERIFY(f.env.prefs->get_descriptions_standalone());
    QVERIFY(f.env.prefs->get_descriptions_mute());
    mute->click();
    QVERIFY(!f.env.prefs->get_descriptions_mute());
    QVERIFY(f.env.prompter.messages.isEmpty());
}

// ---- The word check ----------------------------------------------------------

void TestEnglishPage::word_check_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("result");   // the corrected word
    QTest::addColumn<QString>("message");  // the reason shown when refused
    QTest::newRow("plain") << "colour" << true << "colour" << "";
    QTest::newRow("digits") << "mp3" << true << "mp3" << "";
    QTest::newRow("32 characters") << QString(32, 'a') << true << QString(32, 'a') << "";
    QTest::newRow("33 characters") << QString(33, 'a') << false << "" << kWordTooLong;
    QTest::newRow("apostrophe") << "don't" << true << "don't" << "";
    QTest::newRow("backtick") << "don`t" << true << "don't" << "";
    QTest::newRow("right quote") << QString("don") + QChar(0x2019) + "t" << true << "don't" << "";
    QTest::newRow("e acute") << QString("caf") + QChar(0xE9) << true << QString("caf") + QChar(0xE9) << "";
    QTest::newRow("omega") << QString("ohm") + QChar(0x03A9) << false << "" << kNotLetters;
    QTest::newRow("hyphen") << "well-known" << false << "" << kNotLetters;
    QTest::newRow("full stop") << "etc." << false << "" << kNotLetters;
    QTest::newRow("blank inside") << "two words" << false << "" << kSpaces;
    QTest::newRow("tab") << "two\twords" << false << "" << kSpaces;
    QTest::newRow("empty") << "" << false << "" << kEmpty;
}

void TestEnglishPage::word_check()
{
    QFETCH(QString, word);
    QFETCH(bool, accepted);
    QFETCH(QString, result);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY(f.env.ok());
    EnglishWidget page(f.env.services, false);
    QCOMPARE(page.validate_and_correct_word(word), accepted);
    if (accepted) {
        QCOMPARE(word, result);
        QVERIFY(f.env.prompter.messages.isEmpty());
        return;
    }
    QCOMPARE(f.env.prompter.message_texts(), QStringList{message});

    // Refused on the page: nothing asked, nothing stored.
    f.env.prompter.messages.clear();
    add_from_page(f, page, word);
    QCOMPARE(f.env.prompter.message_texts(), QStringList{message});
    QVERIFY(page.word_list().isEmpty());
    QVERIFY(f.file().isEmpty());
}

// ---- The file and the list ---------------------------------------------------

void TestEnglishPage::loading_the_file_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("no file") << QByteArray() << QStringList();
    QTest::newRow("sorted on loading") << QByteArray("pear\r\napple\r\n") << QStringList{"apple", "pear"};
    QTest::newRow("blank lines and spaces") << QByteArray("\r\n  \r\n\t\r\nword  \r\n\r\n")
                                            << QStringList{"word"};
    QTest::newRow("line feeds only, no last end") << QByteArray("bee\nant") << QStringList{"ant", "bee"};
    QTest::newRow("a word twice") << QByteArray("same\r\nsame\r\n") << QStringList{"same", "same"};
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9\r\n") << QStringList{QString("caf") + QChar(0xE9)};
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf" "first\r\nsecond\r\n")
                                     << QStringList{"first", "second"};
    QTest::newRow("Latin-1") << QByteArray("caf\xe9\r\n") << QStringList{QString("caf") + QChar(0xE9)};
    // The last bytes of the file, with no line end after them.
    QTest::newRow("Latin-1 at the end of the file") << QByteArray("tea\r\ncaf\xe9")
                                                    << QStringList{QString("caf") + QChar(0xE9), "tea"};
    QTest::newRow("UTF-8 at the end of the file") << QByteArray("tea\r\ncaf\xc3\xa9")
                                                  << QStringList{QString("caf") + QChar(0xE9), "tea"};
    QTest::newRow("UTF-8 cut at the end of a line") << QByteArray("caf\xc3\r\n")
                                                    << QStringList{QString("caf") + QChar(0xC3)};
    // A line no word could make is skipped; the lines after it are read.
    QTest::newRow("line too long") << QByteArray(5000, 'x') + "\r\nafter\r\n" << QStringList{"after"};
    QTest::newRow("253 bytes") << QByteArray(253, 'y') + "\r\n" << QStringList{QString(253, 'y')};
    QTest::newRow("254 bytes") << QByteArray(254, 'y') + "\r\n" << QStringList();
    QTest::newRow("NUL bytes") << QByteArray("a\0b\r\nok\r\n", 9) << QStringList{QString("a") + QChar(0) + "b", "ok"};
}

void TestEnglishPage::loading_the_file()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, words);
    Fixture f;
    QVERIFY(f.env.ok());
    if (!content.isEmpty())
        f.write_file(content);
    EnglishWidget page(f.env.services, false);
    QCOMPARE(page.word_list(), words);
    QCOMPARE(view(page)->model()->rowCount(), words.size());
    QCOMPARE(page.personal_path(), QFileInfo(f.path()).absoluteFilePath());
    QVERIFY(QFile::exists(f.path()));  // created when missing
    for (const QString &word : words) {
        QVERIFY(f.personal.contains(word));
        QVERIFY(f.predicted(word));
    }
    QVERIFY(f.env.prompter.messages.isEmpty());
    QCOMPARE(f.file(), content);  // reading changes nothing
}

void TestEnglishPage::adding_appends_one_line_data()
{
    QTest::addColumn<bool>("by_return");
    QTest::newRow("Add button") << false;
    QTest::newRow("Return in the word field") << true;
}

void TestEnglishPage::adding_appends_one_line()
{
    QFETCH(bool, by_return);
    Fixture f;
    QVERIFY(f.env.ok());
    f.write_file("zebra\r\n");
    EnglishWidget page(f.env.services, false);
    add_from_page(f, page, QStringLiteral("  colour "), QMessageBox::Yes, by_return);
    QCOMPARE(f.env.prompter.message_texts(),
             QStringList{"Do you really want to add the word\ncolour\nto your Personal Dictionary?"});
    QCOMPARE(f.file(), QByteArray("zebra\r\ncolour\r\n"));
    QCOMPARE(page.word_list(), (QStringList{"colour", "zebra"}));  // new words first
    QVERIFY(f.personal.contains("colour"));
    QVERIFY(f.personal.contains("Colour"));
    QVERIFY(f.predicted("colour"));
    QVERIFY(field(page)->text().isEmpty());
    QVERIFY(!button(page, "deleteWord")->isEnabled());

    // A word of 32 letters with accents is written whole.
    const QString long_word = QString(32, QChar(0xE9));
    add_from_page(f, page, long_word);
    QCOMPARE(f.file(), QByteArray("zebra\r\ncolour\r\n") + long_word.toUtf8() + "\r\n");
    EnglishWidget again(f.env.services, false);
    QVERIFY(again.word_list().contains(long_word));
}

void TestEnglishPage::apostrophe_forms_are_one_word()
{
    Fixture f;
    QVERIFY(f.env.ok());
    EnglishWidget page(f.env.services, false);
    add_from_page(f, page, QStringLiteral("isn`t"));
    QCOMPARE(f.file(), QByteArray("isn't\r\n"));
    f.env.prompter.messages.clear();
    add_from_page(f, page, QStringLiteral("isn't"));
    QCOMPARE(f.env.prompter.message_texts(),
             QStringList{"Word \"isn't\" is a duplicate.\n\nThe word is already in your Personal Dictionary."});
    QCOMPARE(f.file(), QByteArray("isn't\r\n"));
}

void TestEnglishPage::answering_no_adds_nothing()
{
    Fixture f;
    QVERIFY(f.env.ok());
    EnglishWidget page(f.env.services, false);
    add_from_page(f, page, QStringLiteral("colour"), QMessageBox::No);
    QVERIFY(f.file().isEmpty());
    QVERIFY(page.word_list().isEmpty());
    QVERIFY(!f.personal.contains("colour"));
    QCOMPARE(field(page)->text(), QStringLiteral("colour"));
}

void TestEnglishPage::deleting_rewrites_the_file_sorted()
{
    Fixture f;
    QVERIFY(f.env.ok());
    f.write_file("melon\r\nbanana\r\n");
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
    QVERIFY(QFile::setPermissions(f.path(), mode));
    EnglishWidget page(f.env.services, false);
    add_from_page(f, page, QStringLiteral("apple"));
    add_from_page(f, page, QStringLiteral("cherry"));
    QCOMPARE(f.file(), QByteArray("melon\r\nbanana\r\napple\r\ncherry\r\n"));
    QCOMPARE(page.word_list(), (QStringList{"cherry", "apple", "banana", "melon"}));

    select_row(page, 3);  // melon
    QVERIFY(button(page, "deleteWord")->isEnabled());
    f.env.prompter.messages.clear();
    f.env.prompter.buttons = {QMessageBox::No};
    button(page, "deleteWord")->click();
    QCOMPARE(f.env.prompter.message_texts(),
             QStringList{"Do you really want to remove the word\nmelon\nfrom your Personal Dictionary?"});
    QCOMPARE(page.word_list().size(), 4);

    f.env.prompter.buttons = {QMessageBox::Yes};
    button(page, "deleteWord")->click();
    QCOMPARE(f.file(), QByteArray("apple\r\nbanana\r\ncherry\r\n"));
    QCOMPARE(page.word_list(), (QStringList{"apple", "banana", "cherry"}));
    QVERIFY(!f.personal.contains("melon"));
    QVERIFY(!f.personal.contains("Melon"));
    QVERIFY(!button(page, "deleteWord")->isEnabled());
    // The file written again is the user's alone, as before.
    QCOMPARE(QFile::permissions(f.path()) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser), mode);
}

void TestEnglishPage::a_rewrite_failing_part_way_keeps_the_file_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("adding");  // a word added from the page, else one deleted
    QTest::addColumn<QString>("message");
    const QString rewrite = QStringLiteral("Error writing the data.");
    // Written as it goes, or first kept whole in the file's buffer.
    QTest::newRow("large") << 4000 << false << rewrite;
    QTest::newRow("small") << 600 << false << rewrite;
    const QString append = QStringLiteral("Error when trying to keep\nthe data at persistant storage.");
    QTest::newRow("adding a word, no room") << 600 << true << append;
    // 4089 bytes: the word's line of 8 fits only in part.
    QTest::newRow("adding a word, room for part of it") << 323 << true << append;
}

void TestEnglishPage::a_rewrite_failing_part_way_keeps_the_file()
{
    // The disk fills up while the list is written again after a delete, or
    // while a new word is appended: the file keeps every word it had, the
    // user is told, and the list shows no change that was not stored.
    QFETCH(int, words);
    QFETCH(bool, adding);
    Fixture f;
    QVERIFY(f.env.ok());
    QByteArray old;
    for (int i = 0; i < words; ++i)
        old += "personal" + QByteArray::number(i) + "\r\n";
    f.write_file(old);
    EnglishWidget page(f.env.services, false);
    QCOMPARE(page.word_list().size(), words);
    const QStringList shown = page.word_list();
    if (!adding)
        select_row(page, 0);
    f.env.prompter.messages.clear();
    f.env.prompter.buttons = {QMessageBox::Yes};
    bool limited = false;
    {
        FileSizeLimit limit(4096);
        limited = limit.active();
        if (adding) {
            field(page)->setText(QStringLiteral("colour"));
            button(page, "addWord")->click();
        } else {
            button(page, "deleteWord")->click();
        }
    }
    QVERIFY(limited);
    QCOMPARE(f.file().size(), old.size());
    QCOMPARE(f.file(), old);
    QCOMPARE(f.env.prompter.message_texts().size(), 2);
    QTEST(f.env.prompter.message_texts().last(), "message");
    QCOMPARE(QDir(f.env.data_dir() + QStringLiteral("/Personal")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("personal-dict.txt")});
    if (adding) {
        QCOMPARE(page.word_list(), shown);
        QVERIFY(!f.personal.contains("colour"));
        QVERIFY(!f.predicted("colour"));
        QCOMPARE(field(page)->text(), QStringLiteral("colour"));  // the typed word stays
    }
}

void TestEnglishPage::a_word_held_twice_stays_after_one_is_deleted()
{
    Fixture f;
    QVERIFY(f.env.ok());
    f.write_file("twice\r\nonce\r\ntwice\r\n");
    EnglishWidget page(f.env.services, false);
    QCOMPARE(page.word_list(), (QStringList{"once", "twice", "twice"}));
    select_row(page, 1);
    f.env.prompter.buttons = {QMessageBox::Yes};
    button(page, "deleteWord")->click();
    QCOMPARE(f.file(), QByteArray("once\r\ntwice\r\n"));
    // The list and the file still hold it, and so does the dictionary.
    QVERIFY(f.personal.contains("twice"));

    select_row(page, 1);
    f.env.prompter.buttons = {QMessageBox::Yes};
    button(page, "deleteWord")->click();
    QCOMPARE(f.file(), QByteArray("once\r\n"));
    QVERIFY(!f.personal.contains("twice"));
}

void TestEnglishPage::adding_from_the_editor()
{
    Fixture f;
    QVERIFY(f.env.ok());
    f.write_file("known\r\n");
    TextEdit window(f.env.services);
    const auto tabs = PreferencesTabWidget::build(&window, f.env.services);
    auto *page = qobject_cast<EnglishWidget *>(tabs->widget(int(PreferencesTabWidget::Tab::English)));
    QVERIFY(page);

    // Through the main window, without a question.
    window.add_word_from_context_menu(QStringLiteral("Quillory"));
    QCOMPARE(f.file(), QByteArray("known\r\nQuillory\r\n"));
    QCOMPARE(page->word_list().first(), QStringLiteral("Quillory"));
    QVERIFY(f.personal.contains("Quillory"));
    QVERIFY(f.predicted("Quillory"));
    QVERIFY(f.env.prompter.messages.isEmpty());

    // A word already there: nothing, silently (also its capitalised form).
    window.add_word_from_context_menu(QStringLiteral("known"));
    window.add_word_from_context_menu(QStringLiteral("Known"));
    window.add_word_from_context_menu(QString());
    QCOMPARE(f.file(), QByteArray("known\r\nQuillory\r\n"));
    QVERIFY(f.env.prompter.messages.isEmpty());

    // A word the check refuses says why.
    window.add_word_from_context_menu(QStringLiteral("e-mail"));
    QCOMPARE(f.env.prompter.message_texts(), QStringList{kNotLetters});
    QCOMPARE(f.file(), QByteArray("known\r\nQuillory\r\n"));

    // With the page gone, the window has nowhere to add to.
    tabs->removeTab(int(PreferencesTabWidget::Tab::English));
    delete page;
    window.add_word_from_context_menu(QStringLiteral("later"));
    QCOMPARE(f.file(), QByteArray("known\r\nQuillory\r\n"));
}

void TestEnglishPage::a_file_that_cannot_be_opened()
{
    Fixture f;
    QVERIFY(f.env.ok());
    // A directory where the file should be: it cannot be opened.
    QVERIFY(QDir().mkpath(f.path()));
    EnglishWidget page(f.env.services, false);
    QVERIFY(page.word_list().isEmpty());
    QVERIFY(page.personal_path().isEmpty());

    // Adding from the page says that the file cannot be opened.
    add_from_page(f, page, QStringLiteral("colour"));
    QCOMPARE(f.env.prompter.message_texts(), QStringList{kOpenError});
    QVERIFY(page.word_list().isEmpty());
    QVERIFY(!f.personal.contains("colour"));

    // Adding from the editor logs and leaves everything as it was.
    page.add_word_from_context_menu(QStringLiteral("colour"));
    QVERIFY(page.word_list().isEmpty());

    // Once the file can be opened, its words are read before anything is
    // added, so a later rewrite keeps them.
    QVERIFY(QDir(f.path()).removeRecursively());
    f.write_file("kept\r\n");
    page.add_word_from_context_menu(QStringLiteral("colour"));
    QCOMPARE(f.file(), QByteArray("kept\r\ncolour\r\n"));
    QCOMPARE(page.word_list(), (QStringList{"colour", "kept"}));
    QVERIFY(f.personal.contains("kept"));
    select_row(page, 0);
    f.env.prompter.buttons = {QMessageBox::Yes};
    button(page, "deleteWord")->click();
    QCOMPARE(f.file(), QByteArray("kept\r\n"));
}

void TestEnglishPage::selections_exclude_each_other()
{
    Fixture f;
    QVERIFY(f.env.ok());
    f.write_file("alpha\r\nbeta\r\n");
    EnglishWidget page(f.env.services, false);
    QPushButton *remove = button(page, "deleteWord");
    QVERIFY(!remove->isEnabled());
    field(page)->setText(QStringLiteral("typed"));
    field(page)->selectAll();
    select_row(page, 0);
    QVERIFY(remove->isEnabled());
    QVERIFY(!field(page)->hasSelectedText());
    field(page)->selectAll();
    QVERIFY(!view(page)->selectionModel()->hasSelection());
    QVERIFY(!remove->isEnabled());

    // Speaking the field's word or a listed word, or nothing, never fails.
    button(page, "speakWord")->click();
    select_row(page, 1);
    button(page, "speakWord")->click();
    field(page)->clear();
    view(page)->selectionModel()->clearSelection();
    button(page, "speakWord")->click();
    QVERIFY(f.env.prompter.messages.isEmpty());
}

QTEST_MAIN(TestEnglishPage)
#include "test_english_page.moc"
