/*
 * Tests the speech service against a fake engine whose audio is known in advance. Covered: how
 * start-up picks the voice and rate from configuration, how rate and voice changes reach the
 * engine, and how word notices reach the registered client in order and no sooner than their audio
 * plays. Also covered: positions of respelled words, stopping, and the rules between clients that
 * register, re-register and unregister. Most tests build a Service, call init_with_configuration,
 * register a SpeechRecorder and speak. They wait with the QTRY macros, then call quiet() before
 * checking that nothing more arrives. The last test drives an UtteranceStream directly from a
 * second thread.
 */
#include "FakeSpeechEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "SpeechRecorder.h"
#include "UtteranceStream.h"
#include "WatchedSinks.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <limits>
#include <memory>

namespace {

// The fake engine speaks every UTF-16 unit in 10 ms of audio; the silent
// sink plays it this many times faster than real time.
const double kFast = 50.0;

// Bundles the sinks, the service and a view of its engine. Members are built in declaration order,
// so sinks exists before speech takes sinks.factory(). Members are destroyed in reverse order, so
// the service goes before the sinks it plays to.
struct Service
{
    // The default speed of kFast lets a short utterance finish within a few milliseconds;
    // stop_while_speaking passes 5.0 so the speech is still running when it stops it.
    explicit Service(const FakeSpeechEngine::Options &options = FakeSpeechEngine::Options(),
                     double speed = kFast)
        : sinks(speed)
    {
        // The raw pointer is taken before the unique_ptr is moved into the service, because owned
        // is empty afterwards; tests use engine to ask what the engine was last given.
        auto owned = std::make_unique<FakeSpeechEngine>(options);
        engine = owned.get();
        speech = std::make_unique<OSpeech>(std::move(owned), sinks.factory());
    }
    // Waits until the given number of utterances are over and every notice
    // on its way has arrived, so that a check that nothing more arrives holds.
    bool quiet(int utterances) const { return sinks.quiet(utterances); }

    WatchedSinks sinks;
    FakeSpeechEngine *engine = nullptr;
    std::unique_ptr<OSpeech> speech;
};

// With a default rate step of 2 rather than 0, a test can tell the voice's own rate (engine step
// 2, reported as 194) apart from a rate the service chose, such as 173 at step 0.
FakeSpeechEngine::Options slow_default_options()
{
    FakeSpeechEngine::Options options;
    options.default_rate = 2;  // the voice's own rate: 194 words per minute
    return options;
}

// The result is 200 words, "word0" to "word199", so speech is still under way when a test stops
// it, changes voice or registers another client; stop_while_speaking checks that fewer than 200
// words were heard.
QString long_text()
{
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << QStringLiteral("word%1").arg(i);
    return words.join(QLatin1Char(' '));
}

// The notices as text, so that a failing comparison shows them.
QString heard_text(const QVector<Heard> &heard)
{
    QStringList out;
    for (const Heard &h : heard) {
        // QTest's toString returns a buffer allocated with new[], which the caller frees with
        // delete[].
        char *text = toString(h);
        out << QString::fromLatin1(text);
        delete[] text;
    }
    return out.join(QLatin1Char(' '));
}

// A device with a buffer of its own, as the playback thread sees it: it
// takes all the audio there is at once, but plays only as far as the test
// lets it, so what it has read runs ahead of what it has played.
struct HeldDevice
{
    // Counts the samples taken from the stream; open sets it back to 0 for each utterance.
    std::atomic<qint64> read{0};
    // Set only by the test; played_samples reports the smaller of read and playable, so 0 holds
    // every notice back and the maximum qint64 releases them all.
    std::atomic<qint64> playable{0};
    std::atomic<int> feeds_after_end{0};  // feeds once the stream was all read
    std::atomic<bool> closed{false};
};

// Sink whose reported position the test controls through a HeldDevice shared with it. Each sink
// the service opens gets the same device.
class HeldSink : public AudioSink
{
public:
    explicit HeldSink(std::shared_ptr<HeldDevice> device) : device_(std::move(device)) {}
    // Resets everything the playback side writes, so counts from an earlier utterance cannot
    // satisfy a later wait. playable is left alone because the test sets it before speaking.
    int open(int) override
    {
        device_->read = 0;
        device_->feeds_after_end = 0;
        device_->closed = false;
        return 0;
    }
    void feed(UtteranceStream &source) override
    {
        // No buffer is passed and at most INT_MAX samples are asked for, so the stream yields
        // everything available in one call and only the returned count is kept.
        device_->read += source.read(nullptr, std::numeric_limits<int>::max());
        // A second feed after the last sample shows that the loop came back and read the position
        // once more after handing everything over; the test waits for that before counting
        // notices.
        if (source.all_read())
            ++device_->feeds_after_end;
    }
    // The device never reports playing more than it has read, even when playable is larger.
    qint64 played_samples() override { return std::min(device_->read.load(), device_->playable.load()); }
    void close() override { device_->closed = true; }

private:
    std::shared_ptr<HeldDevice> device_;
};

} // namespace

