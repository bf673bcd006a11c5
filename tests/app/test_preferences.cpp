/*
 * Tests OPreferences over its INI file in a per-test temporary directory, with no keyring, so
 * credentials stay in the file. Most tests write entries with prepare(), start a store with
 * start(), and then compare getters or the file's text. The data-driven rows fix the rules the
 * store keeps: the defaults a fresh file gets, how switches and numbers are read, which values
 * setters and getters refuse, how older versions are migrated, and how the candidate count follows
 * the screen diagonal. The last tests cover an unwritable directory, concurrent readers with one
 * writer, and instance() handing every thread the same object.
 */
#include "TestSupport.h"
#include "OPreferences.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// These are the diagonals passed to set_screen_facts. small_screen() below places 5.0 in the small
// range and 24.0 outside it.
constexpr double kLargeScreen = 24.0;
constexpr double kSmallScreen = 5.0;

using Values = QMap<QString, QString>;

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    // Recreated before each test by init(), so no file carries over between tests.
    std::unique_ptr<QTemporaryDir> temp_;
    QString dir_;

    QString ini() const { return dir_ + "/Orvane.Quillory.ini"; }
    // Writes a settings file holding `values` before the store starts.
    void prepare(const Values &values)
    {
        // QSettings writes the entries when it is destroyed at the end of the function, before
        // start() reads the file.
        QSettings settings(ini(), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    // Each call makes a new store over dir_, so a second call reads what the first wrote. It
    // returns null when init() fails, so the caller's QVERIFY stops the test.
    std::unique_ptr<OPreferences> start(double diagonal = kLargeScreen)
    {
        auto prefs = std::make_unique<OPreferences>(dir_);
        // An absent keyring, so credentials go to the file enciphered.
        prefs->set_keyring(std::make_unique<FakeKeyring>(false));
        prefs->set_screen_facts(diagonal, false);
        if (prefs->init() != 0)
            return nullptr;
        return prefs;
    }

private slots:
    void init();
    void fresh_file_holds_every_default();
    void partial_entries_data();
    void partial_entries();
    void candidates_default_follows_screen();
    void migration_data();
    void migration();
    void start_of_the_same_version_writes_nothing();
    void caches_data();
    void caches();
    void candidates_cache_data();
    void candidates_cache();
    void candidates_setter_data();
    void candidates_setter();
    void validated_getters_data();
    void validated_getters();
    void setters_write_their_keys();
    void hand_edited_lists_read_as_text();
    void empty_texts_are_ignored();
    void error_colors_data();
    void error_colors();
    void clear_credentials();
    void clear_main_window_layout();
    void small_screen_data();
    void small_screen();
    void unwritable_directory_is_reported();
    void readers_and_writer_on_threads();
    void instance_is_one_object();
};

void TestPreferences::init()
{
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    dir_ = temp_->path() + "/data";
}

void TestPreferences::fresh_file_holds_every_default()
{
    auto prefs = start();
    QVERIFY(prefs);
    // A fresh store creates the directory and the file, so both checks hold.
    QVERIFY(prefs->is_ini_writable());
    QVERIFY(prefs->is_ini_readable());

    // Every key a fresh file holds, with its default. Switches are stored as "yes"/"no" text, and
    // blank defaults as empty strings.
    const Values expected = {
        {"Version/ver", "4.2.2.0"},
        {"Credentials/username", ""},
        {"Credentials/password", ""},
        {"Speech/voice", ""},
        {"Speech/voiceRate", ""},
        {"Speech/voiceLibDir", ""},
        {"Speech/speechFeedback", ""},
        {"Speech/readAloudAlerts", "yes"},
        {"Speech/dualHighlighting", "yes"},
        {"Speech/wordHighlightingColor", "#FFFF00"},
        {"Speech/phraseHighlightingColor", "#87CEEB"},
        {"Integration/F-Key-Spelling", "F6"},
        {"Integration/F-Key-Reading", "F2"},
        {"Dictionaries/English", ""},
        {"Dictionaries/DescriptionsStandalone", "no"},
        {"Dictionaries/DescriptionsMute", "no"},
        {"InitialConfig/englishDictConfigured", "no"},
        {"InitialConfig/voiceConfigured", "no"},
        {"InitialConfig/credentailsConfigured", "no"},
        {"InitialConfig/applyUnderstood", "no"},
        {"InitialConfig/predictUnderstood", "no"},
        {"Fonts/editFont", ""},
        {"Fonts/editFontIOS", ""},
        {"Fonts/editFontSize", ""},
        {"Networking/encryptedConnection", "yes"},
        {"Networking/spellingHost", "127.0.0.1"},
        {"Networking/spellingHttpsPort", "8443"},
        {"Networking/spellingHttpPort", "8080"},
        {"Networking/trustedCertificate", ""},
        {"WordPrediction/Configured", "no"},
        {"WordPrediction/StandaloneWindow", "no"},
        {"WordPrediction/SpeakWords", "yes"},
        {"WordPrediction/PhoneticCreativeSpelling", "yes"},
        {"WordPrediction/LearnFromWriting", "no"},
        {"WordPrediction/LearnFromTextFiles", "yes"},
        {"WordPrediction/CandidatesNumber", "8"},
        {"WordPrediction/TopicsInUse", ""},
        {"Colors/misspelledWords", "#FF0000"},
        {"Colors/confusedWords", "#0000FF"},
        {"Colors/grammarWords", "#008000"},
        {"Colors/mergedWords", "#FF0000"},
        {"Colors/spellAreaBackground", "#FFFFE0"},
        {"Colors/textAreaBackground", "#FFFFFF"},
        {"Reading/ColorBackground", "#FFFFFF"},
        {"Reading/ColorFont", "#000000"},
        {"Documents/lastDocument", ""},
        {"Layout/LeftOnlyToolbar", "no"},
    };
    QSettings file(ini(), QSettings::IniFormat);
    QStringList keys = file.allKeys();
    keys.sort();
    QStringList expected_keys = expected.keys();
    expected_keys.sort();
    QCOMPARE(keys, expected_keys); // none of the keys without a default
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(file.value(it.key()).toString(), it.value());

    // The directory and the file (which keeps the credentials) are the user's alone.
    QVERIFY(owner_only(dir_));
    QVERIFY(owner_only(ini()));

    // Defaults of the caches and of the keys without a default.
    QVERIFY(prefs->get_space_insert());
    QVERIFY(prefs->get_predict_ahead());
    QVERIFY(prefs->get_dual_highlighting());
    QVERIFY(prefs->get_read_aloud_alerts());
    QVERIFY(!prefs->get_speech_feedback());
    QVERIFY(prefs->get_encrypted_connection());
    // 8 is the count a store started with kLargeScreen gets.
    QCOMPARE(prefs->get_candidates_number(), 8);
    // The window state is not among the written defaults, so it reads empty.
    QVERIFY(prefs->get_main_window_state().isEmpty());
}

void TestPreferences::partial_entries_data()
{
    QTest::addColumn<Values>("stored");
    QTest::addColumn<Values>("expected"); // "<missing>" for an absent key

    // When the Speech group already has an entry, its other keys are not added.
    QTest::newRow("speech group with only a voice")
        << Values{{"Speech/voice", "Anna"}}
        << Values{{"Speech/voice", "Anna"},
                  {"Speech/voiceRate", "<missing>"},
                  {"Speech/voiceLibDir", "<missing>"},
                  {"Speech/speechFeedback", "<missing>"},
                  {"Speech/readAloudAlerts", "<missing>"}};
    // A phrase colour stored without a word colour is not kept: both are set to their defaults.
    QTest::newRow("phrase colour without word colour is reset")
        << Values{{"Speech/phraseHighlightingColor", "#123456"}}
        << Values{{"Speech/wordHighlightingColor", "#FFFF00"},
                  {"Speech/phraseHighlightingColor", "#87CEEB"}};
    // Values already in the file are never replaced by defaults.
    QTest::newRow("existing keys are kept")
        << Values{{"Colors/grammarWords", "#00FF00"}, {"Networking/encryptedConnection", "no"}}
        << Values{{"Colors/grammarWords", "#00FF00"}, {"Networking/encryptedConnection", "no"}};
}

void TestPreferences::partial_entries()
{
    QFETCH(Values, stored);
    QFETCH(Values, expected);

    // The directory is made first so prepare() can write the file before the store starts.
    QDir().mkpath(dir_);
    prepare(stored);
    auto prefs = start();
    QVERIFY(prefs);
    QSettings file(ini(), QSettings::IniFormat);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(file.value(it.key(), "<missing>").toString(), it.value());
}

void TestPreferences::candidates_default_follows_screen()
{
    {
        // A first start on a small screen writes 5 into the new file.
        auto prefs = start(kSmallScreen);
        QVERIFY(prefs);
        QCOMPARE(prefs->get_candidates_number(), 5);
    }
    // The restart on a large screen keeps the stored 5, since 5 lies within the large range 1..8.
    // The screen only decides the count when the file is first made.
    auto prefs = start(kLargeScreen);
    QVERIFY(prefs);
    QCOMPARE(prefs->get_candidates_number(), 5);
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("WordPrediction/CandidatesNumber").toString(),
             QString("5"));
}

