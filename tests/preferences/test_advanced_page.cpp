// The Advanced page: font and size, the two background colours, the
// encrypted connection, the default layout and the two function keys.
#include "AdvancedWidget.h"
#include "OPreferences.h"
#include "PreferencesPage.h"
#include "PreferencesTabWidget.h"
#include "TestServices.h"
#include "TextEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

// Each test builds its own TestServices, seeded with settings where needed, and an AdvancedWidget
// on it. The prompter records each message and colour dialog call, and answers the colour dialogs
// with the colours queued in it.
class TestAdvancedPage : public QObject
{
    Q_OBJECT
private slots:
    void key_names();
    void stored_keys_data();
    void stored_keys();
    void choosing_keys_data();
    void choosing_keys();
    void font_and_size_from_the_settings();
    void empty_font_and_size_get_defaults();
    void font_and_size_choices_ask_for_a_restart();
    void text_area_color_is_applied_at_once();
    void spelling_area_color_is_stored_in_lower_case();
    void cancelled_color_changes_nothing();
    void encrypted_connection_without_notice();
    void restoring_the_default_layout();
};

// Index 0 is "Disabled" and 1..7 are F2..F8, mapped both ways. -1 and 8 give empty names. "F9" and
// lower-case "f2" give -1, so names match case-sensitively.
void TestAdvancedPage::key_names()
{
    const QStringList names = {"Disabled", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(AdvancedWidget::fkey_name(i), names.at(i));
        QCOMPARE(AdvancedWidget::fkey_index(names.at(i)), i);
    }
    QCOMPARE(AdvancedWidget::fkey_name(-1), QString());
    QCOMPARE(AdvancedWidget::fkey_name(8), QString());
    QCOMPARE(AdvancedWidget::fkey_index(QStringLiteral("F9")), -1);
    QCOMPARE(AdvancedWidget::fkey_index(QStringLiteral("f2")), -1);
}

// A reading key equal to the correction key moves to F2, or to F3 when correction is F2. Both keys
// disabled is kept. An unknown or empty correction key becomes F6, and an unknown or empty reading
// key becomes F2, with the same move on a clash: correction F2 with reading "Enter" shows F3.
void TestAdvancedPage::stored_keys_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("shown_spelling");
    QTest::addColumn<QString>("shown_reading");
    QTest::newRow("distinct") << "F4" << "F5" << "F4" << "F5";
    QTest::newRow("both F2") << "F2" << "F2" << "F2" << "F3";
    QTest::newRow("both F7") << "F7" << "F7" << "F7" << "F2";
    QTest::newRow("both disabled") << "Disabled" << "Disabled" << "Disabled" << "Disabled";
    QTest::newRow("unknown correction key") << "F12" << "F6" << "F6" << "F2";
    QTest::newRow("empty correction key") << "" << "F3" << "F6" << "F3";
    QTest::newRow("unknown reading key, correction F2") << "F2" << "Enter" << "F2" << "F3";
    QTest::newRow("empty reading key") << "F5" << "" << "F5" << "F2";
}

void TestAdvancedPage::stored_keys()
{
    QFETCH(QString, spelling);
    QFETCH(QString, reading);
    QFETCH(QString, shown_spelling);
    QFETCH(QString, shown_reading);
    TestServices::Options options;
    options.settings = {{"Integration/F-Key-Spelling", spelling}, {"Integration/F-Key-Reading", reading}};
    TestServices env(options);
    QVERIFY(env.ok());
    AdvancedWidget page(env.services);
    QCOMPARE(page.correction_key_box()->currentText(), shown_spelling);
    QCOMPARE(page.reading_key_box()->currentText(), shown_reading);
    // What is shown is stored, in the file at once; building shows nothing.
    QSettings file(env.data_dir() + QLatin1Char('/') + QLatin1String(OPreferences::kSettingsFileName),
                   QSettings::IniFormat);
    QCOMPARE(file.value("Integration/F-Key-Spelling").toString(), shown_spelling);
    QCOMPARE(file.value("Integration/F-Key-Reading").toString(), shown_reading);
    QVERIFY(env.prompter.messages.isEmpty());
}

