#include "EspeakEngine.h"
#include "OSpeech.h"
#include "SpeechRecorder.h"
#include "WatchedSinks.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <thread>

// The service on the real espeak-ng back end, played by the silent sink.
class TestSpeechEspeak : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void voices_are_english();
    void speaks_words_data();
    void speaks_words();
    void speaks_after_a_restart();
    void engine_started_on_another_thread();
    void process_wide_service();

private:
    WatchedSinks sinks_{10.0};
    int spoken_ = 0;  // utterances given to speech_
    std::unique_ptr<OSpeech> speech_;
};

void TestSpeechEspeak::initTestCase()
{
    speech_ = std::make_unique<OSpeech>(std::make_unique<EspeakEngine>(), sinks_.factory());
    QCOMPARE(speech_->init_with_configuration(QString(), QString()), 0);
    QVERIFY(!speech_->voice().isEmpty());
    QCOMPARE(speech_->rate(), 170);  // espeak-ng's own 175 words per minute
}

void TestSpeechEspeak::cleanupTestCase()
{
    speech_.reset();
}

void TestSpeechEspeak::voices_are_english()
{
    const QList<QPair<QString, QString>> voices = speech_->list_voices();
    QVERIFY(!voices.isEmpty());
    // With no voice configured, espeak-ng's plain English voice speaks (not
    // a regional one listed before it).
    QString current_id;
    for (const auto &voice : voices) {
        QVERIFY2(voice.first.contains(QLatin1String("en")), qPrintable(voice.first));
        if (voice.second == speech_->voice())
            current_id = voice.first;
    }
    QVERIFY2(current_id == QLatin1String("en") || current_id.endsWith(QLatin1String("/en")),
             qPrintable(current_id));
    QCOMPARE(speech_->set_voice(voices.last().second), 0);
    QCOMPARE(speech_->voice(), voices.last().second);
}

void TestSpeechEspeak::speaks_words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<Heard>>("words");  // words that must be among those heard, in order
    // One of the words, whose start is checked against the audio (-1: none),
    // and the part of the audio the words before it take at the least.
    QTest::addColumn<int>("later");
    QTest::addColumn<double>("before");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QVector<Heard> hello{word(0, 5), word(6, 3), word(10, 5)};
    QTest::newRow("hello") << "Hello big world" << hello << -1 << 0.0;
    QTest::newRow("after an emoji") << emoji + " Hello world" << QVector<Heard>{word(3, 5), word(9, 5)} << -1
                                    << 0.0;
    QTest::newRow("respelled") << "Orvane speaks" << QVector<Heard>{word(0, 2), word(2, 4), word(7, 6)} << -1
                               << 0.0;
    // Three of the four syllables come before "world", which starts after
    // more than half of the audio (56% when this was written): its highlight
    // must not come while "Hello" is still heard.
    QTest::newRow("a later word starts after the audio before it") << "Hello big world" << hello << 2 << 0.25;
}

void TestSpeechEspeak::speaks_words()
{
    QFETCH(QString, text);
    QFETCH(QVector<Heard>, words);
    QFETCH(int, later);
    QFETCH(double, before);
    SpeechRecorder client(speech_.get());
    QCOMPARE(client.register_with_service(), 0);
    QCOMPARE(speech_->speak_text(text), 0);
    ++spoken_;
    QTRY_COMPARE_WITH_TIMEOUT(client.ends(), 1, 20000);
    QVERIFY(sinks_.quiet(spoken_));
    QCOMPARE(client.heard.last(), end_of_speech());
    QCOMPARE(client.ends(), 1);
    QVERIFY(!client.before_audio);
    QVERIFY(!client.off_gui_thread);
    QVector<Heard> heard_words = client.heard;
    heard_words.removeAll(end_of_speech());
    if (text.startsWith(QLatin1String("Hello")))
        QCOMPARE(heard_words, words);
    int next = 0;
    for (const Heard &heard : qAsConst(heard_words)) {
        QVERIFY(heard.position >= 0 && heard.position + heard.length <= text.size());
        QVERIFY(!text.at(heard.position).isLowSurrogate());
        if (next < words.size() && heard == words.at(next))
            ++next;
    }
    QVERIFY2(next == words.size(), qPrintable(QString("heard %1 of the expected words").arg(next)));

    if (later < 0)
        return;
    // Where the word starts, in ms of the utterance's audio, against how long
    // that audio lasts: a start read in the wrong unit lands far from it.
    const qint64 audio_ms = sinks_.last_played_ms();
    const auto heard = std::find(heard_words.cbegin(), heard_words.cend(), words.at(later));
    QVERIFY(heard != heard_words.cend());
    const QByteArray times = QByteArray::number(heard->audio_ms) + " ms of " + QByteArray::number(audio_ms);
    QVERIFY2(heard->audio_ms >= before * audio_ms, times.constData());
    QVERIFY2(heard->audio_ms < audio_ms, times.constData());
}

