/*
 * Checks the grammar helpers: splitting raw text into GrammarTokens, the time and tense marks set
 * on tagged tokens, the backward token search driven by a WordListMatcher, and the search for a
 * past context. Most checks come as QtTest pairs, where the _data slot declares columns and rows
 * and the matching slot fetches one row per run. Sentences are written as word/TAG pairs and
 * turned into tokens by tagged_tokens or marked_tokens from TokenFixture.h. marked_tokens is used
 * wherever the marks are read. tagged_tokens is used only for the backward search, which reads
 * tags alone.
 */
#include "GrammarRules.h"
#include "TokenFixture.h"

#include <QtTest>

// QtTest runs the private slots in declaration order, each _data slot just before its partner.
class TestGrammarRules : public QObject {
    Q_OBJECT
private slots:
    void tokens_from_text();
    void tokens_without_words_data();
    void tokens_without_words();
    void time_marks_data();
    void time_marks();
    void backward_search_data();
    void backward_search();
    void past_context_data();
    void past_context();
};

void TestGrammarRules::tokens_from_text()
{
    // Only the two lower-case words are known. Because t[0] comes from "Hello" and is expected to
    // be known, the test expects the check to receive the lower-cased word.
    const KnownWordCheck known = [](const QString &w) {
        return w == QLatin1String("hello") || w == QLatin1String("world");
    };
    // The leading comma, the double blank and the separators are dropped, so only five words
    // remain. "NASA's" stays a single token with its apostrophe.
    const GrammarTokens t = build_grammar_tokens(QStringLiteral(", Hello,  World and NASA's I"), known);
    QCOMPARE(t.size(), 5);
    const QStringList words = {"hello", "world", "and", "nasa's", "i"};
    // Expected case classes: 0 for the all-lower "and", 1 for a first capital ("Hello", "World")
    // and for the lone "I", and 2 for the capitals of "NASA's".
    const QList<int> cases = {1, 1, 0, 2, 1};
    for (int i = 0; i < t.size(); ++i) {
        QCOMPARE(t[i].word, words[i]);
        // index counts words only, so it matches the loop position and not an offset in the raw
        // string.
        QCOMPARE(t[i].index, i);
        QCOMPARE(t[i].case_class, cases[i]);
        // Tokens built from raw text carry no tag.
        QVERIFY(t[i].tag.isEmpty());
    }
    // The comma before the first word marks nothing; the one after "Hello" does.
    QVERIFY(t[0].comma_after);
    // "World" is preceded by two blanks, not a comma, so the token before it has no comma mark.
    QVERIFY(!t[1].comma_after);
    QVERIFY(t[0].known && t[1].known);
    // "and" and "nasa's" are outside the lambda's two words, so both are unknown.
    QVERIFY(!t[2].known && !t[3].known);
}

void TestGrammarRules::tokens_without_words_data()
{
    QTest::addColumn<QString>("text");
    // A null string and a string of separators must both give an empty token list.
    QTest::newRow("empty") << QString();
    QTest::newRow("punctuation only") << QStringLiteral(" ,, ; ");
}

void TestGrammarRules::tokens_without_words()
{
    QFETCH(QString, text);
    // Called without a known-word check, so this call relies on the header's default for that
    // argument.
    QVERIFY(build_grammar_tokens(text).isEmpty());
}