// An empty chosen_before means no earlier choice. Each row expects exactly one message: the
// restart notice if the key is accepted, otherwise the clash text naming the other key's use, with
// the stored keys left unchanged.
void TestAdvancedPage::choosing_keys_data()
{
    // Starting from correction F6 and reading F2; a key chosen on the same
    // box before, if any, and accepted.
    QTest::addColumn<bool>("correction_box");
    QTest::addColumn<QString>("chosen_before");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored_spelling");
    QTest::addColumn<QString>("stored_reading");
    const QString restart = restart_notice();
    QTest::newRow("free correction key") << true << "" << "F8" << restart << "F8" << "F2";
    QTest::newRow("free reading key") << false << "" << "F4" << restart << "F6" << "F4";
    QTest::newRow("correction takes the reading key")
        << true << "" << "F2" << "This key is in use for Reading Text Aloud.\nPlease select another key."
        << "F6" << "F2";
    QTest::newRow("reading takes the correction key")
        << false << "" << "F6" << "This key is in use for Text Correction.\nPlease select another key."
        << "F6" << "F2";
    // F8 was accepted first, so the refused F2 leaves F8 both stored and shown.
    QTest::newRow("correction takes the reading key after another key")
        << true << "F8" << "F2" << "This key is in use for Reading Text Aloud.\nPlease select another key."
        << "F8" << "F2";
    // "Disabled" never clashes with the reading key and is accepted.
    QTest::newRow("correction disabled") << true << "" << "Disabled" << restart << "Disabled" << "F2";
}

void TestAdvancedPage::choosing_keys()
{
    QFETCH(bool, correction_box);
    QFETCH(QString, chosen_before);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    QFETCH(QString, stored_spelling);
    QFETCH(QString, stored_reading);
    TestServices env;
    QVERIFY(env.ok());
    AdvancedWidget page(env.services);
    QComboBox *box = correction_box ? page.correction_key_box() : page.reading_key_box();
    if (!chosen_before.isEmpty()) {
        box->setCurrentIndex(AdvancedWidget::fkey_index(chosen_before));
        // Drops the earlier choice's restart notice, so only the tested choice's message is
        // compared.
        env.prompter.messages.clear();
    }
    // The key shown just before the tested choice: F6 or F2 at first, or chosen_before if one was
    // chosen.
    const QString before = box->currentText();
    box->setCurrentIndex(AdvancedWidget::fkey_index(chosen));
    QCOMPARE(env.prompter.message_texts(), QStringList{message});
    QCOMPARE(env.prefs->get_f_key_spelling(), stored_spelling);
    QCOMPARE(env.prefs->get_f_key_reading(), stored_reading);
    // A refused key puts the box back on the key it had.
    QCOMPARE(box->currentText(), message == restart_notice() ? chosen : before);
}

