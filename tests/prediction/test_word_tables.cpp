/*
 * Unit tests for the word tables behind prediction: capitalization lookup, the abbreviation set,
 * American/British spelling pairs, the British word list and phonetic prefix alternatives. Each
 * `_data` slot supplies rows to the test slot of the same name, which QFETCHes one row per run.
 * The capitalization and spelling tests write their lists into a shared temporary directory and
 * load them through the maps' file readers. The abbreviation and prefix tests query singletons
 * whose contents are built in.
 */
#include "AbbreviationMap.h"
#include "BritishWordMap.h"
#include "CapitalizationMap.h"
#include "PhoneticPrefixMap.h"
#include "PredictionFixtures.h"
#include "SpellingVariantMap.h"

#include <QTemporaryDir>
#include <QtTest>

// Lets QTest columns and QFETCH carry Capitalization values.
Q_DECLARE_METATYPE(Capitalization)

class TestWordTables : public QObject
{
    Q_OBJECT

private:
    // Shared by all rows; each row rewrites its list files here, so no row depends on an earlier
    // one.
    QTemporaryDir dir_;

private slots:
    // Every row traces the two lists written in capitalization(). "nato" is in both lists and
    // comes out ProperNoun, so the capital list wins. "3m" and "'tis" are in the file yet expected
    // AsIs. "serbia" is written with CR LF and must still match.
    void capitalization_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<Capitalization>("expected");
        QTest::newRow("proper noun") << "aachen" << Capitalization::ProperNoun;
        QTest::newRow("possessive") << "aachen's" << Capitalization::ProperNoun;
        QTest::newRow("abbreviation") << "aclu" << Capitalization::Abbreviation;
        QTest::newRow("capital list first") << "nato" << Capitalization::ProperNoun;
        QTest::newRow("no case folding") << "Aachen" << Capitalization::AsIs;
        QTest::newRow("line kept as written") << "Oxford" << Capitalization::ProperNoun;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("\xc3\xa9vian") << Capitalization::ProperNoun;
        QTest::newRow("CR LF read as LF") << "serbia" << Capitalization::ProperNoun;
        QTest::newRow("digit line skipped") << "3m" << Capitalization::AsIs;
        QTest::newRow("apostrophe line skipped") << "'tis" << Capitalization::AsIs;
        QTest::newRow("empty word") << "" << Capitalization::AsIs;
        QTest::newRow("unknown") << "table" << Capitalization::AsIs;
    }

    void capitalization()
    {
        QFETCH(QString, word);
        QFETCH(Capitalization, expected);
        const QString capitals = dir_.path() + "/capital.txt";
        const QString abbreviations = dir_.path() + "/abbr.txt";
        // These lines hold an empty line, a CR LF ending and a UTF-8 line; the data rows depend on
        // exactly this content.
        QVERIFY(write_file(capitals, "aachen\naachen's\nOxford\n3m\n'tis\n\n\xc3\xa9vian\nserbia\r\nnato\n"));
        QVERIFY(write_file(abbreviations, "aclu\nnato\nywca"));
        CapitalizationMap map;
        // 0 means the file was read; the maps are filled through their members directly.
        QCOMPARE(map.load_file_to_map(capitals, map.capital_words_), 0);
        QCOMPARE(map.load_file_to_map(abbreviations, map.abbreviations_), 0);
        QCOMPARE(map.lookup(word), expected);
        // "ywca" is the last entry and has no trailing newline.
        QCOMPARE(map.lookup("ywca"), Capitalization::Abbreviation); // last line without LF
    }

    void capitalizationMissingList()
    {
        CapitalizationMap map;
        // ignoreMessage also requires the critical message; the test fails if it is never logged.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("CapitalizationMap::load_file_to_map - failed to open file"));
        QCOMPARE(map.load_file_to_map(dir_.path() + "/none.txt", map.capital_words_), -1);
    }

    void abbreviations_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("expected");
        // Matching is case-sensitive: "dr" and "Dr" are found, "DR" is not; "Jan" is found, "jan"
        // is not.
        QTest::newRow("dr") << "dr" << true;
        QTest::newRow("Dr") << "Dr" << true;
        QTest::newRow("DR") << "DR" << false;
        QTest::newRow("Jan") << "Jan" << true;
        QTest::newRow("jan") << "jan" << false;
        QTest::newRow("Wen") << "Wen" << true;
        QTest::newRow("Fry") << "Fry" << true;
        QTest::newRow("Wed") << "Wed" << true;
        QTest::newRow("Fri") << "Fri" << true;
        QTest::newRow("1lt") << "1lt" << true;
        QTest::newRow("Phd") << "Phd" << true;
        QTest::newRow("empty") << "" << false;
    }

    void abbreviations()
    {
        QFETCH(QString, word);
        QFETCH(bool, expected);
        QCOMPARE(AbbreviationMap::instance()->contains(word), expected);
        // Pins the singleton's table at exactly 102 entries, so adding or removing any entry
        // breaks this check.
        QCOMPARE(AbbreviationMap::instance()->words().size(), 102);
    }

    void spellingVariants_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("american");
        QTest::addColumn<QString>("british");
        // A null QString means no mapping in that direction. For "yogurt", the later pair "yoghurt
        // yogurt" overrides "yoghourt yogurt" for to_british.
        QTest::newRow("colour") << "colour" << "color" << QString();
        QTest::newRow("color") << "color" << QString() << "colour";
        QTest::newRow("later pair wins") << "yogurt" << QString() << "yoghurt";
        QTest::newRow("yoghourt") << "yoghourt" << "yogurt" << QString();
        QTest::newRow("one way") << "cheque" << "check" << QString();
        QTest::newRow("closed by a self pair") << "check" << "check" << "check";
        QTest::newRow("line of three words skipped") << "odd" << QString() << QString();
        QTest::newRow("unknown") << "table" << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void spellingVariants()
    {
        QFETCH(QString, word);
        QFETCH(QString, american);
        QFETCH(QString, british);
        const QString table = dir_.path() + "/pairs.txt";
        // The file has a tab separator, a one-word line, a three-word line and a self pair "check
        // check". The self pair replaces the mapping of "check" in both directions.
        QVERIFY(write_file(table, "colour color\ncentre\tcenter\nbroken\ncheque check\nodd one x\nyoghourt yogurt\nyoghurt yogurt\ncheck check\n"));
        SpellingVariantMap map;
        QCOMPARE(map.init_from_file(table), 0);
        QCOMPARE(map.to_american(word), american);
        QCOMPARE(map.to_british(word), british);
        QCOMPARE(map.to_american("centre"), QStringLiteral("center"));
    }

    void britishWords()
    {
        BritishWordMap map;
        // Empty until init() is called.
        QVERIFY(!map.contains("colour"));
        QCOMPARE(map.init(), 0);
        QVERIFY(map.contains("colour"));
        QVERIFY(map.contains("vigours"));
        QVERIFY(!map.contains("color"));
        QVERIFY(!map.contains(QString()));
    }

    void phoneticPrefixes_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");
        // Alternatives are compared in order, so the table's order matters.
        QTest::newRow("fi") << "fi" << QStringList{"thi", "phy", "phi"};
        QTest::newRow("b") << "b" << QStringList{"p", "d"};
        QTest::newRow("k") << "k" << QStringList{"c", "q"};
        QTest::newRow("wo") << "wo" << QStringList{"on"};
        QTest::newRow("not in table") << "zz" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }

    void phoneticPrefixes()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        // Seeded with a stale entry to show that alternatives() replaces the list, which also ends
        // up empty when nothing matches.
        QStringList list{"stale"};
        // The return value is true exactly when alternatives were found.
        QCOMPARE(PhoneticPrefixMap::instance()->alternatives(prefix, list), !expected.isEmpty());
        QCOMPARE(list, expected);
    }
};

QTEST_GUILESS_MAIN(TestWordTables)
#include "test_word_tables.moc"