void TestPreferences::migration_data()
{
    QTest::addColumn<QString>("version");
    // emptied tells whether the saved window state is cleared on start.
    QTest::addColumn<bool>("emptied");

    QTest::newRow("2.2.1") << "2.2.1" << true;
    QTest::newRow("1.0") << "1.0" << true;
    QTest::newRow("10.0 (first digit 1)") << "10.0" << true;
    QTest::newRow("x.y (not digits)") << "x.y" << true;
    QTest::newRow("2.3") << "2.3" << false;
    QTest::newRow("3.0") << "3.0" << false;
    QTest::newRow("4.2.2.0") << "4.2.2.0" << false;
    QTest::newRow("1 (too short)") << "1" << false;
}

void TestPreferences::migration()
{
    QFETCH(QString, version);
    QFETCH(bool, emptied);

    QDir().mkpath(dir_);
    {
        QSettings settings(ini(), QSettings::IniFormat);
        settings.setValue("Version/ver", version);
        // The window state is the entry whose clearing shows that the migration ran.
        settings.setValue("MainWindow/State", QByteArray("state bytes"));
    }
    auto prefs = start();
    QVERIFY(prefs);
    QCOMPARE(prefs->get_main_window_state().isEmpty(), emptied);
    // In every row, cleared or not, the file ends up holding the current version.
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("Version/ver").toString(),
             QString("4.2.2.0"));
}

