/*
 * Checks split_phrase_at, which takes a position in a text and writes the bounds of the phrase
 * around it into start and end, skipping full stops that belong to abbreviations in the set it is
 * given. It returns true only when it wrote new bounds. It returns false, leaving the bounds as
 * they were, for positions with no phrase or when the bounds it would write equal the ones passed
 * in. The data rows take their abbreviations from AbbreviationMap, while the other tests pass
 * their own sets.
 */
#include "AbbreviationMap.h"
#include "PhraseSplit.h"

#include <QtTest>

// Phrase bounds as reading aloud paints them with dual highlighting.
class TestPhraseSplit : public QObject
{
    Q_OBJECT
private slots:
    void bounds_data();
    void bounds();
    void no_change_data();
    void no_change();
    void same_bounds_report_no_change();
    void abbreviations_come_from_the_caller();
};

void TestPhraseSplit::bounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // Bounds are start inclusive, end exclusive. In the money text the full stop is at 21, so the
    // phrase ends at 22, and the next phrase begins at 22 with the blank. The point in 3.50 sits
    // between digits and ends nothing.
    const QString money = QStringLiteral("It costs 3.50 dollars. Next");
    QTest::newRow("decimal point") << money << 0 << 0 << 22;
    QTest::newRow("after the decimal") << money << 11 << 0 << 22;
    QTest::newRow("phrase after it") << money << 23 << 22 << 27;
    QTest::newRow("time") << "Meet at 10:30 today. Bye" << 14 << 0 << 20;
    // A full stop after a digit does end a phrase: "Read chapter 5." is 15 long, so position 17
    // falls in 15..24.
    QTest::newRow("full stop after a number") << "Read chapter 5. Next one" << 17 << 15 << 24;
    const QString scores = QStringLiteral("Scores 3;4 today. Ok");
    // Unlike the point or the colon, a semicolon between digits ends the phrase and stays in it:
    // "Scores 3;" gives end 9.
    QTest::newRow("semicolon between numbers, before") << scores << 0 << 0 << 9;
    QTest::newRow("semicolon between numbers, after") << scores << 10 << 9 << 17;
    // Ellipses, initials, "p.m.", "5p." and the abbreviations don't end a phrase, whether the
    // position lies before or after them.
    const QString ellipsis = QStringLiteral("He left... Then he came back. Ok");
    QTest::newRow("ellipsis, before") << ellipsis << 0 << 0 << 29;
    QTest::newRow("ellipsis, after") << ellipsis << 12 << 0 << 29;
    const QString initials = QStringLiteral("Ask J. R. Smith now. Then");
    QTest::newRow("initials, before") << initials << 0 << 0 << 20;
    QTest::newRow("initials, after") << initials << 16 << 0 << 20;
    const QString pm = QStringLiteral("We meet at 5 p.m. and eat. Then");
    QTest::newRow("p.m., before") << pm << 0 << 0 << 26;
    QTest::newRow("p.m., after") << pm << 18 << 0 << 26;
    QTest::newRow("5p.") << "Call at 5p. today. Ok" << 0 << 0 << 18;
    const QString mister = QStringLiteral("Mr. Smith left. Then");
    QTest::newRow("abbreviation, before") << mister << 0 << 0 << 15;
    QTest::newRow("abbreviation, after") << mister << 4 << 0 << 15;
    const QString professor = QStringLiteral("Ask Prof. Lee now. Then");
    QTest::newRow("four-letter abbreviation, before") << professor << 0 << 0 << 18;
    QTest::newRow("four-letter abbreviation, after") << professor << 10 << 0 << 18;
    QTest::newRow("capitalised table entry") << "See Fig. two. Ok" << 0 << 0 << 13;
    QTest::newRow("long word is no abbreviation") << "They went home. Then" << 0 << 0 << 15;
    // A line break ends a phrase without belonging to either side: 0..10, then 11..22. Before a
    // list mark the break goes with the first phrase instead: the newline is at 8 and the end is
    // 9.
    QTest::newRow("line break ends a phrase") << "First line\nSecond line" << 0 << 0 << 10;
    QTest::newRow("phrase after a line break") << "First line\nSecond line" << 12 << 11 << 22;
    QTest::newRow("line break before a list mark") << "Item one\n- item two" << 0 << 0 << 9;
    QTest::newRow("line break before the mark") << "Hello\nworld. Next" << 0 << 0 << 5;
    QTest::newRow("mark at the end") << "Hello world." << 3 << 0 << 12;
    QTest::newRow("exclamation") << "Stop! Go" << 0 << 0 << 5;
    QTest::newRow("after an exclamation") << "Stop! Go" << 6 << 5 << 8;
    QTest::newRow("question after a digit") << "Is it 5? Yes" << 0 << 0 << 8;
    QTest::newRow("semicolon") << "one; two" << 6 << 4 << 8;
    QTest::newRow("colon") << "Note: this" << 0 << 0 << 5;
    QTest::newRow("no marks") << "no marks here" << 5 << 0 << 13;
    // A position on a mark belongs to the phrase after it: the full stop at 3 gives 4..8.
    QTest::newRow("on a mark") << "One. Two" << 3 << 4 << 8;
}

void TestPhraseSplit::bounds()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, start);
    QFETCH(int, end);
    // Started at -1 so the comparisons show that the call wrote both bounds.
    int got_start = -1;
    int got_end = -1;
    QVERIFY(split_phrase_at(pos, text, got_start, got_end, AbbreviationMap::instance()->words()));
    QCOMPARE(got_start, start);
    QCOMPARE(got_end, end);
}

void TestPhraseSplit::no_change_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    // Positions with no phrase to report: before the text, in an empty text, at the length, and on
    // a final mark, whose following phrase would be empty.
    QTest::newRow("negative position") << "Hello." << -1;
    QTest::newRow("empty text") << QString() << 0;
    QTest::newRow("past the end") << "Hello." << 6;
    QTest::newRow("start at the end") << "Hello." << 5;
}

void TestPhraseSplit::no_change()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    // Arbitrary bounds that a false return must leave untouched.
    int start = 7;
    int end = 9;
    QVERIFY(!split_phrase_at(pos, text, start, end, {}));
    QCOMPARE(start, 7);
    QCOMPARE(end, 9);
}

void TestPhraseSplit::same_bounds_report_no_change()
{
    const QString text = QStringLiteral("One. Two three.");
    int start = -1;
    int end = -1;
    QVERIFY(split_phrase_at(6, text, start, end, {}));
    QCOMPARE(start, 4);
    QCOMPARE(end, 15);
    // Position 10 lies in the same 4..15 phrase, so the call reports no change. Position 0 then
    // moves the bounds to 0..4.
    QVERIFY(!split_phrase_at(10, text, start, end, {}));
    QVERIFY(split_phrase_at(0, text, start, end, {}));
    QCOMPARE(start, 0);
    QCOMPARE(end, 4);
}

void TestPhraseSplit::abbreviations_come_from_the_caller()
{
    const QString text = QStringLiteral("Ask Dr. Who now.");
    int start = -1;
    int end = -1;
    // With an empty set the full stop after "Dr" ends the phrase at 7. With "Dr" in the set, given
    // without its full stop, the phrase runs to the end, 16.
    QVERIFY(split_phrase_at(0, text, start, end, QSet<QString>()));
    QCOMPARE(end, 7);
    QVERIFY(split_phrase_at(0, text, start, end, QSet<QString>{QStringLiteral("Dr")}));
    QCOMPARE(end, 16);
}

QTEST_APPLESS_MAIN(TestPhraseSplit)
#include "test_phrase_split.moc"
