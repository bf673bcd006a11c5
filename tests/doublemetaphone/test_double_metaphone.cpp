/*
 * Checks the DoubleMetaphone encoder against a table of words with their expected primary and
 * secondary codes, and checks two edge cases of its outputs. Each test calls in the same order:
 * reset(), then set the public word member, then encode(p, s) to fill the primary and secondary
 * code strings. The outputs are read only after encode, so the tests also show what encode leaves
 * in place: a preset secondary stays as it was when a word has no separate secondary code, and
 * both outputs stay untouched for an empty word.
 */
#include "DoubleMetaphone.h"

#include <QTest>

class TestDoubleMetaphone : public QObject {
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void emptyWordLeavesOutputs();
    void reuseAfterReset();
};

void TestDoubleMetaphone::codes_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArray>("primary");
    QTest::addColumn<QByteArray>("secondary"); // "-" when there is none

    QTest::newRow("smith") << QByteArray("SMITH") << QByteArray("SM0") << QByteArray("XMT");
    QTest::newRow("thomas") << QByteArray("THOMAS") << QByteArray("TMS") << QByteArray("-");
    QTest::newRow("xavier") << QByteArray("XAVIER") << QByteArray("SF") << QByteArray("SFR");
    QTest::newRow("knight") << QByteArray("KNIGHT") << QByteArray("NT") << QByteArray("-");
    QTest::newRow("jose") << QByteArray("JOSE") << QByteArray("HS") << QByteArray("-");
    QTest::newRow("michael") << QByteArray("MICHAEL") << QByteArray("MKL") << QByteArray("MXL");
    QTest::newRow("schmidt") << QByteArray("SCHMIDT") << QByteArray("XMT") << QByteArray("SMT");
    QTest::newRow("filipowicz") << QByteArray("FILIPOWICZ") << QByteArray("FLPTS") << QByteArray("FLPFX");
    // THIEVISHNESS and, below, accident (AKSTNT, six characters) show the codes are not cut to
    // four characters.
    QTest::newRow("no length limit") << QByteArray("THIEVISHNESS") << QByteArray("0FXNS") << QByteArray("TFXNS");
    QTest::newRow("philadelphia") << QByteArray("PHILADELPHIA") << QByteArray("FLTLF") << QByteArray("-");
    // Lower-case input gives the same codes as the upper-case SMITH row.
    QTest::newRow("lower case") << QByteArray("smith") << QByteArray("SM0") << QByteArray("XMT");
    QTest::newRow("apostrophe skipped") << QByteArray("O'BRIEN") << QByteArray("APRN") << QByteArray("-");
    // Characters that are not letters, such as the apostrophe, the digit and the byte 0xF1, add
    // nothing to the codes.
    QTest::newRow("digit skipped") << QByteArray("B4B") << QByteArray("PP") << QByteArray("-");
    QTest::newRow("latin-1 letter skipped") << QByteArray("ni\xf1o") << QByteArray("N") << QByteArray("-");
    QTest::newRow("single vowel") << QByteArray("a") << QByteArray("A") << QByteArray("-");
    QTest::newRow("dumb") << QByteArray("dumb") << QByteArray("TM") << QByteArray("-");
    QTest::newRow("edge") << QByteArray("edge") << QByteArray("AJ") << QByteArray("-");
    QTest::newRow("caesar") << QByteArray("caesar") << QByteArray("SSR") << QByteArray("-");
    QTest::newRow("laugh") << QByteArray("laugh") << QByteArray("LF") << QByteArray("-");
    QTest::newRow("school") << QByteArray("school") << QByteArray("SKL") << QByteArray("-");
    QTest::newRow("wasserman") << QByteArray("wasserman") << QByteArray("ASRMN") << QByteArray("FSRMN");
    QTest::newRow("rogier") << QByteArray("rogier") << QByteArray("RJ") << QByteArray("RJR");
    QTest::newRow("czerny") << QByteArray("czerny") << QByteArray("SRN") << QByteArray("XRN");
    QTest::newRow("focaccia") << QByteArray("focaccia") << QByteArray("FKX") << QByteArray("-");
    QTest::newRow("accident") << QByteArray("accident") << QByteArray("AKSTNT") << QByteArray("-");
    QTest::newRow("mchugh") << QByteArray("mchugh") << QByteArray("MK") << QByteArray("-");
    QTest::newRow("breaux") << QByteArray("breaux") << QByteArray("PR") << QByteArray("-");
    QTest::newRow("zhao") << QByteArray("zhao") << QByteArray("J") << QByteArray("-");
    QTest::newRow("arnow") << QByteArray("arnow") << QByteArray("ARN") << QByteArray("ARNF");
    QTest::newRow("cabrillo") << QByteArray("cabrillo") << QByteArray("KPRL") << QByteArray("KPR");
    QTest::newRow("tagliaro") << QByteArray("tagliaro") << QByteArray("TKLR") << QByteArray("TLR");
    QTest::newRow("island") << QByteArray("island") << QByteArray("ALNT") << QByteArray("-");
    // Two spellings of one sound share the primary code FSKS.
    QTest::newRow("physics") << QByteArray("physics") << QByteArray("FSKS") << QByteArray("-");
    QTest::newRow("fisiks") << QByteArray("fisiks") << QByteArray("FSKS") << QByteArray("-");
}

void TestDoubleMetaphone::codes()
{
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, primary);
    QFETCH(QByteArray, secondary);
    DoubleMetaphone dm;
    dm.reset();
    dm.word = word.toStdString();
    std::string p, s = "-";
    dm.encode(p, s);
    QCOMPARE(QByteArray::fromStdString(p), primary);
    QCOMPARE(QByteArray::fromStdString(s), secondary);
}

void TestDoubleMetaphone::emptyWordLeavesOutputs()
{
    DoubleMetaphone dm;
    dm.reset();
    // Non-empty presets show that an empty word writes nothing to either output.
    std::string p = "keep", s = "keep";
    dm.encode(p, s);
    QCOMPARE(p, std::string("keep"));
    QCOMPARE(s, std::string("keep"));
}

void TestDoubleMetaphone::reuseAfterReset()
{
    DoubleMetaphone dm;
    std::string p, s;
    dm.reset();
    dm.word = "michael";
    dm.encode(p, s);
    dm.reset();
    dm.word = "thomas";
    // Both outputs are cleared so the comparison sees only what the second encode writes; an empty
    // s afterwards shows that michael's secondary code, MXL, does not carry past reset().
    p.clear();
    s.clear();
    dm.encode(p, s);
    QCOMPARE(p, std::string("TMS"));
    QCOMPARE(s, std::string());
}

QTEST_APPLESS_MAIN(TestDoubleMetaphone)
#include "test_double_metaphone.moc"