void TestPreferences::start_of_the_same_version_writes_nothing()
{
    // The first start makes the file with every default.
    QVERIFY(start());
    // Qt drops comments when it rewrites the file: one that survives the
    // next start shows the file was left alone.
    QFile file(ini());
    QVERIFY(file.open(QIODevice::Append | QIODevice::Text));
    file.write("; kept\n");
    file.close();
    QVERIFY(start());
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(file.readAll().contains("; kept"));
}

void TestPreferences::caches_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("expected");

    // For switches that default to on, only "no" in any case turns them off, so "false" and "0"
    // leave them on. For switches that default to off, only "yes" turns them on, so "true" leaves
    // them off.
    QTest::newRow("speak words NO") << "WordPrediction/SpeakWords" << "NO" << false;
    QTest::newRow("speak words No") << "WordPrediction/SpeakWords" << "No" << false;
    QTest::newRow("speak words false") << "WordPrediction/SpeakWords" << "false" << true;
    QTest::newRow("phonetic no") << "WordPrediction/PhoneticCreativeSpelling" << "no" << false;
    QTest::newRow("phonetic 0") << "WordPrediction/PhoneticCreativeSpelling" << "0" << true;
    QTest::newRow("space insert no") << "WordPrediction/SpaceInsert" << "no" << false;
    QTest::newRow("predict ahead no") << "WordPrediction/PredictAhead" << "no" << false;
    QTest::newRow("feedback Yes") << "Speech/speechFeedback" << "Yes" << true;
    QTest::newRow("feedback true") << "Speech/speechFeedback" << "true" << false;
    QTest::newRow("dual highlighting no") << "Speech/dualHighlighting" << "no" << false;
    QTest::newRow("standalone yes") << "WordPrediction/StandaloneWindow" << "yes" << true;
    QTest::newRow("descriptions standalone yes") << "Dictionaries/DescriptionsStandalone" << "YES" << true;
    QTest::newRow("descriptions mute yes") << "Dictionaries/DescriptionsMute" << "yes" << true;
    QTest::newRow("left-only toolbar yes") << "Layout/LeftOnlyToolbar" << "yes" << true;
    // The switches read from the file at each call: only "yes", in any case, is on.
    QTest::newRow("credentials configured Yes") << "InitialConfig/credentailsConfigured" << "Yes" << true;
    QTest::newRow("encrypted connection YES") << "Networking/encryptedConnection" << "YES" << true;
    QTest::newRow("encrypted connection no") << "Networking/encryptedConnection" << "no" << false;
    QTest::newRow("encrypted connection true") << "Networking/encryptedConnection" << "true" << false;
    QTest::newRow("voice configured yes") << "InitialConfig/voiceConfigured" << "yes" << true;
    // "1" is not "yes", so the switch stays off.
    QTest::newRow("prediction configured 1") << "WordPrediction/Configured" << "1" << false;
}