void TestSpeechEspeak::speaks_after_a_restart()
{
    // The last service shuts espeak-ng down; a new one starts it again and
    // speaks, twice over.
    for (int round = 0; round < 2; ++round) {
        speech_.reset();
        speech_ = std::make_unique<OSpeech>(std::make_unique<EspeakEngine>(), sinks_.factory());
        QCOMPARE(speech_->init_with_configuration(QString(), QString()), 0);
        SpeechRecorder client(speech_.get());
        QCOMPARE(client.register_with_service(), 0);
        QCOMPARE(speech_->speak_text(QStringLiteral("Hello again")), 0);
        ++spoken_;
        QTRY_COMPARE_WITH_TIMEOUT(client.ends(), 1, 20000);
        QVERIFY(sinks_.quiet(spoken_));
        QVERIFY(client.heard.contains(word(0, 5)));
        QCOMPARE(client.unregister(), 0);
    }
}

void TestSpeechEspeak::engine_started_on_another_thread()
{
    // The program starts espeak-ng on a thread after the window's first
    // frame and the service on the window's thread: the service finds the
    // engine started, and a second start is a no-op.
    speech_.reset();
    speech_ = std::make_unique<OSpeech>(std::make_unique<EspeakEngine>(), sinks_.factory());
    int started = -2;
    std::thread starter([this, &started] { started = speech_->start_engine(); });
    starter.join();
    QCOMPARE(started, 0);
    QVERIFY(speech_->list_voices().isEmpty());  // the service itself is not started yet
    QCOMPARE(speech_->start_engine(), 0);
    QCOMPARE(speech_->init_with_configuration(QString(), QString()), 0);
    QVERIFY(!speech_->voice().isEmpty());
    QVERIFY(!speech_->list_voices().isEmpty());
    SpeechRecorder client(speech_.get());
    QCOMPARE(client.register_with_service(), 0);
    QCOMPARE(speech_->speak_text(QStringLiteral("Hello")), 0);
    ++spoken_;
    QTRY_COMPARE_WITH_TIMEOUT(client.ends(), 1, 20000);
}

void TestSpeechEspeak::process_wide_service()
{
    // Released when the application object goes, at the end of this run.
    OSpeech *speech = OSpeech::instance();
    QVERIFY(speech);
    QCOMPARE(OSpeech::instance(), speech);
    QCOMPARE(speech->init_with_configuration(QString(), QStringLiteral("200")), 0);
    SpeechRecorder client(speech);
    QCOMPARE(client.register_with_service(), 0);
    QCOMPARE(speech->speak_text(QStringLiteral("Hello, this sentence is stopped before its end.")), 0);
    QCOMPARE(OSpeech::stop_speaking(), 0);
    QTRY_COMPARE(client.ends(), 1);
    QCOMPARE(client.unregister(), 0);
}

QTEST_GUILESS_MAIN(TestSpeechEspeak)
#include "test_speech_espeak.moc"
