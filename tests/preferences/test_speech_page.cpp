// The Speech page: the voice and rate on the speech service and in the
// settings, the test sentence, the two switches, the highlighting colours on
// the main window, and the first-run form.
#include "FakeSpeechEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "PreferencesTabWidget.h"
#include "ReadingController.h"
#include "SpeechClient.h"
#include "SpeechWidget.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "WatchedSinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The test services with a speech service of the test's own: voices "Voice
// One" and "Voice Two" (or the given ones), started on `default_voice`.
struct SpeechEnv
{
    // speed is passed to WatchedSinks, with 50.0 as the default. One test passes 0.05, which its
    // own comment calls slow enough for a sentence to last many seconds.
    explicit SpeechEnv(const TestServices::Options &options = TestServices::Options(),
                       FakeSpeechEngine::Options engine_options = FakeSpeechEngine::Options(),
                       double speed = 50.0)
        : env(options), sinks(speed)
    {
        // The raw pointer is taken before ownership moves into OSpeech, so engine stays usable
        // only while env.speech lives.
        auto fake = std::make_unique<FakeSpeechEngine>(engine_options);
        engine = fake.get();
        env.speech = std::make_unique<OSpeech>(std::move(fake), sinks.factory());
        // ok requires both a working environment and init_with_configuration returning 0; every
        // test checks it before touching the page.
        ok = env.ok() && env.speech->init_with_configuration(QString(), QString()) == 0;
        // The services are pointed at this OSpeech, so every page built from env.services talks to
        // the fake engine.
        env.services.speech = env.speech.get();
    }

    // Members are built in declaration order: env first, then sinks, which the constructor body
    // needs for sinks.factory().
    TestServices env;
    WatchedSinks sinks;
    FakeSpeechEngine *engine = nullptr;
    bool ok = false;
    OPreferences &prefs() { return *env.prefs; }
    OSpeech &speech() { return *env.speech; }
};

FakeSpeechEngine::Options started_on_second_voice()
{
    FakeSpeechEngine::Options options;
    // Index 1 is "Voice Two" of the default pair. Starting the engine there lets a test tell the
    // engine's voice apart from a stored "Voice One".
    options.default_voice = 1;
    return options;
}

} // namespace

class TestSpeechPage : public QObject
{
    Q_OBJECT
private slots:
    void shows_the_service_voice_without_choosing_it();
    void first_run_form_stores_the_service_voice();
    void opening_the_preferences_loads_the_stored_voice();
    void stored_rate_data();
    void stored_rate();
    void choosing_a_voice_applies_and_stores_it();
    void a_voice_the_service_refuses_changes_nothing();
    void rate_applies_only_when_the_handle_is_released();
    void test_sentence_names_voice_and_rate();
    void destroying_the_page_silences_the_test_sentence();
    void destroying_the_page_leaves_another_client_reading();
    void switches_are_stored();
    void colors_data();
    void colors();
    void empty_word_color_shows_yellow();
};

void TestSpeechPage::shows_the_service_voice_without_choosing_it()
{
    TestServices::Options options;
    options.settings = {{"Speech/voice", "Voice One"}, {"Speech/voiceRate", "100"}};
    // The settings say Voice One at rate 100 while the engine runs Voice Two; the page must show
    // the engine's state rather than the settings.
    SpeechEnv s(options, started_on_second_voice());
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    QCOMPARE(page.voice_box()->count(), 2);
    QCOMPARE(page.voice_box()->currentText(), QStringLiteral("Voice Two"));
    // The slider shows the service's starting rate of 170, not the stored 100.
    QCOMPARE(page.rate_slider()->value(), 170);
    // Building chose nothing: the settings and the service are untouched.
    QCOMPARE(s.prefs().get_voice(), QStringLiteral("Voice One"));
    QCOMPARE(s.prefs().get_voice_rate(), QStringLiteral("100"));
    QCOMPARE(s.speech().voice(), QStringLiteral("Voice Two"));
    QVERIFY(page.test_button()->isDefault());
    // With false as the second argument no Next button exists, and Test is the default button.
    QVERIFY(!page.next_button());
    // The voice box must carry an accessible name so that assistive tools can announce it.
    QVERIFY(!page.voice_box()->accessibleName().isEmpty());
}

