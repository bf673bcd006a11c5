/*
 * Checks candidate scoring through its parts: the final-score formula over normalised priority and
 * tag and grammar scores, the grammar score table, the phonetic weights by prefix and word length,
 * and the comparators together with the reset of a score array. Each data row is fed straight to
 * the function it names, so a row is a worked case of that function.
 */
#include "CandidateScore.h"
#include "WpAlgo.h"

#include <QtTest>

#include <algorithm>

class TestCandidateScoring : public QObject {
    Q_OBJECT
private slots:
    void formula_data();
    void formula();
    void grammar_table_data();
    void grammar_table();
    void phonetic_weights_data();
    void phonetic_weights();
    void comparators();
};

namespace {
// Only the four inputs are set; the normalised and final fields are filled by score_candidates.
CandidateScore record(float tag, quint32 priority, float grammar, float weight)
{
    CandidateScore r;
    r.tag_score = tag;
    r.priority = priority;
    r.grammar_score = grammar;
    r.phonetic_weight = weight;
    return r;
}
} // namespace

void TestCandidateScoring::formula_data()
{
    QTest::addColumn<bool>("grammar");
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");
    // Records: (tag 10, priority 100, grammar 1, weight 0) and
    // (tag 5, priority 50, grammar 0, weight 0).
    QTest::newRow("with grammar: 0.3 P + 0.14 T + 0.56 R") << true << 1.0f << 0.22f;
    // The second record's priority and tag score normalise to 0.5, as checked below. With grammar
    // that gives 0.3·0.5 + 0.14·0.5 + 0.56·0 = 0.22; without, 0.3·0.5 + 0.7·0.5 = 0.5. The first
    // record's inputs all normalise to 1, so it scores 1 either way, since 0.3 + 0.14 + 0.56 = 1.
    QTest::newRow("without grammar: 0.3 P + 0.7 T") << false << 1.0f << 0.5f;
}

void TestCandidateScoring::formula()
{
    QFETCH(bool, grammar);
    QFETCH(float, first);
    QFETCH(float, second);
    CandidateScore r[2] = {record(10, 100, 1, 0), record(5, 50, 0, 0)};
    // Two records in, result 0 expected; the records are scored in place.
    QCOMPARE(WpAlgo::score_candidates(r, 2, 0.7f, grammar), 0);
    // A tolerance, as the weighted sums are float arithmetic.
    QVERIFY(qAbs(r[0].final_score - first) < 1e-5f);
    QVERIFY(qAbs(r[1].final_score - second) < 1e-5f);
    QVERIFY(qAbs(r[1].norm_priority - 0.5f) < 1e-6f);
    QVERIFY(qAbs(r[1].norm_tag_score - 0.5f) < 1e-6f);
}

void TestCandidateScoring::grammar_table_data()
{
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<float>("score");
    QTest::newRow("singular noun") << 1 << 0 << "NN" << 1.0f;
    QTest::newRow("plural noun") << 2 << 0 << "NNS" << 1.0f;
    QTest::newRow("plural subject, singular noun") << 2 << 0 << "NN" << 0.0f;
    QTest::newRow("base form") << 0 << 1 << "VB" << 1.0f;
    QTest::newRow("base form, VBZ gets none") << 0 << 1 << "VBZ" << 0.0f;
    QTest::newRow("third person") << 0 << 2 << "VBZ" << 1.0f;
    QTest::newRow("past VBD") << 0 << 4 << "VBD" << 1.0f;
    QTest::newRow("past VBN") << 0 << 4 << "VBN" << 1.0f;
    QTest::newRow("third person at half weight") << 1 << 3 << "VBZ" << 0.5f;
    QTest::newRow("singular be") << 1 << 0 << "BEZ" << 1.0f;
    // The tag with a trailing star still scores 1 for these codes.
    QTest::newRow("singular was") << 1 << 0 << "BEDZ*" << 1.0f;
    QTest::newRow("plural are") << 2 << 0 << "BER" << 1.0f;
    QTest::newRow("plural were") << 2 << 0 << "BED" << 1.0f;
    QTest::newRow("singular subject, were gets none") << 1 << 0 << "BED" << 0.0f;
    QTest::newRow("plural subject, was gets none") << 2 << 0 << "BEDZ" << 0.0f;
    QTest::newRow("object: no be bonus") << 3 << 0 << "BEZ" << 0.0f;
    QTest::newRow("nothing known") << 0 << 0 << "NN" << 0.0f;
}

void TestCandidateScoring::grammar_table()
{
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(QString, tag);
    QFETCH(float, score);
    QCOMPARE(grammar_score_for(u, v, tag), score);
}

void TestCandidateScoring::phonetic_weights_data()
{
    QTest::addColumn<bool>("one_letter");
    QTest::addColumn<int>("prefix_length");
    QTest::addColumn<int>("word_length");
    QTest::addColumn<float>("weight");
    // Weights grow with prefix length and, for the shortest prefixes, drop for short words: prefix
    // 1 gives 0.6 at word length 5 but 0.3 at length 2.
    QTest::newRow("one letter, prefix of one, long word") << true << 1 << 5 << 0.6f;
    QTest::newRow("one letter, prefix of one, short word") << true << 1 << 2 << 0.3f;
    QTest::newRow("one letter, prefix of three") << true << 3 << 5 << 0.7f;
    QTest::newRow("one letter, prefix of four") << true << 4 << 5 << 0.8f;
    QTest::newRow("two letters, prefix of two, long word") << false << 2 << 4 << 0.75f;
    QTest::newRow("two letters, prefix of two, short word") << false << 2 << 3 << 0.6f;
    QTest::newRow("two letters, prefix of four") << false << 4 << 6 << 0.8f;
    QTest::newRow("two letters, prefix of five") << false << 5 << 6 << 1.0f;
}

void TestCandidateScoring::phonetic_weights()
{
    QFETCH(bool, one_letter);
    QFETCH(int, prefix_length);
    QFETCH(int, word_length);
    QFETCH(float, weight);
    QCOMPARE(phonetic_weight_for(one_letter, prefix_length, word_length), weight);
}

void TestCandidateScoring::comparators()
{
    // A phonetic alternative of weight 0.8 and priority 100 ranks above a
    // found word of weight 1.0 and priority 70.
    CandidateScore found = record(0, 70, 0, 1.0f);
    CandidateScore alt = record(0, 100, 0, 0.8f);
    QVERIFY(WpAlgo::compare_by_weighted_priority(alt, found));
    QVERIFY(!WpAlgo::compare_by_weighted_priority(found, alt));
    // The comparator is strict: a record is never ordered before itself.
    QVERIFY(!WpAlgo::compare_by_weighted_priority(found, found));

    CandidateScore a = record(0, 0, 0, 0);
    CandidateScore b = a;
    a.final_score = 0.5f;
    b.final_score = 0.4f;
    // The higher final score comes first, giving a descending order when used to sort.
    QVERIFY(WpAlgo::compare_by_score(a, b));
    QVERIFY(!WpAlgo::compare_by_score(b, a));

    ScoreArray scores;
    scores[3] = a;
    // Entry 3 held a final score of 0.5 before the reset; afterwards its index is -1 and its score
    // 0.
    reset_scores(scores);
    QCOMPARE(scores[3].index, -1);
    QCOMPARE(scores[3].final_score, 0.0f);
}

// No window is shown here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCandidateScoring)
#include "test_candidate_scoring.moc"
