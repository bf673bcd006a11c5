// The Prediction page: its boxes show the settings, each change is stored at
// once, the number of candidates reaches the main window and the file, and
// the two changes that need a restart say so.
#include "OPreferences.h"
#include "PreferencesTabWidget.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "WPConfWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QtTest>

namespace {

// Reads one key straight from the INI settings file in the data folder, bypassing the preferences
// object, so a test sees what really reached the disk; a missing key gives an empty string.
QString stored(const TestServices &env, const char *key)
{
    QSettings file(env.data_dir() + QLatin1Char('/') + QLatin1String(OPreferences::kSettingsFileName),
                   QSettings::IniFormat);
    return file.value(QLatin1String(key)).toString();
}

} // namespace

class TestPredictionPage : public QObject
{
    Q_OBJECT
private slots:
    void boxes_show_the_settings_data();
    void boxes_show_the_settings();
    void building_stores_nothing();
    void check_box_stores_its_setting_data();
    void check_box_stores_its_setting();
    void number_of_candidates_data();
    void number_of_candidates();
    void number_reaches_the_main_window();
};

// Settings are given as stored strings. SpeakWords "no" shows the mute box checked, because that
// box shows the opposite of the setting.
void TestPredictionPage::boxes_show_the_settings_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("speak");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("mute_checked");
    QTest::newRow("eight, speaking") << "8" << "yes" << "8" << false;
    QTest::newRow("three, muted") << "3" << "no" << "3" << true;
    QTest::newRow("one") << "1" << "yes" << "1" << false;
}

void TestPredictionPage::boxes_show_the_settings()
{
    QFETCH(QString, number);
    QFETCH(QString, speak);
    QFETCH(QString, shown);
    QFETCH(bool, mute_checked);
    TestServices::Options options;
    options.settings = {{"WordPrediction/CandidatesNumber", number},
                        {"WordPrediction/SpeakWords", speak},
                        {"WordPrediction/StandaloneWindow", "yes"}};
    TestServices env(options);
    QVERIFY(env.ok());
    WPConfWidget page(env.services);
    QCOMPARE(page.findChild<QComboBox *>("numberOfWords")->currentText(), shown);
    // The box lists eight choices whatever the stored number.
    QCOMPARE(page.findChild<QComboBox *>("numberOfWords")->count(), 8);
    QCOMPARE(page.findChild<QCheckBox *>("dontSpeakWords")->isChecked(), mute_checked);
    QVERIFY(page.findChild<QCheckBox *>("standaloneWindow")->isChecked());
    QCOMPARE(page.findChild<QCheckBox *>("phoneticCreativeSpelling")->isChecked(),
             env.prefs->get_phonetic_creative_spelling());
}

// Building the page shows no message and leaves the candidates number at its default of 8.
void TestPredictionPage::building_stores_nothing()
{
    TestServices env;
    QVERIFY(env.ok());
    WPConfWidget page(env.services);
    QVERIFY(env.prompter.messages.isEmpty());
    QCOMPARE(env.prefs->get_candidates_number(), 8);
}

void TestPredictionPage::check_box_stores_its_setting_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inverted");  // the box shows the opposite of the setting
    QTest::addColumn<bool>("notice");
    // Only the standalone row expects a restart notice.
    QTest::newRow("standalone") << "standaloneWindow" << "WordPrediction/StandaloneWindow" << false << true;
    QTest::newRow("mute") << "dontSpeakWords" << "WordPrediction/SpeakWords" << true << false;
    QTest::newRow("phonetic") << "phoneticCreativeSpelling"
                              << "WordPrediction/PhoneticCreativeSpelling" << false << false;
    QTest::newRow("space") << "insertSpace" << "WordPrediction/SpaceInsert" << false << false;
    QTest::newRow("ahead") << "predictAhead" << "WordPrediction/PredictAhead" << false << false;
}

void TestPredictionPage::check_box_stores_its_setting()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(bool, inverted);
    QFETCH(bool, notice);
    TestServices env;
    QVERIFY(env.ok());
    WPConfWidget page(env.services);
    auto *check = page.findChild<QCheckBox *>(box);
    QVERIFY(check);
    QVERIFY(!check->accessibleName().isEmpty());
    const QByteArray key_bytes = key.toLatin1();
    // Two clicks toggle the box and then back, so both the yes and the no value are checked in the
    // file after each sync.
    for (int round = 0; round < 2; ++round) {
        check->click();
        env.prefs->sync();
        // The expected setting follows from the box: for the mute box a checked state means
        // SpeakWords is "no".
        const bool setting = check->isChecked() != inverted;
        QCOMPARE(stored(env, key_bytes.constData()), setting ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    // Every toggle of the stand-alone window asks for a restart; nothing else does.
    QCOMPARE(env.prompter.messages.size(), notice ? 2 : 0);
    for (const Prompter::Message &message : env.prompter.messages) {
        QCOMPARE(message.text, restart_notice());
        QVERIFY(message.sheet);
    }
}

// A diagonal of 5.0 stands for a small screen and 24.0 for a large one; the last column is what
// the file must hold.
void TestPredictionPage::number_of_candidates_data()
{
    QTest::addColumn<double>("diagonal");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("stored");
    QTest::newRow("large screen, 6") << 24.0 << "6" << "6";
    QTest::newRow("large screen, 1") << 24.0 << "1" << "1";
    // The store keeps at most five on a small screen: the choice is refused,
    // the notice still shown.
    QTest::newRow("small screen, 6") << 5.0 << "6" << "5";
    QTest::newRow("small screen, 4") << 5.0 << "4" << "4";
}

void TestPredictionPage::number_of_candidates()
{
    QFETCH(double, diagonal);
    QFETCH(QString, choice);
    QFETCH(QString, stored);
    TestServices::Options options;
    options.screen_diagonal = diagonal;
    TestServices env(options);
    QVERIFY(env.ok());
    WPConfWidget page(env.services);
    auto *box = page.findChild<QComboBox *>("numberOfWords");
    QCOMPARE(box->count(), 8);  // all eight also on a small screen
    box->setCurrentText(choice);
    // Written to the file at once, without a later synchronisation.
    QCOMPARE(::stored(env, "WordPrediction/CandidatesNumber"), stored);
    QCOMPARE(env.prompter.message_texts(), QStringList{restart_notice()});

    // -1 is the index a combo box reports with nothing chosen.
    page.candidates_number_selected(-1);  // no choice: nothing happens
    QCOMPARE(env.prompter.messages.size(), 1);
}

void TestPredictionPage::number_reaches_the_main_window()
{
    TestServices env;
    QVERIFY(env.ok());
    TextEdit window(env.services);
    WPConfWidget page(env.services);
    PreferencesTabWidget::connect_page(&page, &window);
    // The signal carries the chosen number; index 2 holds "3" because the choices run upward from
    // 1.
    QSignalSpy chosen(&page, &WPConfWidget::candidatesNumberChosen);
    page.findChild<QComboBox *>("numberOfWords")->setCurrentIndex(2);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 3);
    QCOMPARE(env.prefs->get_candidates_number(), 3);
    QCOMPARE(env.prompter.message_texts(), QStringList{restart_notice()});
    // The page's tab change does nothing of its own.
    page.set_tab_index(2);
    // The page's own tab index is passed, yet no new message appears.
    page.currentTabChanged(2);
    QCOMPARE(env.prompter.messages.size(), 1);
}

// Creates the application object and runs the private slots in declaration order; the moc include
// is needed because the Q_OBJECT class lives in this file.
QTEST_MAIN(TestPredictionPage)
#include "test_prediction_page.moc"