void TestGrammarRules::time_marks_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("index");
    // F future time, A future auxiliary, P past time, V past verb.
    QTest::addColumn<QString>("marks");
    // Each row gives the tagged sentence, the index of the token to read, and the expected letters
    // in F A P V order. An empty string means no mark is set.
    QTest::newRow("tomorrow") << "see/VB you/PPO tomorrow/NR" << 2 << "F";
    // Misspelt forms are expected to mark the same way as the correct word, as the "yesterday
    // misspelt" row also shows.
    QTest::newRow("tomorrow misspelt") << "see/VB you/PPO tomorow/NN" << 2 << "F";
    QTest::newRow("tomorrow as sounded") << "see/VB you/PPO tomoru/NN" << 2 << "F";
    // A preposition right before the time word removes the mark, while a comma between them
    // restores it in the next row.
    QTest::newRow("tomorrow after a preposition") << "until/IN tomorrow/NR" << 1 << "";
    QTest::newRow("tomorrow after a preposition and comma") << "until/IN , tomorrow/NR" << 1 << "F";
    QTest::newRow("next week") << "next/AP week/NN" << 0 << "F";
    // "next" is marked only when the noun after it is a time word; "last" follows the same rule in
    // the "last chance" row.
    QTest::newRow("next door") << "next/AP door/NN" << 0 << "";
    QTest::newRow("in two days") << "in/IN two/CD days/NNS" << 2 << "F";
    QTest::newRow("in a few weeks") << "in/IN a/AT few/AP weeks/NNS" << 3 << "F";
    QTest::newRow("some day") << "some/DTI day/NN" << 0 << "F";
    QTest::newRow("days ago") << "two/CD days/NNS ago/RB" << 2 << "P";
    QTest::newRow("yesterday") << "yesterday/NR" << 0 << "P";
    QTest::newRow("yesterday misspelt") << "yestarday/NN" << 0 << "P";
    QTest::newRow("during") << "during/IN the/AT war/NN" << 0 << "P";
    QTest::newRow("last friday") << "last/AP friday/NR" << 0 << "P";
    QTest::newRow("last chance") << "last/AP chance/NN" << 0 << "";
    QTest::newRow("the day before") << "the/AT day/NN before/IN" << 1 << "P";
    QTest::newRow("until recently") << "until/IN recently/RB" << 0 << "P";
    // A past-tense verb gets V when it is known and long enough. "ran" is too short, "saw" is
    // marked despite its three letters, and a word written with a leading ? is not marked.
    QTest::newRow("known VBD of four letters") << "she/PPS walked/VBD" << 1 << "V";
    QTest::newRow("short VBD") << "she/PPS ran/VBD" << 1 << "";
    QTest::newRow("saw") << "she/PPS saw/VBD" << 1 << "V";
    QTest::newRow("unknown VBD") << "she/PPS ?walked/VBD" << 1 << "";
    // A preceding form of "have", including "haven't", stops the V mark on the participle.
    QTest::newRow("VBD after has") << "she/PPS has/HVZ walked/VBD" << 2 << "";
    QTest::newRow("VBD after haven't") << "they/PPSS haven't/HV* walked/VBD" << 2 << "";
    QTest::newRow("did") << "she/PPS did/DOD" << 1 << "V";
    QTest::newRow("did after what") << "what/WDT did/DOD" << 1 << "";
    QTest::newRow("were") << "they/PPSS were/BED" << 1 << "V";
    // "were" after "if he" is left unmarked, unlike the plain "they were" row.
    QTest::newRow("if he were") << "if/CS he/PPS were/BED" << 2 << "";
    QTest::newRow("to used") << "to/TO used/VBD" << 1 << "";
    // "will" gets A only in lower case and after a word. It gets no mark at the start, after a
    // comma, or after "and" or "but".
    QTest::newRow("will") << "he/PPS will/MD" << 1 << "A";
    QTest::newRow("will first") << "will/MD" << 0 << "";
    QTest::newRow("Will capitalised") << "he/PPS Will/MD" << 1 << "";
    QTest::newRow("will after comma") << "he/PPS , will/MD" << 1 << "";
    QTest::newRow("will after and") << "and/CC will/MD" << 1 << "";
    QTest::newRow("will after but") << "but/CC will/MD" << 1 << "";
    // A contraction tagged PPSS+MD carries the A mark on its single token.
    QTest::newRow("we'll") << "we'll/PPSS+MD" << 0 << "A";
    QTest::newRow("be able") << "be/BE able/JJ" << 1 << "A";
}

void TestGrammarRules::time_marks()
{
    QFETCH(QString, sentence);
    QFETCH(int, index);
    QFETCH(QString, marks);
    const GrammarTokens t = marked_tokens(sentence);
    // index must lie inside the token list; every row picks a position that exists.
    const GrammarToken &k = t[index];
    // The letters are appended in the same F A P V order the rows use, so a plain string
    // comparison checks all four flags at once.
    QString got;
    if (k.future_time)
        got += QLatin1Char('F');
    if (k.future_aux)
        got += QLatin1Char('A');
    if (k.past_time)
        got += QLatin1Char('P');
    if (k.past_verb)
        got += QLatin1Char('V');
    QCOMPARE(got, marks);
}