void TestPreferences::caches()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(bool, expected);

    QDir().mkpath(dir_);
    // With its test key present the speech entry leaves the other keys alone.
    prepare({{key, stored}, {"Speech/voice", "Anna"}});
    auto prefs = start();
    QVERIFY(prefs);
    // Maps each key to its getter's result, so a row picks the getter that reads the key it
    // prepared.
    const QMap<QString, bool> switches = {
        {"WordPrediction/SpeakWords", prefs->get_speak_words()},
        {"WordPrediction/PhoneticCreativeSpelling", prefs->get_phonetic_creative_spelling()},
        {"WordPrediction/SpaceInsert", prefs->get_space_insert()},
        {"WordPrediction/PredictAhead", prefs->get_predict_ahead()},
        {"Speech/speechFeedback", prefs->get_speech_feedback()},
        {"Speech/dualHighlighting", prefs->get_dual_highlighting()},
        {"WordPrediction/StandaloneWindow", prefs->get_standalone_window()},
        {"Dictionaries/DescriptionsStandalone", prefs->get_descriptions_standalone()},
        {"Dictionaries/DescriptionsMute", prefs->get_descriptions_mute()},
        {"Layout/LeftOnlyToolbar", prefs->get_left_only_toolbar()},
        {"InitialConfig/credentailsConfigured", prefs->get_credentials_configured()},
        {"Networking/encryptedConnection", prefs->get_encrypted_connection()},
        {"InitialConfig/voiceConfigured", prefs->get_voice_configured()},
        {"WordPrediction/Configured", prefs->get_word_prediction_configured()},
    };
    // Guards against a row naming a key that has no getter listed here.
    QVERIFY(switches.contains(key));
    QCOMPARE(switches.value(key), expected);
}

void TestPreferences::candidates_cache_data()
{
    QTest::addColumn<double>("diagonal");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    // On a large screen, stored counts 1..8 are kept, while 9, 0 and text all read as 8. On a
    // small screen the top is 5, so 4 is kept and 7 or text read as 5.
    QTest::newRow("large 1") << kLargeScreen << "1" << 1;
    QTest::newRow("large 3") << kLargeScreen << "3" << 3;
    QTest::newRow("large 8") << kLargeScreen << "8" << 8;
    QTest::newRow("large 9") << kLargeScreen << "9" << 8;
    QTest::newRow("large 0") << kLargeScreen << "0" << 8;
    QTest::newRow("large text") << kLargeScreen << "many" << 8;
    QTest::newRow("small 4") << kSmallScreen << "4" << 4;
    QTest::newRow("small 7 clamps to 5") << kSmallScreen << "7" << 5;
    QTest::newRow("small text") << kSmallScreen << "x" << 5;
}

void TestPreferences::candidates_cache()
{
    QFETCH(double, diagonal);
    QFETCH(QString, stored);
    QFETCH(int, expected);

    QDir().mkpath(dir_);
    prepare({{"WordPrediction/CandidatesNumber", stored}});
    auto prefs = start(diagonal);
    QVERIFY(prefs);
    QCOMPARE(prefs->get_candidates_number(), expected);
}

void TestPreferences::candidates_setter_data()
{
    QTest::addColumn<double>("diagonal");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("accepted");

    // The setter takes 1..8 on a large screen and at most 5 on a small one. A refused number
    // leaves the earlier count.
    QTest::newRow("large 1") << kLargeScreen << 1 << true;
    QTest::newRow("large 8") << kLargeScreen << 8 << true;
    QTest::newRow("large 9") << kLargeScreen << 9 << false;
    QTest::newRow("large 0") << kLargeScreen << 0 << false;
    QTest::newRow("small 5") << kSmallScreen << 5 << true;
    QTest::newRow("small 6") << kSmallScreen << 6 << false;
}