class TestSpeechService : public QObject
{
    Q_OBJECT
private slots:
    void start_up_decision_data();
    void start_up_decision();
    void start_up_reads_settings();
    void start_up_failures_data();
    void start_up_failures();
    void set_speech_rate_data();
    void set_speech_rate();
    void set_voice_data();
    void set_voice();
    void list_voices();
    void words_in_order_then_end();
    void notices_wait_for_the_audio_to_play_data();
    void notices_wait_for_the_audio_to_play();
    void respelled_positions();
    void empty_text_keeps_speech();
    void stop_always_ends();
    void stop_while_speaking();
    void last_registration_wins();
    void replaced_client_hears_end();
    void registering_again_keeps_own_speech();
    void unset_only_by_owner();
    void purge_never_reaches_newer_registration_data();
    void purge_never_reaches_newer_registration();
    void unset_drops_notices_on_their_way_data();
    void unset_drops_notices_on_their_way();
    void no_event_outside_notice();
    void synthesis_waits_for_playback();
};

// The engine_rate column is the step the engine receives. A rate is kept only when a voice name
// was configured, even one that is missing: "missing, valid rate" keeps 110, but "empty, valid
// rate" falls back to 194. Voice names match case-sensitively, so "voice two" gives Voice One but
// still keeps 230. Rates of 0, out of range (400) or not a number fall back to the voice's own
// 194, step 2. 115 lies between steps and is reported as given, while the engine gets -5 as for
// 110.
void TestSpeechService::start_up_decision_data()
{
    QTest::addColumn<QString>("configured_voice");
    QTest::addColumn<QString>("configured_rate");
    QTest::addColumn<QString>("voice");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("engine_rate");

    // The default voice is "Voice One"; the voice's own rate is 194.
    QTest::newRow("found, valid rate") << "Voice Two" << "230" << "Voice Two" << 230 << 5;
    QTest::newRow("found, rate 0") << "Voice Two" << "0" << "Voice Two" << 194 << 2;
    QTest::newRow("found, not a number") << "Voice Two" << "quick" << "Voice Two" << 194 << 2;
    QTest::newRow("found, out of range") << "Voice Two" << "400" << "Voice Two" << 194 << 2;
    QTest::newRow("missing, valid rate") << "Gone Voice" << "110" << "Voice One" << 110 << -5;
    QTest::newRow("missing, rate between steps") << "Gone Voice" << "115" << "Voice One" << 115 << -5;
    QTest::newRow("missing, rate 0") << "Gone Voice" << "0" << "Voice One" << 194 << 2;
    QTest::newRow("missing, not a number") << "Gone Voice" << "" << "Voice One" << 194 << 2;
    QTest::newRow("empty, valid rate") << "" << "200" << "Voice One" << 194 << 2;
    QTest::newRow("empty, rate 0") << "" << "0" << "Voice One" << 194 << 2;
    QTest::newRow("empty, not a number") << "" << "x1" << "Voice One" << 194 << 2;
    QTest::newRow("case differs") << "voice two" << "230" << "Voice One" << 230 << 5;
}