void TestSpeechPage::first_run_form_stores_the_service_voice()
{
    SpeechEnv s(TestServices::Options(), started_on_second_voice());
    QVERIFY(s.ok);
    // Both settings are cleared so that the checks below see only what the first-run form writes
    // itself.
    s.prefs().set_voice(QString());
    s.prefs().set_voice_rate(QString());
    // With true the page is the first-run form, which stores the service's voice and rate as soon
    // as it is built.
    SpeechWidget page(s.env.services, true);
    QCOMPARE(s.prefs().get_voice(), QStringLiteral("Voice Two"));
    QCOMPARE(s.prefs().get_voice_rate(), QStringLiteral("170"));
    QVERIFY(page.next_button());
    QVERIFY(page.next_button()->isDefault());
    QVERIFY(!page.test_button()->isDefault());
    // "Next >>>" closes the form.
    s.env.prompter.answer_dialog = [](QDialog *dialog) {
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->findChild<QPushButton *>(QStringLiteral("nextButton"))->click();
        });
        return dialog->exec();
    };
    s.env.prompter.dialog(&page);
    QVERIFY(!page.isVisible());
}

void TestSpeechPage::opening_the_preferences_loads_the_stored_voice()
{
    SpeechEnv s;
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    QCOMPARE(page.voice_box()->currentText(), QStringLiteral("Voice One"));
    s.prefs().set_voice(QStringLiteral("Voice Two"));
    TextEdit window(s.env.services);
    // The connection is made by hand here. on_preferences emits preferences_opening, which makes
    // the page reload the stored voice and apply it to the service.
    QObject::connect(&window, &TextEdit::preferences_opening, &page, &SpeechWidget::load_voice_settings);
    window.on_preferences();
    QCOMPARE(page.voice_box()->currentText(), QStringLiteral("Voice Two"));
    QCOMPARE(s.speech().voice(), QStringLiteral("Voice Two"));
    // A stored voice the box does not list leaves the row alone.
    s.prefs().set_voice(QStringLiteral("voice two"));
    page.load_voice_settings();
    // Matching is by exact text: "voice two" differs in case from the listed "Voice Two", so the
    // row stays where it was.
    QCOMPARE(page.voice_box()->currentText(), QStringLiteral("Voice Two"));
}

void TestSpeechPage::stored_rate_data()
{
    // Stored rates from 50 to 300 inclusive are taken as they are. A value outside that range, a
    // non-number or an empty string falls back to 170.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("slider");
    QTest::newRow("in range") << "230" << 230;
    QTest::newRow("lowest") << "50" << 50;
    QTest::newRow("highest") << "300" << 300;
    QTest::newRow("below") << "49" << 170;
    QTest::newRow("above") << "301" << 170;
    QTest::newRow("not a number") << "fast" << 170;
    QTest::newRow("empty") << "" << 170;
}

void TestSpeechPage::stored_rate()
{
    QFETCH(QString, stored);
    QFETCH(int, slider);
    SpeechEnv s;
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    s.prefs().set_voice_rate(stored);
    page.load_voice_settings();
    QCOMPARE(page.rate_slider()->value(), slider);
    // Loading applies nothing to the service.
    QCOMPARE(s.speech().rate(), 170);
}

void TestSpeechPage::choosing_a_voice_applies_and_stores_it()
{
    SpeechEnv s;
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    // The slider is moved to 250 first. That proves it is reset from the service's rate after the
    // voice change rather than left where the user put it.
    page.rate_slider()->setValue(250);
    page.voice_box()->setCurrentIndex(1);
    QCOMPARE(s.speech().voice(), QStringLiteral("Voice Two"));
    QCOMPARE(s.prefs().get_voice(), QStringLiteral("Voice Two"));
    // The slider follows the rate the service reports for the voice.
    QCOMPARE(page.rate_slider()->value(), s.speech().rate());
    QCOMPARE(s.prefs().get_voice_rate(), QString::number(s.speech().rate()));
}

void TestSpeechPage::a_voice_the_service_refuses_changes_nothing()
{
    SpeechEnv s;
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    // "Gone Voice" is added only to the box and not to the engine, so selecting it makes the
    // service refuse the change.
    page.voice_box()->addItem(QStringLiteral("Gone Voice"));
    page.voice_box()->setCurrentIndex(2);
    QCOMPARE(s.speech().voice(), QStringLiteral("Voice One"));
    // The voice setting stays empty, because the default environment stores no voice.
    QCOMPARE(s.prefs().get_voice(), QString());
    // The box is put back on the voice that still speaks.
    QCOMPARE(page.voice_box()->currentText(), QStringLiteral("Voice One"));
    // The refusal is handled silently, without any message box.
    QVERIFY(s.env.prompter.messages.isEmpty());
}