void TestPreferences::candidates_setter()
{
    QFETCH(double, diagonal);
    QFETCH(int, number);
    QFETCH(bool, accepted);

    auto prefs = start(diagonal);
    QVERIFY(prefs);
    // before is the count a fresh file gets: 8 on a large screen, 5 on a small one.
    const int before = prefs->get_candidates_number();
    prefs->set_candidates_number(number);
    QCOMPARE(prefs->get_candidates_number(), accepted ? number : before);
    // After sync, the file shows the same outcome as the getter.
    QCOMPARE(prefs->sync(), 0);
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("WordPrediction/CandidatesNumber").toInt(),
             accepted ? number : before);
}

void TestPreferences::validated_getters_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // "ca" and "UK" are kept as written, while "fr" and "GB" read as empty. Of the F-keys, "F8"
    // and "Disabled" are kept, while "F1" and the lower-case "f2" read as empty.
    QTest::newRow("english fr") << "Dictionaries/English" << "fr" << "";
    QTest::newRow("english ca lower case") << "Dictionaries/English" << "ca" << "ca";
    QTest::newRow("english UK") << "Dictionaries/English" << "UK" << "UK";
    QTest::newRow("english GB") << "Dictionaries/English" << "GB" << "";
    QTest::newRow("reading f2 lower case") << "Integration/F-Key-Reading" << "f2" << "";
    QTest::newRow("reading Disabled") << "Integration/F-Key-Reading" << "Disabled" << "Disabled";
    QTest::newRow("spelling F1") << "Integration/F-Key-Spelling" << "F1" << "";
    QTest::newRow("spelling F8") << "Integration/F-Key-Spelling" << "F8" << "F8";
    // A host with a port, path, user part or blank reads as 127.0.0.1. A port outside 1..65535, or
    // one that is not a number, reads as its default: 8443 for HTTPS, 8080 for HTTP.
    QTest::newRow("host name") << "Networking/spellingHost" << "spell.example.org" << "spell.example.org";
    QTest::newRow("host address") << "Networking/spellingHost" << "10.0.0.7" << "10.0.0.7";
    QTest::newRow("host with port") << "Networking/spellingHost" << "evil.org:99" << "127.0.0.1";
    QTest::newRow("host with path") << "Networking/spellingHost" << "a.org/x" << "127.0.0.1";
    QTest::newRow("host with user") << "Networking/spellingHost" << "u@a.org" << "127.0.0.1";
    QTest::newRow("host with blank") << "Networking/spellingHost" << "a b" << "127.0.0.1";
    QTest::newRow("https port") << "Networking/spellingHttpsPort" << "9443" << "9443";
    QTest::newRow("https port 0") << "Networking/spellingHttpsPort" << "0" << "8443";
    QTest::newRow("https port too high") << "Networking/spellingHttpsPort" << "65536" << "8443";
    QTest::newRow("http port text") << "Networking/spellingHttpPort" << "eighty" << "8080";
    QTest::newRow("http port 65535") << "Networking/spellingHttpPort" << "65535" << "65535";
}

void TestPreferences::validated_getters()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    QDir().mkpath(dir_);
    prepare({{key, stored}});
    auto prefs = start();
    QVERIFY(prefs);
    // Only the entry named by the row was prepared; the others read their defaults and are not
    // compared.
    const QMap<QString, QString> read = {
        {"Dictionaries/English", prefs->get_english_dictionary()},
        {"Integration/F-Key-Reading", prefs->get_f_key_reading()},
        {"Integration/F-Key-Spelling", prefs->get_f_key_spelling()},
        {"Networking/spellingHost", prefs->get_spelling_host()},
        {"Networking/spellingHttpsPort", QString::number(prefs->get_spelling_https_port())},
        {"Networking/spellingHttpPort", QString::number(prefs->get_spelling_http_port())},
    };
    QCOMPARE(read.value(key), expected);
    // The stored text stays as it was.
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value(key).toString(), stored);
}