void TestSpeechService::start_up_decision()
{
    QFETCH(QString, configured_voice);
    QFETCH(QString, configured_rate);
    QFETCH(QString, voice);
    QFETCH(int, rate);
    QFETCH(int, engine_rate);

    Service service(slow_default_options());
    // Before init, voice is empty and rate is -1, the same values a failed start-up leaves.
    QCOMPARE(service.speech->voice(), QString());
    QCOMPARE(service.speech->rate(), -1);
    QCOMPARE(service.speech->init_with_configuration(configured_voice, configured_rate), 0);
    QCOMPARE(service.speech->voice(), voice);
    QCOMPARE(service.speech->rate(), rate);

    // The engine speaks with the chosen voice at the chosen rate.
    SpeechRecorder client(service.speech.get());
    QCOMPARE(client.register_with_service(), 0);
    QCOMPARE(service.speech->speak_text(QStringLiteral("hi")), 0);
    QTRY_COMPARE(client.ends(), 1);
    // The fake engine identifies voices by id, not by description, so the expected description is
    // mapped back to its id.
    const QString voice_id = voice == QLatin1String("Voice One") ? "fake/one" : "fake/two";
    QCOMPARE(service.engine->last_voice(), voice_id);
    QCOMPARE(service.engine->last_rate(), engine_rate);
}

// A configured voice and rate are stored in preferences kept in a temporary directory;
// init(&prefs) must give the same result as passing them to init_with_configuration.
void TestSpeechService::start_up_reads_settings()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    OPreferences prefs(data.path());
    // This is called before prefs.init(), in the order the test keeps.
    prefs.set_screen_facts(24.0, false);
    QCOMPARE(prefs.init(), 0);
    prefs.set_voice(QStringLiteral("Voice Two"));
    prefs.set_voice_rate(QStringLiteral("230"));

    Service service(slow_default_options());
    QCOMPARE(service.speech->init(&prefs), 0);
    QCOMPARE(service.speech->voice(), QStringLiteral("Voice Two"));
    QCOMPARE(service.speech->rate(), 230);
}

void TestSpeechService::start_up_failures_data()
{
    // Either failure, an engine that cannot start or one with no default voice, makes start-up
    // return -1 and leaves voice and rate in their uninitialised state.
    QTest::addColumn<bool>("fail_init");
    QTest::addColumn<int>("default_voice");
    QTest::newRow("engine fails") << true << 0;
    QTest::newRow("no default voice") << false << -1;
}

void TestSpeechService::start_up_failures()
{
    QFETCH(bool, fail_init);
    QFETCH(int, default_voice);
    FakeSpeechEngine::Options options;
    options.fail_init = fail_init;
    options.default_voice = default_voice;
    Service service(options);
    QCOMPARE(service.speech->init_with_configuration(QStringLiteral("Voice Two"), QStringLiteral("200")), -1);
    QCOMPARE(service.speech->voice(), QString());
    QCOMPARE(service.speech->rate(), -1);
}

// Accepted rates are 50 to 300 words per minute; 49 and 301 are rejected with -1 and leave the
// voice's own 194 at step 2. Accepted values map to steps: 50 to -10, 173 to 0, 300 to 10.
void TestSpeechService::set_speech_rate_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("rate");         // the service's rate afterwards
    QTest::addColumn<int>("engine_rate");  // what the engine is given
    QTest::newRow("49") << 49 << -1 << 194 << 2;
    QTest::newRow("301") << 301 << -1 << 194 << 2;
    QTest::newRow("50") << 50 << 0 << 50 << -10;
    QTest::newRow("173") << 173 << 0 << 173 << 0;
    QTest::newRow("300") << 300 << 0 << 300 << 10;
}

void TestSpeechService::set_speech_rate()
{
    QFETCH(int, words);
    QFETCH(int, result);
    QFETCH(int, rate);
    QFETCH(int, engine_rate);
    Service service(slow_default_options());
    QCOMPARE(service.speech->init_with_configuration(QString(), QString()), 0);
    QCOMPARE(service.speech->set_speech_rate(words), result);
    QCOMPARE(service.speech->rate(), rate);
    SpeechRecorder client(service.speech.get());
    client.register_with_service();
    service.speech->speak_text(QStringLiteral("hi"));
    QTRY_COMPARE(client.ends(), 1);
    QCOMPARE(service.engine->last_rate(), engine_rate);
}