void TestSpeechPage::rate_applies_only_when_the_handle_is_released()
{
    SpeechEnv s;
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    page.show();
    page.rate_slider()->setFocus();
    // PageUp moves the slider by its page step without a release, so nothing is applied to the
    // service or stored yet.
    QTest::keyClick(page.rate_slider(), Qt::Key_PageUp);
    QVERIFY(page.rate_slider()->value() != 170);
    QCOMPARE(s.speech().rate(), 170);
    QCOMPARE(s.prefs().get_voice_rate(), QString());

    page.rate_slider()->setValue(230);
    // sliderReleased is emitted by hand, as at the end of a drag; only then is the value 230
    // applied and stored as the text "230".
    emit page.rate_slider()->sliderReleased();
    QCOMPARE(s.speech().rate(), 230);
    QCOMPARE(s.prefs().get_voice_rate(), QStringLiteral("230"));
}

void TestSpeechPage::test_sentence_names_voice_and_rate()
{
    FakeSpeechEngine::Options engine;
    // The voice name contains an underscore, and the sentence must say it with a blank in its
    // place: "Voice One Test".
    engine.voices = {{QStringLiteral("fake/one"), QStringLiteral("Voice_One Test")}};
    SpeechEnv s(TestServices::Options(), engine);
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    QTest::mouseClick(page.test_button(), Qt::LeftButton);
    // quiet(1) must succeed before the engine's last text is read.
    QVERIFY(s.sinks.quiet(1));
    QCOMPARE(s.engine->last_text(),
             QStringLiteral("This is a test of system voice named:  Voice One Test, when speaking it "
                            "at the rate 170 words per minute."));
}

void TestSpeechPage::destroying_the_page_silences_the_test_sentence()
{
    // Slow enough that the sentence would play for many seconds.
    SpeechEnv s(TestServices::Options(), FakeSpeechEngine::Options(), 0.05);
    QVERIFY(s.ok);
    auto page = std::make_unique<SpeechWidget>(s.env.services, false);
    page->test_voice();
    // The sentence must still be playing at this point, so the silence checked below can only come
    // from destroying the page.
    QVERIFY(page->speech_client()->speaking());
    page.reset();
    QVERIFY(s.sinks.quiet(1, 3000));
}

void TestSpeechPage::destroying_the_page_leaves_another_client_reading()
{
    SpeechEnv s(TestServices::Options(), FakeSpeechEngine::Options(), 2.0);
    QVERIFY(s.ok);
    auto page = std::make_unique<SpeechWidget>(s.env.services, false);
    SpeechClient reader(&s.speech());
    QSignalSpy words(&reader, &SpeechClient::wordStarted);
    QSignalSpy ends(&reader, &SpeechClient::finished);
    // speak returns 0 on success. Ten words are given so the spy can see one wordStarted per word.
    QCOMPARE(reader.speak(QStringLiteral("one two three four five six seven eight nine ten")), 0);
    // Destroying the page must not cut off the other client's reading: all 10 words and exactly
    // one finished must still arrive.
    page.reset();
    QVERIFY(s.sinks.quiet(1));
    QCOMPARE(words.size(), 10);
    QCOMPARE(ends.size(), 1);
}

void TestSpeechPage::switches_are_stored()
{
    TestServices::Options options;
    // The setting is seeded with the text "no", which the page reads as off.
    options.settings = {{"Speech/dualHighlighting", "no"}};
    SpeechEnv s(options);
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    QVERIFY(!page.dual_box()->isChecked());
    // The phrase colour button is enabled only while dual highlighting is on, and it follows every
    // toggle.
    QVERIFY(!page.phrase_color_button()->isEnabled());
    page.dual_box()->setChecked(true);
    QVERIFY(s.prefs().get_dual_highlighting());
    QVERIFY(page.phrase_color_button()->isEnabled());
    page.dual_box()->setChecked(false);
    QVERIFY(!s.prefs().get_dual_highlighting());
    QVERIFY(!page.phrase_color_button()->isEnabled());

    page.feedback_box()->setChecked(true);
    QVERIFY(s.prefs().get_speech_feedback());
    page.feedback_box()->setChecked(false);
    QVERIFY(!s.prefs().get_speech_feedback());
    // Stored at once: a fresh store on the same file reads them.
    QSettings file(s.env.data_dir() + QLatin1Char('/') + QLatin1String(OPreferences::kSettingsFileName),
                   QSettings::IniFormat);
    // The box went from off to on and back to off, so the file holds the last write, read back as
    // "no".
    QCOMPARE(file.value("Speech/dualHighlighting").toString(), QStringLiteral("no"));
}