void TestPreferences::setters_write_their_keys()
{
    auto prefs = start();
    QVERIFY(prefs);
    // Each value differs from its default, so reading it back after the restart can only come from
    // its setter.
    prefs->set_voice("Anna, English (US)");
    prefs->set_voice_rate("180");
    prefs->set_speech_feedback(true);
    prefs->set_dual_highlighting(false);
    prefs->set_word_highlighting_color("#00FF00");
    prefs->set_phrase_highlighting_color("#0000FF");
    prefs->set_f_key_spelling("F7");
    prefs->set_f_key_reading("Disabled");
    prefs->set_english_dictionary("NZ");
    prefs->set_descriptions_standalone(true);
    prefs->set_descriptions_mute(true);
    prefs->set_english_dict_configured(true);
    prefs->set_voice_configured(true);
    prefs->set_credentials_configured(true);
    prefs->set_apply_understood(true);
    prefs->set_edit_font("Lexend");
    prefs->set_edit_font_size("14");
    prefs->set_encrypted_connection(false);
    prefs->set_spelling_host("spell.example.org");
    prefs->set_spelling_https_port(9443);
    prefs->set_spelling_http_port(9080);
    prefs->set_spelling_http_port(0);  // refused: the one before stays
    prefs->set_word_prediction_configured(true);
    prefs->set_standalone_window(true);
    prefs->set_speak_words(false);
    prefs->set_phonetic_creative_spelling(false);
    prefs->set_space_insert(false);
    prefs->set_predict_ahead(false);
    prefs->set_topics_in_use("school\nscience\n");
    prefs->set_spell_area_background("#EEEEEE");
    prefs->set_text_area_background("#DDDDDD");
    prefs->set_reading_color_background("#CCCCCC");
    // Explicit lengths keep embedded zero bytes: read from a plain char pointer, "\x00state" would
    // be taken as empty. The geometry's 10 is its two control bytes plus the eight of "geometry".
    prefs->set_main_window_geometry(QByteArray("\x01\x02geometry", 10));
    prefs->set_main_window_state(QByteArray("\x00state", 6));
    QCOMPARE(prefs->sync(), 0);

    // A second store on the same file sees every value.
    prefs.reset();
    prefs = start();
    QVERIFY(prefs);
    QCOMPARE(prefs->get_voice(), QString("Anna, English (US)"));
    QCOMPARE(prefs->get_voice_rate(), QString("180"));
    QVERIFY(prefs->get_speech_feedback());
    QVERIFY(!prefs->get_dual_highlighting());
    QCOMPARE(prefs->get_word_highlighting_color(), QString("#00FF00"));
    QCOMPARE(prefs->get_phrase_highlighting_color(), QString("#0000FF"));
    QCOMPARE(prefs->get_f_key_spelling(), QString("F7"));
    QCOMPARE(prefs->get_f_key_reading(), QString("Disabled"));
    QCOMPARE(prefs->get_english_dictionary(), QString("NZ"));
    QVERIFY(prefs->get_descriptions_standalone());
    QVERIFY(prefs->get_descriptions_mute());
    QVERIFY(prefs->get_english_dict_configured());
    QVERIFY(prefs->get_voice_configured());
    QVERIFY(prefs->get_credentials_configured());
    QVERIFY(prefs->get_apply_understood());
    QCOMPARE(prefs->get_edit_font(), QString("Lexend"));
    QCOMPARE(prefs->get_edit_font_size(), QString("14"));
    QVERIFY(!prefs->get_encrypted_connection());
    QCOMPARE(prefs->get_spelling_host(), QString("spell.example.org"));
    QCOMPARE(prefs->get_spelling_https_port(), 9443);
    // The value is 9080 rather than 0, because set_spelling_http_port(0) was refused.
    QCOMPARE(prefs->get_spelling_http_port(), 9080);
    QVERIFY(prefs->get_word_prediction_configured());
    QVERIFY(prefs->get_standalone_window());
    QVERIFY(!prefs->get_speak_words());
    QVERIFY(!prefs->get_phonetic_creative_spelling());
    QVERIFY(!prefs->get_space_insert());
    QVERIFY(!prefs->get_predict_ahead());
    QCOMPARE(prefs->get_topics_in_use(), QString("school\nscience\n"));
    QCOMPARE(prefs->get_spell_area_background(), QString("#EEEEEE"));
    QCOMPARE(prefs->get_text_area_background(), QString("#DDDDDD"));
    QCOMPARE(prefs->get_main_window_geometry(), QByteArray("\x01\x02geometry", 10));
    QCOMPARE(prefs->get_main_window_state(), QByteArray("\x00state", 6));
    // These three are checked in the file itself, where switches are written as "yes" or "no".
    QSettings file(ini(), QSettings::IniFormat);
    QCOMPARE(file.value("Reading/ColorBackground").toString(), QString("#CCCCCC"));
    QCOMPARE(file.value("InitialConfig/credentailsConfigured").toString(), QString("yes"));
    QCOMPARE(file.value("WordPrediction/SpaceInsert").toString(), QString("no"));
}