// Unknown and empty descriptions return -1 and keep Voice One; choosing the current voice still
// returns 0.
void TestSpeechService::set_voice_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("voice");
    QTest::newRow("current voice") << "Voice One" << 0 << "Voice One";
    QTest::newRow("unknown voice") << "Nobody" << -1 << "Voice One";
    QTest::newRow("other voice") << "Voice Two" << 0 << "Voice Two";
    QTest::newRow("empty") << "" << -1 << "Voice One";
}

void TestSpeechService::set_voice()
{
    QFETCH(QString, description);
    QFETCH(int, result);
    QFETCH(QString, voice);
    Service service;
    QCOMPARE(service.speech->init_with_configuration(QString(), QString()), 0);
    SpeechRecorder client(service.speech.get());
    client.register_with_service();
    // Long text is spoken so that the speech is still running when set_voice is called.
    QCOMPARE(service.speech->speak_text(long_text()), 0);

    // Every form stops the speech under way.
    QCOMPARE(service.speech->set_voice(description), result);
    QCOMPARE(service.speech->voice(), voice);
    QTRY_COMPARE(client.ends(), 1);
    QVERIFY(service.quiet(1));
    // Whether the call succeeds or not, the client hears only the end notice: no word of the
    // interrupted speech reaches it.
    QCOMPARE(client.heard.last(), end_of_speech());
    QCOMPARE(client.heard.size(), 1);
}

// The extra voice has an empty description and is left out of the list, so only 2 of the engine's
// 3 voices are listed.
void TestSpeechService::list_voices()
{
    FakeSpeechEngine::Options options;
    options.voices.append({QStringLiteral("fake/nameless"), QString()});
    Service service(options);
    QCOMPARE(service.speech->init_with_configuration(QString(), QString()), 0);
    const QList<QPair<QString, QString>> voices = service.speech->list_voices();
    QCOMPARE(voices.size(), 2);
    QCOMPARE(voices.at(0), qMakePair(QStringLiteral("fake/one"), QStringLiteral("Voice One")));
    QCOMPARE(voices.at(1), qMakePair(QStringLiteral("fake/two"), QStringLiteral("Voice Two")));
}

void TestSpeechService::words_in_order_then_end()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder client(service.speech.get());
    client.register_with_service();
    // The double space shifts "three" to position 9, showing that positions index the text as
    // given and are not recomputed from the words.
    QCOMPARE(service.speech->speak_text(QStringLiteral("one two  three")), 0);
    QTRY_COMPARE(client.ends(), 1);
    QVERIFY(service.quiet(1));
    const QVector<Heard> expected{word(0, 3), word(4, 3), word(9, 5), end_of_speech()};
    QCOMPARE(client.heard, expected);
    QVERIFY(!client.bad_first_value);
    QVERIFY(!client.missing_params);
    QVERIFY(!client.before_audio);
    QVERIFY(!client.off_gui_thread);
    // Synthesis runs on a thread other than the test's, while before_audio and off_gui_thread show
    // that notices still arrive on the test's thread and no sooner than the audio.
    QVERIFY(service.engine->last_thread() != QThread::currentThread());
}

// The fake gives each UTF-16 unit 10 ms, and 2080 samples for 13 units means 160 samples per unit.
// "two" therefore starts at 4 × 160 = 640 and "three" at 8 × 160 = 1280. A word is heard only once
// playback has passed its start: with 1280 played, "three" is still held back. The end notice
// needs every sample: 2079 gives 3 notices, 2080 gives 4.
void TestSpeechService::notices_wait_for_the_audio_to_play_data()
{
    // "one two three": the words start at samples 0, 640 and 1280 of 2080.
    QTest::addColumn<qint64>("played");
    QTest::addColumn<int>("notices");  // heard of the three words and the end
    QTest::newRow("nothing played") << qint64(0) << 0;
    QTest::newRow("up to the last word") << qint64(1280) << 2;
    QTest::newRow("all but the last sample") << qint64(2079) << 3;
    QTest::newRow("all played") << qint64(2080) << 4;
}

