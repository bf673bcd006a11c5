/*
 * Tests the pure conversions around speech. Rates convert between words per minute and the
 * service's steps, and a step converts to the words per minute espeak-ng is given. A configured
 * rate string is parsed, a text is respelled with spoken positions mapped back to the original,
 * and code-point ranges are turned into UTF-16 offsets. Each check is a data-driven pair that
 * calls one function with the row's inputs.
 */
#include "EspeakEngine.h"
#include "OSpeech.h"
#include "SpeechText.h"

#include <QtTest>

class TestSpeechText : public QObject
{
    Q_OBJECT
private slots:
    void rate_from_words_per_minute_data();
    void rate_from_words_per_minute();
    void words_per_minute_from_rate_data();
    void words_per_minute_from_rate();
    void configured_rate_data();
    void configured_rate();
    void respelling_data();
    void respelling();
    void code_points_data();
    void code_points();
};

// The rows fix steps of 12 words per minute from 170, rounded down: 170 to 181 give step 0 and 182
// gives 1. 62 is exactly nine steps below and gives -9, while 61 drops to -10, as does 50.
void TestSpeechText::rate_from_words_per_minute_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("rate");
    QTest::newRow("50") << 50 << -10;
    QTest::newRow("61") << 61 << -10;
    QTest::newRow("62") << 62 << -9;
    QTest::newRow("170") << 170 << 0;
    QTest::newRow("173") << 173 << 0;
    QTest::newRow("181") << 181 << 0;
    QTest::newRow("182") << 182 << 1;
    QTest::newRow("300") << 300 << 10;
}

void TestSpeechText::rate_from_words_per_minute()
{
    QFETCH(int, words);
    QFETCH(int, rate);
    QCOMPARE(OSpeech::rate_from_words_per_minute(words), rate);
}

// The reported rate is 170 + 12 × step, so -8 gives 74 and 10 gives 290, not 300. espeak-ng is
// given the same value but never below 80, so -10 and -8 both give it 80, while -7 gives 86 to
// both.
void TestSpeechText::words_per_minute_from_rate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("words");  // what the service reports
    QTest::addColumn<int>("espeak");  // what espeak-ng is given
    QTest::newRow("-10") << -10 << 50 << 80;
    QTest::newRow("-8") << -8 << 74 << 80;
    QTest::newRow("-7") << -7 << 86 << 86;
    QTest::newRow("0") << 0 << 170 << 170;
    QTest::newRow("10") << 10 << 290 << 290;
}

void TestSpeechText::words_per_minute_from_rate()
{
    QFETCH(int, rate);
    QFETCH(int, words);
    QFETCH(int, espeak);
    QCOMPARE(OSpeech::words_per_minute_from_rate(rate), words);
    QCOMPARE(EspeakEngine::words_per_minute(rate), espeak);
}

// Only plain decimal digits are accepted; zero is returned as 0, and anything else, including
// fractions and hexadecimal, gives -1.
void TestSpeechText::configured_rate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rate");
    QTest::newRow("number") << "200" << 200;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("word") << "fast" << -1;
    QTest::newRow("trailing letters") << "200wpm" << -1;
    QTest::newRow("fraction") << "170.5" << -1;
    QTest::newRow("hexadecimal") << "0x10" << -1;
}

void TestSpeechText::configured_rate()
{
    QFETCH(QString, text);
    QFETCH(int, rate);
    QCOMPARE(OSpeech::parse_configured_rate(text), rate);
}

// Each spelling of the name, in any case, becomes "or vane", one unit longer, so spoken positions
// after it map back one unit less per name. For example, "rocks" at 8 maps to 7, and the whole
// spoken name, 0 and 7, maps to 0 and 6. A range past the spoken end is clipped to the original: 5
// and 9 in "orvane" gives 4 and 2.
void TestSpeechText::respelling_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<int>("spoken_position");
    QTest::addColumn<int>("spoken_length");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("length");
    QTest::newRow("no name") << "plain text" << "plain text" << 6 << 4 << 6 << 4;
    QTest::newRow("first half") << "Orvane rocks" << "or vane rocks" << 0 << 2 << 0 << 2;
    QTest::newRow("second half") << "Orvane rocks" << "or vane rocks" << 3 << 4 << 2 << 4;
    QTest::newRow("word after") << "Orvane rocks" << "or vane rocks" << 8 << 5 << 7 << 5;
    QTest::newRow("whole name") << "Orvane rocks" << "or vane rocks" << 0 << 7 << 0 << 6;
    QTest::newRow("two, any case") << "I like ORVANE and orVane." << "I like or vane and or vane."
                                   << 22 << 4 << 20 << 4;
    QTest::newRow("between") << "I like ORVANE and orVane." << "I like or vane and or vane."
                             << 15 << 3 << 14 << 3;
    QTest::newRow("joined") << "orvaneorvane" << "or vaneor vane" << 3 << 7 << 2 << 6;
    QTest::newRow("past the end") << "orvane" << "or vane" << 5 << 9 << 4 << 2;
}

void TestSpeechText::respelling()
{
    QFETCH(QString, original);
    QFETCH(QString, spoken);
    QFETCH(int, spoken_position);
    QFETCH(int, spoken_length);
    QFETCH(int, position);
    QFETCH(int, length);
    const SpokenText text(original);
    QCOMPARE(text.spoken(), spoken);
    int mapped_position = -1;
    int mapped_length = -1;
    text.to_original(spoken_position, spoken_length, &mapped_position, &mapped_length);
    QCOMPARE(mapped_position, position);
    QCOMPARE(mapped_length, length);
}

// A surrogate pair counts as one code point but two units, so "Hello" after the emoji and a space
// starts at code point 3 but at unit 3 as well. The emoji itself, code point 1, maps to 0 and
// length 2. A start past the end gives the text's length with length 0, 0 is treated as the first
// code point, and a negative count gives length 0.
void TestSpeechText::code_points_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");  // code points, from 1
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("position");  // UTF-16 units, from 0
    QTest::addColumn<int>("length");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // outside the BMP: two units
    QTest::newRow("ascii") << "Hello big world" << 7 << 3 << 6 << 3;
    QTest::newRow("after an emoji") << emoji + " Hello" << 3 << 5 << 3 << 5;
    QTest::newRow("the emoji") << emoji + " Hello" << 1 << 1 << 0 << 2;
    QTest::newRow("accented") << QString::fromUtf8("w\xC3\xB6rld ok") << 7 << 2 << 6 << 2;
    QTest::newRow("past the end") << "abc" << 9 << 4 << 3 << 0;
    QTest::newRow("position zero") << "abc" << 0 << 2 << 0 << 2;
    QTest::newRow("negative length") << "abc" << 2 << -1 << 1 << 0;
}

void TestSpeechText::code_points()
{
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, position);
    QFETCH(int, length);
    int converted_position = -1;
    int converted_length = -1;
    code_points_to_utf16(code_point_offsets(text), first, count, &converted_position, &converted_length);
    QCOMPARE(converted_position, position);
    QCOMPARE(converted_length, length);
}

// These tests only call functions, so no application object is created.
QTEST_APPLESS_MAIN(TestSpeechText)
#include "test_speech_text.moc"