void TestPreferences::hand_edited_lists_read_as_text()
{
    // An unquoted comma makes the INI reader see a list; it reads whole.
    QVERIFY(QDir().mkpath(dir_));
    QFile file(ini());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Fonts]\neditFont=Open, Sans\n");
    file.close();
    auto prefs = start();
    QVERIFY(prefs);
    QCOMPARE(prefs->get_edit_font(), QString("Open, Sans"));
}

void TestPreferences::empty_texts_are_ignored()
{
    auto prefs = start();
    QVERIFY(prefs);
    // Empty texts leave the earlier values, so the defaults below remain. The geometry and
    // username are also passed empty but are not read back here.
    prefs->set_word_highlighting_color(QString());
    prefs->set_f_key_spelling(QString());
    prefs->set_main_window_geometry(QByteArray());
    prefs->set_username(QString());
    QCOMPARE(prefs->get_word_highlighting_color(), QString("#FFFF00"));
    QCOMPARE(prefs->get_f_key_spelling(), QString("F6"));

    // The topics in use may be emptied.
    prefs->set_topics_in_use("school\n");
    prefs->set_topics_in_use(QString());
    QCOMPARE(prefs->get_topics_in_use(), QString());
}

void TestPreferences::error_colors_data()
{
    // kind is the number passed to get_error_color. 0 and the unknown 7 give no colour, and 1 to 6
    // give colours matching the Colors defaults.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("color");

    QTest::newRow("0 no error") << 0 << "";
    QTest::newRow("1 misspelled") << 1 << "#FF0000";
    QTest::newRow("2 confused") << 2 << "#0000FF";
    QTest::newRow("3 grammar") << 3 << "#008000";
    QTest::newRow("4 to be merged") << 4 << "#FF0000";
    QTest::newRow("5 after merged") << 5 << "#FF0000";
    QTest::newRow("6 dp") << 6 << "#008000";
    QTest::newRow("7 unknown") << 7 << "";
}

void TestPreferences::error_colors()
{
    QFETCH(int, kind);
    QFETCH(QString, color);

    QDir().mkpath(dir_);
    prepare({{"Colors/mergedWords", "#FF0000"}});
    auto prefs = start();
    QVERIFY(prefs);
    QCOMPARE(prefs->get_error_color(kind), color);
}

void TestPreferences::clear_credentials()
{
    auto prefs = start();
    QVERIFY(prefs);
    prefs->set_username("ann");
    prefs->set_password("secret");
    prefs->set_credentials_configured(true);
    QCOMPARE(prefs->get_username(), QString("ann"));
    QCOMPARE(prefs->clear_credentials(), 0);
    QCOMPARE(prefs->get_username(), QString());
    QCOMPARE(prefs->get_password(), QString());
    QVERIFY(!prefs->get_credentials_configured());
    QSettings file(ini(), QSettings::IniFormat);
    // The username key stays in the file with an empty value; the fallback text would show it had
    // been removed.
    QCOMPARE(file.value("Credentials/username", "<missing>").toString(), QString());
    QCOMPARE(file.value("InitialConfig/credentailsConfigured").toString(), QString("no"));
}

void TestPreferences::clear_main_window_layout()
{
    auto prefs = start();
    QVERIFY(prefs);
    prefs->set_main_window_geometry("g");
    prefs->set_main_window_state("s");
    // Only the two layout entries are cleared; other settings, such as the word colour, keep their
    // values.
    prefs->clear_main_window_layout();
    QVERIFY(prefs->get_main_window_geometry().isEmpty());
    QVERIFY(prefs->get_main_window_state().isEmpty());
    QCOMPARE(prefs->get_word_highlighting_color(), QString("#FFFF00"));
}

void TestPreferences::small_screen_data()
{
    QTest::addColumn<double>("diagonal");
    QTest::addColumn<bool>("small");

    // The small range is open at both ends: 1.0 and 6.2 are not small, while 1.01 and 6.19 are. A
    // diagonal of 0 means no size is known.
    QTest::newRow("0 (no size)") << 0.0 << false;
    QTest::newRow("1.0") << 1.0 << false;
    QTest::newRow("1.01") << 1.01 << true;
    QTest::newRow("5") << 5.0 << true;
    QTest::newRow("6.19") << 6.19 << true;
    QTest::newRow("6.2") << 6.2 << false;
    QTest::newRow("24") << 24.0 << false;
}