void TestSpeechPage::colors_data()
{
    QTest::addColumn<bool>("phrase");
    QTest::addColumn<QColor>("picked");
    QTest::addColumn<QString>("stored");
    QTest::newRow("word red") << false << QColor(255, 0, 0) << "#FF0000";
    // Picked colours are stored as uppercase #RRGGBB text; 0xab, 0xcd, 0x0f gives "#ABCD0F".
    QTest::newRow("word mixed") << false << QColor(0xab, 0xcd, 0x0f) << "#ABCD0F";
    // The rows with an invalid QColor are the cancelled cases. The stored colour is then the
    // default: #FFFF00 for words and #87CEEB for phrases.
    QTest::newRow("word cancelled") << false << QColor() << "#FFFF00";
    QTest::newRow("phrase green") << true << QColor(0, 0x80, 0) << "#008000";
    QTest::newRow("phrase cancelled") << true << QColor() << "#87CEEB";
}

void TestSpeechPage::colors()
{
    QFETCH(bool, phrase);
    QFETCH(QColor, picked);
    QFETCH(QString, stored);
    SpeechEnv s;
    QVERIFY(s.ok);
    TextEdit window(s.env.services);
    SpeechWidget page(s.env.services, false);
    // connect_page wires this single page to the window, so its colour signals reach the reading
    // controller without any tab widget.
    PreferencesTabWidget::connect_page(&page, &window);
    // One colour is queued for the prompter to return from the colour dialog.
    s.env.prompter.colors << picked;
    s.prefs().set_dual_highlighting(true);
    QSignalSpy chosen(&page, phrase ? &SpeechWidget::phraseHighlightColorChosen
                                    : &SpeechWidget::wordHighlightColorChosen);
    if (phrase)
        page.phraseHighlightingColorDialog();
    else
        page.wordHighlightingColorDialog();
    QCOMPARE(s.env.prompter.color_titles,
             QStringList{phrase ? "Select Phrase Highlighting Color" : "Select Word Highlighting Color"});
    QCOMPARE(phrase ? s.prefs().get_phrase_highlighting_color() : s.prefs().get_word_highlighting_color(),
             stored);
    // The page's own colour must match the stored text, and so must the reading controller's
    // colour checked below.
    QCOMPARE(phrase ? page.phrase_color() : page.word_color(), QColor(stored));
    // A cancelled dialog tells the window nothing.
    QCOMPARE(chosen.count(), picked.isValid() ? 1 : 0);
    if (picked.isValid())
        QCOMPARE(chosen.at(0).at(0).toString(), stored);
    // Even after a cancel, the reading controller must hold the default colour, so both kinds of
    // row compare it against stored.
    ReadingController *reading = window.reading_controller();
    QCOMPARE(phrase ? reading->phrase_highlighting_color() : reading->word_highlighting_color(),
             QColor(stored));
}

void TestSpeechPage::empty_word_color_shows_yellow()
{
    TestServices::Options options;
    options.settings = {{"Speech/wordHighlightingColor", ""}, {"Speech/phraseHighlightingColor", "#123456"}};
    SpeechEnv s(options);
    QVERIFY(s.ok);
    SpeechWidget page(s.env.services, false);
    QCOMPARE(page.word_color(), QColor(Qt::yellow));
    QCOMPARE(page.phrase_color(), QColor(0x12, 0x34, 0x56));
    // The centre pixel (8, 8) of a 16×16 render of the button's icon must be painted in the
    // fallback yellow.
    QCOMPARE(page.word_color_button()->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::yellow));
}

QTEST_MAIN(TestSpeechPage)
#include "test_speech_page.moc"