void TestSpeechService::notices_wait_for_the_audio_to_play()
{
    QFETCH(qint64, played);
    QFETCH(int, notices);
    auto device = std::make_shared<HeldDevice>();
    device->playable = played;
    OSpeech speech(std::make_unique<FakeSpeechEngine>(),
                   [device] { return std::make_unique<HeldSink>(device); });
    QCOMPARE(speech.init_with_configuration(QString(), QString()), 0);
    SpeechRecorder client(&speech);
    client.register_with_service();
    QCOMPARE(speech.speak_text(QStringLiteral("one two three")), 0);

    // Every sample handed over, and the playback loop has either looked at
    // the position again since then or closed the sink after the end: what
    // it reported has been posted.
    QTRY_VERIFY(device->feeds_after_end >= 2 || device->closed);
    QCOMPARE(device->read.load(), qint64(2080));
    // Delivers notices already posted without spinning a wait, so the count below is exactly what
    // the reported position allowed.
    QCoreApplication::sendPostedEvents();
    const QVector<Heard> all{word(0, 3), word(4, 3), word(8, 5), end_of_speech()};
    // Compared as text, so that a mismatch prints the notices.
    QCOMPARE(heard_text(client.heard), heard_text(all.mid(0, notices)));

    // Once the device has played it all, the rest follows.
    device->playable = std::numeric_limits<qint64>::max();
    QTRY_COMPARE(client.ends(), 1);
    QCOMPARE(heard_text(client.heard), heard_text(all));
}

// The emoji takes two UTF-16 units, and "ORVANE" is spoken as "or vane". Notices come back in
// original positions: spoken "vane" at 6 maps to 5 and "rocks" at 11 maps to 10. The emoji itself
// is reported as a word at 0 with length 2.
void TestSpeechService::respelled_positions()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder client(service.speech.get());
    client.register_with_service();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QCOMPARE(service.speech->speak_text(emoji + QStringLiteral(" ORVANE rocks")), 0);
    QTRY_COMPARE(client.ends(), 1);
    QCOMPARE(service.engine->last_text(), emoji + QStringLiteral(" or vane rocks"));
    const QVector<Heard> expected{word(0, 2), word(3, 2), word(5, 4), word(10, 5), end_of_speech()};
    QCOMPARE(client.heard, expected);
}

void TestSpeechService::empty_text_keeps_speech()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder client(service.speech.get());
    client.register_with_service();
    QCOMPARE(service.speech->speak_text(QStringLiteral("one two three")), 0);
    // Empty text is refused with -1 and does not interrupt the speech already under way, so all
    // three words are still heard.
    QCOMPARE(service.speech->speak_text(QString()), -1);
    QTRY_COMPARE(client.ends(), 1);
    QCOMPARE(client.words(), 3);
}

void TestSpeechService::stop_always_ends()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder client(service.speech.get());
    client.register_with_service();
    // A stop with nothing speaking still sends the client an end notice.
    QCOMPARE(service.speech->stop(), 0);
    QTRY_COMPARE(client.ends(), 1);
    QCOMPARE(OSpeech::stop_speaking(), 0);  // no process-wide service here: nothing happens
    // quiet(0): no utterance was ever played.
    QVERIFY(service.quiet(0));
    QCOMPARE(client.heard, QVector<Heard>{end_of_speech()});
}

void TestSpeechService::stop_while_speaking()
{
    // A speed of 5 instead of kFast keeps the 200 words playing long enough for the stop to land
    // mid-text.
    Service service(FakeSpeechEngine::Options(), 5.0);
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder client(service.speech.get());
    client.register_with_service();
    QCOMPARE(service.speech->speak_text(long_text()), 0);
    QTRY_VERIFY(client.words() >= 2);
    QCOMPARE(service.speech->stop(), 0);
    QTRY_COMPARE(client.ends(), 1);
    QVERIFY(service.quiet(1));
    QCOMPARE(client.heard.last(), end_of_speech());
    QVERIFY(client.words() < 200);
    QVERIFY(!client.before_audio);
}