void TestPreferences::small_screen()
{
    QFETCH(double, diagonal);
    QFETCH(bool, small);
    QCOMPARE(OPreferences::is_small_screen_diagonal(diagonal), small);
}

void TestPreferences::unwritable_directory_is_reported()
{
    // A file in place of a directory: nothing below it can be written.
    QFile blocker(temp_->path() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // dir_ lies below a plain file, so neither the directory nor the INI file can be made.
    dir_ = blocker.fileName() + "/data";

    auto prefs = start();
    QVERIFY(prefs); // the store still starts and works in memory
    QVERIFY(!prefs->is_ini_writable());
    QVERIFY(!prefs->is_ini_readable());
    prefs->set_voice("Anna");
    QCOMPARE(prefs->get_voice(), QString("Anna"));
    // Values set in memory still read back, but sync reports -1 because nothing reached the disk.
    QCOMPARE(prefs->sync(), -1);
    prefs->set_password("secret"); // no place for the installation key
    QCOMPARE(prefs->get_password(), QString());

    // Once the way is free the next write succeeds and says so.
    QVERIFY(QFile::remove(blocker.fileName()));
    QCOMPARE(prefs->sync(), 0);
    QSettings file(blocker.fileName() + "/data/Orvane.Quillory.ini", QSettings::IniFormat);
    QCOMPARE(file.value("Speech/voice").toString(), QString("Anna"));
    // The written file holds the defaults as well as the changed voice, so the first successful
    // write saves the whole set, not just the changed entry.
    QCOMPARE(file.value("Colors/grammarWords").toString(), QString("#008000"));
}

void TestPreferences::readers_and_writer_on_threads()
{
    auto prefs = start();
    QVERIFY(prefs);
    // stop ends the reader loops. bad counts any read that is not a value the writer could have
    // set.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    QList<QThread *> readers;
    for (int i = 0; i < 3; ++i) {
        // Readers capture prefs, stop and bad by reference, so every thread is waited for before
        // these locals go out of scope.
        readers.append(QThread::create([&] {
            while (!stop) {
                const QString code = prefs->get_english_dictionary();
                const int n = prefs->get_candidates_number();
                // A reader may see the empty dictionary from the start or either code the writer
                // sets, and a count in 1..8. Anything else is a torn or invalid read.
                if ((code != "US" && code != "UK" && !code.isEmpty()) || n < 1 || n > 8)
                    ++bad;
                // The static bundle path must also read as non-empty while the store is being
                // written.
                if (OPreferences::get_bundle_path().isEmpty())
                    ++bad;
            }
        }));
        readers.last()->start();
    }
    // The writer alternates UK and US and cycles the count through 1..8. For example, i = 9 gives
    // US and 2.
    for (int i = 0; i < 2000; ++i) {
        prefs->set_english_dictionary(i % 2 ? "US" : "UK");
        prefs->set_candidates_number(1 + i % 8);
    }
    stop = true;
    for (QThread *thread : qAsConst(readers)) {
        QVERIFY(thread->wait(10000));
        delete thread;
    }
    QCOMPARE(bad.load(), 0);
}

void TestPreferences::instance_is_one_object()
{
    // One slot per thread, each holding the pointer that instance() returned on that thread.
    std::atomic<OPreferences *> seen[4] = {};
    QList<QThread *> threads;
    for (int i = 0; i < 4; ++i) {
        // The four threads may race on the first call to instance(), yet each must receive the
        // same object.
        threads.append(QThread::create([&seen, i] { seen[i] = OPreferences::instance(); }));
        threads.last()->start();
    }
    for (QThread *thread : qAsConst(threads)) {
        QVERIFY(thread->wait(10000));
        delete thread;
    }
    // The object must exist, every thread must have seen the same one, and a call from the main
    // thread must return it too.
    QVERIFY(seen[0].load() != nullptr);
    for (auto &pointer : seen)
        QCOMPARE(pointer.load(), seen[0].load());
    QCOMPARE(OPreferences::instance(), seen[0].load());
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