void TestAdvancedPage::font_and_size_from_the_settings()
{
    TestServices::Options options;
    options.settings = {{"Fonts/editFont", "DejaVu Serif"}, {"Fonts/editFontSize", "14"}};
    TestServices env(options);
    QVERIFY(env.ok());
    AdvancedWidget page(env.services);
    QCOMPARE(page.font_box()->currentText(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(page.size_box()->currentText(), QStringLiteral("14"));
    // Every size offered is at least 8, and 8 itself is offered.
    for (int i = 0; i < page.size_box()->count(); ++i)
        QVERIFY(page.size_box()->itemText(i).toInt() >= 8);
    QVERIFY(page.size_box()->findText(QStringLiteral("8")) >= 0);
}

// Empty font and size settings make the page show and store a size of 12. No message is expected.
void TestAdvancedPage::empty_font_and_size_get_defaults()
{
    TestServices::Options options;
    options.settings = {{"Fonts/editFont", ""}, {"Fonts/editFontSize", ""}};
    TestServices env(options);
    QVERIFY(env.ok());
    AdvancedWidget page(env.services);
    QCOMPARE(page.size_box()->currentText(), QStringLiteral("12"));
    QCOMPARE(env.prefs->get_edit_font_size(), QStringLiteral("12"));
    // "Arial" is stored only where it is installed.
    const bool arial = page.font_box()->findText(QStringLiteral("Arial")) >= 0;
    // Where the font box has no Arial, the stored font stays empty.
    QCOMPARE(env.prefs->get_edit_font(), arial ? QStringLiteral("Arial") : QString());
    if (arial)
        QCOMPARE(page.font_box()->currentText(), QStringLiteral("Arial"));
    QVERIFY(env.prompter.messages.isEmpty());
}

void TestAdvancedPage::font_and_size_choices_ask_for_a_restart()
{
    TestServices env;
    QVERIFY(env.ok());
    AdvancedWidget page(env.services);
    // The signals are emitted directly, as a user's activation would emit them. Each of the three
    // activations, the repeated 18 included, must bring a restart notice.
    emit page.font_box()->textActivated(QStringLiteral("DejaVu Sans Mono"));
    emit page.size_box()->textActivated(QStringLiteral("18"));
    // Choosing the item already shown asks again.
    emit page.size_box()->textActivated(QStringLiteral("18"));
    QCOMPARE(env.prefs->get_edit_font(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(env.prefs->get_edit_font_size(), QStringLiteral("18"));
    QCOMPARE(env.prompter.message_texts(), (QStringList{restart_notice(), restart_notice(), restart_notice()}));
    // Only the first message's sheet flag is checked.
    QVERIFY(env.prompter.messages.first().sheet);
}

void TestAdvancedPage::text_area_color_is_applied_at_once()
{
    TestServices env;
    QVERIFY(env.ok());
    TextEdit window(env.services);
    AdvancedWidget page(env.services);
    PreferencesTabWidget::connect_page(&page, &window);
    window.editor()->setPlainText(QStringLiteral("Some text"));
    // Queues the colour the prompter gives back when the dialog opens.
    env.prompter.colors << QColor(0xab, 0xcd, 0xef);
    QTest::mouseClick(page.text_color_button(), Qt::LeftButton);
    QCOMPARE(env.prompter.color_titles, QStringList{"Select Color"});
    // The dialog must start from white, the default text area colour.
    QCOMPARE(env.prompter.color_initials, QList<QColor>{QColor(Qt::white)});
    QCOMPARE(env.prefs->get_text_area_background(), QStringLiteral("#ABCDEF"));
    QCOMPARE(page.text_area_color(), QColor(0xab, 0xcd, 0xef));
    // With the cursor moved past the first character, charFormat gives that character's format, so
    // the background is checked on the text itself.
    QTextCursor cursor(window.editor()->document());
    cursor.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(cursor.charFormat().background().color(), QColor(0xab, 0xcd, 0xef));
    QVERIFY(env.prompter.messages.isEmpty());
}

void TestAdvancedPage::spelling_area_color_is_stored_in_lower_case()
{
    TestServices env;
    QVERIFY(env.ok());
    AdvancedWidget page(env.services);
    // The default spelling area colour is #ffffe0. A chosen colour is stored in lower case, unlike
    // the upper-case text area colour.
    QCOMPARE(page.spell_area_color(), QColor(0xff, 0xff, 0xe0));
    env.prompter.colors << QColor(0xab, 0xcd, 0xef);
    QTest::mouseClick(page.spell_color_button(), Qt::LeftButton);
    QCOMPARE(env.prefs->get_spell_area_background(), QStringLiteral("#abcdef"));
    QCOMPARE(page.spell_area_color(), QColor(0xab, 0xcd, 0xef));
    QVERIFY(env.prompter.messages.isEmpty());
}

void TestAdvancedPage::cancelled_color_changes_nothing()
{
    TestServices env;
    QVERIFY(env.ok());
    AdvancedWidget page(env.services);
    // No colours are queued, so both dialogs give no colour back. Both are still asked, and the
    // stored defaults stay "#FFFFFF" and "#FFFFE0".
    page.backgroundTextColorDialog();
    page.spellAreaColorDialog();
    QCOMPARE(env.prompter.color_titles.size(), 2);
    QCOMPARE(env.prefs->get_text_area_background(), QStringLiteral("#FFFFFF"));
    QCOMPARE(env.prefs->get_spell_area_background(), QStringLiteral("#FFFFE0"));
    QCOMPARE(page.text_area_color(), QColor(Qt::white));
}

void TestAdvancedPage::encrypted_connection_without_notice()
{
    TestServices env;
    QVERIFY(env.ok());
    AdvancedWidget page(env.services);
    QCOMPARE(page.encryption_box()->isChecked(), env.prefs->get_encrypted_connection());
    // Unchecking first makes setChecked(true) a real change whatever the start, since QCheckBox
    // emits toggled only when the state changes.
    page.encryption_box()->setChecked(false);
    page.encryption_box()->setChecked(true);
    QVERIFY(env.prefs->get_encrypted_connection());
    page.encryption_box()->setChecked(false);
    QVERIFY(!env.prefs->get_encrypted_connection());
    QVERIFY(env.prompter.messages.isEmpty());
}

void TestAdvancedPage::restoring_the_default_layout()
{
    TestServices env;
    QVERIFY(env.ok());
    TextEdit window(env.services);
    AdvancedWidget page(env.services);
    PreferencesTabWidget::connect_page(&page, &window);
    // Saving first gives the preferences a non-empty geometry, so clearing it can be seen.
    window.save_window_layout();
    QVERIFY(!env.prefs->get_main_window_geometry().isEmpty());
    QTest::mouseClick(page.layout_button(), Qt::LeftButton);
    QVERIFY(env.prefs->get_main_window_geometry().isEmpty());
    QVERIFY(env.prefs->get_main_window_state().isEmpty());
    // The window no longer stores its layout.
    window.save_window_layout();
    QVERIFY(env.prefs->get_main_window_geometry().isEmpty());
    QTest::mouseClick(page.layout_button(), Qt::LeftButton);
    // Each click on the layout button, both the first and the one after nothing was stored, brings
    // restart_notice_this.
    QCOMPARE(env.prompter.message_texts(), (QStringList{restart_notice_this(), restart_notice_this()}));
}

// QTEST_MAIN makes the application and runs each private slot. The moc include is needed for the
// Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestAdvancedPage)
#include "test_advanced_page.moc"