// Only the newer registration hears the speech; the earlier client gets nothing, not even an end.
void TestSpeechService::last_registration_wins()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder first(service.speech.get());
    SpeechRecorder second(service.speech.get());
    first.register_with_service();
    second.register_with_service();
    service.speech->speak_text(QStringLiteral("a b"));
    QTRY_COMPARE(second.ends(), 1);
    QVERIFY(service.quiet(1));
    QCOMPARE(second.heard, (QVector<Heard>{word(0, 1), word(2, 1), end_of_speech()}));
    QVERIFY(first.heard.isEmpty());
}

// Registering a second client while the first one's speech runs ends that speech. The first client
// hears just its end notice and the second hears nothing until it speaks itself; quiet(2) then
// covers both utterances.
void TestSpeechService::replaced_client_hears_end()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder first(service.speech.get());
    SpeechRecorder second(service.speech.get());
    first.register_with_service();
    service.speech->speak_text(long_text());
    second.register_with_service();  // while the first client's speech runs
    QTRY_COMPARE(first.ends(), 1);
    QVERIFY(service.quiet(1));
    QCOMPARE(first.heard, QVector<Heard>{end_of_speech()});
    QVERIFY(second.heard.isEmpty());

    service.speech->speak_text(QStringLiteral("mine"));
    QTRY_COMPARE(second.ends(), 1);
    QVERIFY(service.quiet(2));
    QCOMPARE(second.heard, (QVector<Heard>{word(0, 4), end_of_speech()}));
    QCOMPARE(first.heard.size(), 1);
}

void TestSpeechService::registering_again_keeps_own_speech()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder client(service.speech.get());
    client.register_with_service();
    QCOMPARE(service.speech->speak_text(QStringLiteral("one two three four")), 0);
    client.register_with_service();  // drops the words already on their way, not the speech
    // The end notice arrives exactly once even though the client registered twice around the same
    // speech.
    QVERIFY(service.quiet(1));
    QCOMPARE(client.ends(), 1);
    QCOMPARE(client.heard.last(), end_of_speech());
}

// Only the registered client can unregister. Afterwards, neither speaking nor stopping sends
// notices to anyone, though both utterances still run, as quiet(2) shows.
void TestSpeechService::unset_only_by_owner()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder owner(service.speech.get());
    SpeechRecorder other(service.speech.get());
    owner.register_with_service();
    QCOMPARE(other.unregister(), 0);  // not registered: changes nothing
    service.speech->speak_text(QStringLiteral("still here"));
    QTRY_COMPARE(owner.ends(), 1);
    QCOMPARE(owner.words(), 2);

    QCOMPARE(owner.unregister(), 0);
    service.speech->speak_text(QStringLiteral("nobody hears"));
    service.speech->stop();
    QVERIFY(service.quiet(2));
    QCOMPARE(owner.ends(), 1);
    QCOMPARE(owner.words(), 2);
    QVERIFY(other.heard.isEmpty());
}

void TestSpeechService::purge_never_reaches_newer_registration_data()
{
    QTest::addColumn<bool>("same_client");
    QTest::addColumn<bool>("stop_first");
    QTest::newRow("same client, stop") << true << true;
    QTest::newRow("same client, purge by speaking") << true << false;
    QTest::newRow("other client, stop") << false << true;
    QTest::newRow("other client, purge by speaking") << false << false;
}