void TestGrammarRules::backward_search_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("exact");
    QTest::addColumn<QString>("contained");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("found"); // -1: none
    QTest::addColumn<int>("distance");
    // The search starts at t.size(), here 3, and the nearest NN going back is "c" at index 2. The
    // distance is the start minus the found index, 3 - 2 = 1.
    QTest::newRow("nearest match") << "a/NN b/VB c/NN" << "NN" << "" << 0 << 5 << 2 << 1;
    // With four tokens, skip 2 passes over indices 3 and 2, and window 3 reaches down to index 1.
    // Only "b" is tested, found at 4 - 1 = 3.
    QTest::newRow("skip 2 window 3 tests the third from the end")
        << "a/NN b/NN c/NN d/NN" << "NN" << "" << 2 << 3 << 1 << 3;
    // Index 1 is VB, so the search fails even though index 0 is NN, because index 0 is outside the
    // window.
    QTest::newRow("skip 2 window 3, third does not match")
        << "a/NN b/VB c/NN d/NN" << "NN" << "" << 2 << 3 << -1 << 0;
    // A window of 0 or a matcher with no entries finds nothing.
    QTest::newRow("window 0") << "a/NN" << "NN" << "" << 0 << 0 << -1 << 0;
    QTest::newRow("empty matcher") << "a/NN" << "" << "" << 0 << 5 << -1 << 0;
    // "BE" is added as a contained entry, so it matches inside the tag BEZ.
    QTest::newRow("contained entry") << "is/BEZ not/*" << "" << "BE" << 0 << 5 << 0 << 2;
    // "john/NP" matches NP, but the expected hit is "friends" at index 0. The noun after "of" is
    // passed over.
    QTest::newRow("noun after of is an object")
        << "friends/NNS of/IN john/NP" << "NNS NP" << "" << 0 << 5 << 0 << 3;
    // Here the PPS at the last index is accepted at distance 1, although "of" stands earlier in
    // the sentence.
    QTest::newRow("pronoun after of is taken")
        << "friends/NNS of/IN his/PP$ him/PPS" << "NNS" << "PPS" << 0 << 5 << 3 << 1;
}

void TestGrammarRules::backward_search()
{
    QFETCH(QString, sentence);
    QFETCH(QString, exact);
    QFETCH(QString, contained);
    QFETCH(int, skip);
    QFETCH(int, window);
    QFETCH(int, found);
    QFETCH(int, distance);
    // Exact entries are added with false and contained ones with true. SkipEmptyParts turns an
    // empty column into no entries at all, which the "empty matcher" row relies on.
    WordListMatcher m;
    for (const QString &e : exact.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m.add(e, false);
    for (const QString &e : contained.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m.add(e, true);
    const GrammarTokens t = tagged_tokens(sentence);
    int d = 0;
    int at = -1;
    // d and at are outputs and are compared only when the search succeeds.
    const bool ok = find_token_backwards(t, t.size(), m, skip, window, d, at);
    QCOMPARE(ok, found >= 0);
    if (ok) {
        QCOMPARE(at, found);
        QCOMPARE(d, distance);
    }
}

void TestGrammarRules::past_context_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("result");
    // A result of 0 appears for a single token, for a clause cut by "but", for a present verb
    // after a comma, for "said", for first-person "i", and for a sentence with no past mark.
    QTest::newRow("single token") << "yesterday/NR" << 0;
    QTest::newRow("past time in the clause") << "last/AP week/NN the/AT dog/NN" << 2;
    QTest::newRow("but cuts the clause") << "last/AP week/NN but/CC the/AT dog/NN" << 0;
    QTest::newRow("past verb before a boundary") << "he/PPS walked/VBD that/CS it/PPS" << 1;
    QTest::newRow("present verb after a boundary")
        << "he/PPS walked/VBD , she/PPS says/VBZ that/CS it/PPS" << 0;
    QTest::newRow("near past verb") << "she/PPS walked/VBD the/AT" << 1;
    QTest::newRow("said reports") << "she/PPS said/VBD the/AT" << 0;
    QTest::newRow("first person goes on") << "i/PPSS walked/VBD i/PPSS" << 0;
    QTest::newRow("no past") << "she/PPS walks/VBZ the/AT" << 0;
    // The expected non-zero result here shows the search reaching back past the earlier comma to
    // "yesterday".
    QTest::newRow("starts at the earlier comma")
        << "yesterday/NR , we/PPSS and/CC they/PPSS ," << 2;
    QTest::newRow("comma at the end and none before") << "we/PPSS walked/VBD ," << 0;
}

void TestGrammarRules::past_context()
{
    QFETCH(QString, sentence);
    QFETCH(int, result);
    const GrammarTokens t = marked_tokens(sentence);
    // distance starts at -1, so the final check proves the call always writes it, even when it
    // returns 0.
    int distance = -1;
    // The search starts at the last token; no row is empty, so the start index is never -1.
    QCOMPARE(find_past_context(t, t.size() - 1, distance, 10), result);
    QVERIFY(distance >= 0);
}

// Builds a main that runs the slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestGrammarRules)
#include "test_grammar_rules.moc"
