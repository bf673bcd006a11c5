#include "FakeSpeechEngine.h"
#include "OSpeech.h"
#include "SpeechClient.h"
#include "WatchedSinks.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The service on the fake engine with a silent sink, fast unless told how
// fast; quiet(n) waits until n utterances are over and every notice on its
// way has arrived.
struct FastService
{
    explicit FastService(double speed = 50.0)
        : sinks(speed),
          speech(std::make_unique<OSpeech>(std::make_unique<FakeSpeechEngine>(), sinks.factory()))
    {
        speech->init_with_configuration(QString(), QString());
    }
    OSpeech *get() const { return speech.get(); }
    bool quiet(int utterances) const { return sinks.quiet(utterances); }

    WatchedSinks sinks;
    std::unique_ptr<OSpeech> speech;
};

} // namespace

// The adapter through which window code hears the speech service.
class TestSpeechClient : public QObject
{
    Q_OBJECT
private slots:
    void words_then_one_end();
    void another_client_takes_over();
    void stop_ends_own_speech();
    void stop_by_a_silent_client_leaves_the_reader_data();
    void stop_by_a_silent_client_leaves_the_reader();
    void destroyed_client_hears_nothing();
    void slot_may_delete_the_client();
};

void TestSpeechClient::words_then_one_end()
{
    FastService speech;
    SpeechClient client(speech.get());
    QSignalSpy words(&client, &SpeechClient::wordStarted);
    QSignalSpy ends(&client, &SpeechClient::finished);
    QCOMPARE(client.speak(QStringLiteral("Hello big world")), 0);
    QVERIFY(client.speaking());
    QVERIFY(ends.wait(5000));
    QCOMPARE(words.size(), 3);
    QCOMPARE(words.at(1), (QList<QVariant>{6, 3}));
    QCOMPARE(ends.size(), 1);
    QVERIFY(!client.speaking());
}

void TestSpeechClient::another_client_takes_over()
{
    FastService speech;
    SpeechClient first(speech.get());
    SpeechClient second(speech.get());
    QSignalSpy first_ends(&first, &SpeechClient::finished);
    QSignalSpy first_words(&first, &SpeechClient::wordStarted);
    QSignalSpy second_ends(&second, &SpeechClient::finished);
    QCOMPARE(first.speak(QStringLiteral("one two three four five six seven eight")), 0);
    QCOMPARE(second.speak(QStringLiteral("nine ten")), 0);
    QVERIFY(second_ends.wait(5000));
    QTRY_COMPARE(first_ends.size(), 1);
    QVERIFY(!first.speaking());
    const int heard = first_words.size();
    QVERIFY(speech.quiet(2));
    QCOMPARE(first_words.size(), heard);
    QCOMPARE(first_ends.size(), 1);
}

void TestSpeechClient::stop_ends_own_speech()
{
    FastService speech;
    SpeechClient client(speech.get());
    QSignalSpy ends(&client, &SpeechClient::finished);
    QCOMPARE(client.speak(QStringLiteral("one two three four five six seven eight nine ten")), 0);
    QCOMPARE(client.stop(), 0);
    QVERIFY(ends.wait(5000));
    QCOMPARE(ends.size(), 1);
}

void TestSpeechClient::stop_by_a_silent_client_leaves_the_reader_data()
{
    QTest::addColumn<bool>("spoke_before");
    QTest::newRow("never spoke") << false;
    QTest::newRow("its speech was replaced by the reader's") << true;
}

// Every window part stops its own speech when it closes or the user acts
// on it: one that is not speaking leaves the reader alone.
void TestSpeechClient::stop_by_a_silent_client_leaves_the_reader()
{
    QFETCH(bool, spoke_before);
    FastService speech(2.0);  // the reader still reads when the other client stops
    SpeechClient other(speech.get());
    SpeechClient reader(speech.get());
    QSignalSpy other_ends(&other, &SpeechClient::finished);
    QSignalSpy words(&reader, &SpeechClient::wordStarted);
    QSignalSpy ends(&reader, &SpeechClient::finished);
    if (spoke_before)
        QCOMPARE(other.speak(QStringLiteral("one two three four five six")), 0);
    QCOMPARE(reader.speak(QStringLiteral("one two three four five six seven eight nine ten")), 0);
    if (spoke_before)
        QTRY_COMPARE(other_ends.size(), 1);
    QVERIFY(!other.speaking());
    QCOMPARE(other.stop(), 0);
    QTRY_COMPARE(ends.size(), 1);
    QVERIFY(speech.quiet(spoke_before ? 2 : 1));
    QCOMPARE(words.size(), 10);
    QCOMPARE(ends.size(), 1);
}

void TestSpeechClient::destroyed_client_hears_nothing()
{
    FastService speech;
    SpeechClient keeper(speech.get());
    QSignalSpy keeper_ends(&keeper, &SpeechClient::finished);
    {
        SpeechClient gone(speech.get());
        QCOMPARE(gone.speak(QStringLiteral("one two three four five six")), 0);
    }
    // Notices still on their way to the destroyed client are dropped; the
    // other client's registration is untouched and it speaks as usual.
    QVERIFY(speech.quiet(1));
    QCOMPARE(keeper.speak(QStringLiteral("seven eight")), 0);
    QVERIFY(keeper_ends.wait(5000));
}

void TestSpeechClient::slot_may_delete_the_client()
{
    FastService speech;
    auto *client = new SpeechClient(speech.get());
    QPointer<SpeechClient> watch(client);
    connect(client, &SpeechClient::wordStarted, client, [client] { delete client; });
    QCOMPARE(client->speak(QStringLiteral("one two three")), 0);
    QTRY_VERIFY(watch.isNull());
    QVERIFY(speech.quiet(1));  // later notices reach nobody
}

QTEST_GUILESS_MAIN(TestSpeechClient)
#include "test_speech_client.moc"