// Covers both ways of starting over, with or without an explicit stop, and both for the same
// client and for a different one. When the same client re-registers, everything it hears
// afterwards belongs to the new speech: no end notice from the old one.
void TestSpeechService::purge_never_reaches_newer_registration()
{
    QFETCH(bool, same_client);
    QFETCH(bool, stop_first);
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    SpeechRecorder first(service.speech.get());
    SpeechRecorder second(service.speech.get());
    SpeechRecorder &next = same_client ? first : second;
    first.register_with_service();
    service.speech->speak_text(long_text());
    // This is read before any event loop runs, so later notices are counted from here.
    const int first_heard_before = int(first.heard.size());

    // What each client does before speaking: stop, register, speak.
    if (stop_first)
        service.speech->stop();
    next.register_with_service();
    service.speech->speak_text(QStringLiteral("new words"));
    QTRY_COMPARE(next.ends(), 1);
    QVERIFY(service.quiet(2));

    if (same_client) {
        // The old speech's end never reaches the new registration.
        QCOMPARE(first.heard.mid(first_heard_before),
                 (QVector<Heard>{word(0, 3), word(4, 5), end_of_speech()}));
    } else {
        QCOMPARE(first.heard, QVector<Heard>{end_of_speech()});
        QCOMPARE(second.heard, (QVector<Heard>{word(0, 3), word(4, 5), end_of_speech()}));
    }
}

void TestSpeechService::unset_drops_notices_on_their_way_data()
{
    QTest::addColumn<bool>("another_notice_follows");
    QTest::newRow("the only notice on its way") << false;
    QTest::newRow("another notice follows") << true;
}

void TestSpeechService::unset_drops_notices_on_their_way()
{
    QFETCH(bool, another_notice_follows);
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    auto leaving = std::make_unique<SpeechRecorder>(service.speech.get());
    SpeechRecorder staying(service.speech.get());
    leaving->register_with_service();
    service.speech->speak_text(long_text());
    staying.register_with_service();  // sends the leaving client its end notice
    QCOMPARE(leaving->unregister(), 0);  // which must now never arrive
    // The recorder is destroyed, so any notice still delivered to it would reach freed memory.
    leaving.reset();  // under the address sanitizer, a late notice would crash
    if (another_notice_follows) {
        service.speech->stop();
        QTRY_COMPARE(staying.ends(), 1);
    }
    QVERIFY(service.quiet(1));
    // Only the staying client's own end notice, when a stop produced one, may arrive.
    QCOMPARE(staying.heard.size(), another_notice_follows ? 1 : 0);
}

void TestSpeechService::no_event_outside_notice()
{
    Service service;
    service.speech->init_with_configuration(QString(), QString());
    // Outside a notice there is no current event. Asking for word parameters returns -1 and leaves
    // the outputs untouched, as the 7s that survive show.
    QCOMPARE(service.speech->get_speech_event(), SPEECH_EVENT_NONE);
    int position = 7;
    int length = 7;
    QCOMPARE(service.speech->get_speech_word_params(&position, &length), -1);
    QCOMPARE(position, 7);
    QCOMPARE(length, 7);
    service.speech->clear_speech_events();
    QCOMPARE(service.speech->get_speech_event(), SPEECH_EVENT_NONE);
}

// A long text never needs all its audio in memory: the synthesis waits
// while it is the given number of samples ahead of the playback, and
// stopping ends the wait without writing more.
void TestSpeechService::synthesis_waits_for_playback()
{
    // Nothing reads from this stream, so once the first 100 samples are written, the second write
    // waits.
    UtteranceStream stream(1, 16000, 100);
    const QVector<qint16> samples(100, 0);
    std::atomic<bool> second_written{false};
    // The lambda captures stream and samples by reference; the wait on the thread below keeps both
    // alive until it finishes.
    std::unique_ptr<QThread> synthesis(QThread::create([&] {
        stream.write(samples.constData(), samples.size());
        second_written = stream.write(samples.constData(), samples.size());
    }));
    synthesis->start();
    QTRY_VERIFY(stream.total_written() >= 100);
    // Cancelling must wake the waiting write. It then returns false and adds nothing, so the total
    // stays at 100.
    stream.cancel();
    QVERIFY(synthesis->wait(10000));
    QVERIFY(!second_written);
    QCOMPARE(stream.total_written(), qint64(100));
}

// A QCoreApplication is created so that posted notices and the QTRY waits have an event loop, with
// no GUI needed.
QTEST_GUILESS_MAIN(TestSpeechService)
#include "test_speech_service.moc"
