// The ranking engine over the embedded language data, loaded the way the
// main window loads it (two loader threads).
#include "EmbeddedPredictionData.h"
#include "OPreferences.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Removes every entry that is a single space from a copy of the candidate list, so the case checks
// below look only at real words.
QStringList without_blanks(QStringList l)
{
    l.removeAll(QStringLiteral(" "));
    return l;
}

} // namespace

// Registering CaseMode with the meta-type system lets QTest hold it in a data column and lets
// QFETCH read it back.
Q_DECLARE_METATYPE(CaseMode)

class TestWpAlgoData : public QObject {
    Q_OBJECT
private:
    // Its path goes to load_prediction_data. As a member it outlives every test function and is
    // deleted with the test object.
    QTemporaryDir data_;

private slots:
    void initTestCase();
    void ranked_candidates_data();
    void ranked_candidates();
    void case_modes_data();
    void case_modes();
    void candidates_number();
    void american_spelling();
    void unknown_prefix();
};

void TestWpAlgoData::initTestCase()
{
    // Skipping from initTestCase skips every test of the class, so nothing runs against missing
    // maps.
    if (!prediction_data_embedded())
        QSKIP("the prediction maps are not embedded in this build");
    QVERIFY(data_.isValid());
    // The preferences singleton is created before the prediction data is loaded.
    OPreferences::instance();
    QVERIFY(load_prediction_data(data_.path()));
}

void TestWpAlgoData::ranked_candidates_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("w1");
    QTest::addColumn<QString>("w2");
    QTest::addColumn<QString>("w3");
    QTest::addColumn<QString>("expected"); // among the candidates
    // Empty context columns mean no context word. The last row has an empty prefix, so the next
    // word is predicted from context alone.
    QTest::newRow("prefix alone") << "th" << "" << "" << "" << "the";
    QTest::newRow("one context word") << "th" << "in" << "" << "" << "the";
    QTest::newRow("two context words") << "th" << "of" << "one" << "" << "the";
    QTest::newRow("three context words") << "th" << "in" << "look" << "we" << "the";
    QTest::newRow("predicting ahead") << "" << "of" << "one" << "" << "the";
}

void TestWpAlgoData::ranked_candidates()
{
    QFETCH(QString, prefix);
    QFETCH(QString, w1);
    QFETCH(QString, w2);
    QFETCH(QString, w3);
    QFETCH(QString, expected);
    const QStringList out = predict(prefix, w1, w2, w3);
    // Eight candidates, with the expected word among them and no duplicates: the set built from
    // the list must keep all eight.
    QCOMPARE(out.size(), 8);
    QVERIFY2(out.contains(expected), qPrintable(out.join(QLatin1Char(','))));
    QCOMPARE(QSet<QString>(out.cbegin(), out.cend()).size(), 8);
}

void TestWpAlgoData::case_modes_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("capitalise");
    QTest::addColumn<CaseMode>("mode");
    QTest::newRow("first capital") << "Th" << false << CaseMode::FirstUpper;
    QTest::newRow("capitalise flag") << "th" << true << CaseMode::FirstUpper;
    QTest::newRow("two capitals") << "TH" << false << CaseMode::AllUpper;
}

void TestWpAlgoData::case_modes()
{
    QFETCH(QString, prefix);
    QFETCH(bool, capitalise);
    QFETCH(CaseMode, mode);
    const QStringList out = without_blanks(predict(prefix, "in", QString(), QString(), capitalise));
    QVERIFY(!out.isEmpty());
    for (const QString &w : out) {
        if (mode == CaseMode::AllUpper)
            QCOMPARE(w, w.toUpper());
        else
            QVERIFY2(w.at(0).isUpper(), qPrintable(w));
    }
}

void TestWpAlgoData::candidates_number()
{
    WpAlgo *algo = WpAlgo::instance();
    // Each call is expected to return 0. The default of eight is restored before any check,
    // because a failing QCOMPARE returns at once and would leave three candidates for the tests
    // that follow.
    QCOMPARE(algo->set_candidates_number(3), 0);
    const QStringList out = predict("th", "in");
    QCOMPARE(algo->set_candidates_number(8), 0);
    QCOMPARE(out.size(), 3);
    QVERIFY(!out.contains(QStringLiteral(" ")));
}

void TestWpAlgoData::american_spelling()
{
    WpAlgo *algo = WpAlgo::instance();
    // The same input is asked twice. US English is switched off again before the checks, so a
    // failure can't leave it on for later tests.
    const QStringList uk = predict("colo", "the");
    algo->set_us_english(true);
    const QStringList us = predict("colo", "the");
    algo->set_us_english(false);
    QVERIFY2(uk.contains(QStringLiteral("colour")), qPrintable(uk.join(QLatin1Char(','))));
    QVERIFY2(!us.contains(QStringLiteral("colour")), qPrintable(us.join(QLatin1Char(','))));
    QVERIFY2(us.contains(QStringLiteral("color")), qPrintable(us.join(QLatin1Char(','))));
}

void TestWpAlgoData::unknown_prefix()
{
    // A prefix the data has no word for still gives a full list of eight entries.
    const QStringList out = predict("zzqxj", "the");
    QCOMPARE(out.size(), 8);
}

QTEST_GUILESS_MAIN(TestWpAlgoData)
#include "test_wp_algo_data.moc"
