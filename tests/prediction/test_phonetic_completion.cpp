/*
 * Tests the phonetic completer against a small data set written into a temporary directory.
 * initTestCase writes unigram, bigram, trigram, phonetic-map and common-word files, then loads one
 * shared PhoneticCompletion from them. Later slots query that instance through the complete
 * helper, so they rely on initTestCase having created and loaded completion_ first. The
 * data-driven slots check edit distance and the order in which each key length returns words.
 * Other slots build their own PhoneticCompletion or NgramTable to test line parsing, hash
 * collisions, and stopped or failed loads, and they leave the shared instance alone.
 */
#include "CommonWordSet.h"
#include "PhoneticCompletion.h"
#include "PredictionData.h"
#include "PredictionFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestPhoneticCompletion : public QObject
{
    Q_OBJECT

private:
    // Holds the data files for the whole run. stoppedLoadIsRedoneWhole loads a second instance
    // from the same path, so this directory must outlive every slot.
    QTemporaryDir dir_;
    // Passed to the shared completion by pointer. It is declared before completion_, so it is
    // destroyed after it.
    CommonWordSet common_;
    std::unique_ptr<PhoneticCompletion> completion_;

    // Collects each query into a fresh list so that no results carry over between calls. wanted
    // defaults to 8, which cuts the nine FS words down to eight.
    QStringList complete(const QByteArray &prefix, const QString &key, const QString &p1 = QString(),
                         const QString &p2 = QString(), int wanted = 8)
    {
        QStringList out;
        completion_->complete(out, prefix, wanted, key, p1, p2);
        return out;
    }

private slots:
    void initTestCase()
    {
        const QString d = dir_.path();
        // Lines the loader rejects sit among good ones: "bad 0" has a zero count, "nocount" has no
        // count and " 77" has no word. loadedLists expects none of them to add entries.
        QByteArray unigrams = "fuss 500\nphysics 300\nphysical 900\nfiscal 400\nfist 700\nfeast 600\n"
                              "fastest 200\nfestival 800\nbad 0\nnocount\n 77\nfis 100\n";
        // Each line is a key, a blank and a word. "FSK fisk" has no unigram, "F fa" has a
        // one-character key, and "NOBLANK" and "TRAILING " are malformed. The FS count in
        // loadedLists shows that none of these reach the best lists.
        QByteArray phonetic = "FS fuss\nFSKS physics\nFSKL physical\nFSKL fiscal\nFST fist\nFST feast\n"
                              "FSTST fastest\nFSTFL festival\nPT bad\nFSK fisk\nF fa\nNOBLANK\nTRAILING \n"
                              "FS fis\n";
        // One key start with more words than a list of the best keeps.
        for (int i = 0; i < 30; ++i) {
            // zword0 to zword29 get counts 1000 to 1029 under key ZZZ. That puts 30 words under
            // the start ZZ, more than the best list keeps.
            const QByteArray word = "zword" + QByteArray::number(i);
            unigrams += word + ' ' + QByteArray::number(1000 + i) + '\n';
            phonetic += "ZZZ " + word + '\n';
        }
        QVERIFY(write_file(d + "/1gr", unigrams));
        // These bigram counts let physics and fist lead once "the" is the previous word.
        QVERIFY(write_file(d + "/2gr", "the physics 50\nthe fist 30\n"));
        // The trigram backs physics, which already leads on the bigram. So "two after two words"
        // expects the same order as "two after a word".
        QVERIFY(write_file(d + "/3gr", "study the physics 10\n"));
        QVERIFY(write_file(d + "/phonetic.GB.map", phonetic));
        // Only "fuss" is common, and it moves up in the rows that have a previous word.
        QVERIFY(write_file(d + "/common.txt", "fuss\n"));
        QCOMPARE(common_.init_from_file(d + "/common.txt"), 0);
        completion_ = std::make_unique<PhoneticCompletion>(&common_);
        completion_->set_source_dir(d);
        // A null stop flag lets the load run to the end.
        QCOMPARE(completion_->init(nullptr), 0);
        QVERIFY(completion_->is_loaded());
    }

    // The rows pin the contract. Case is ignored and '_' matches a blank. An empty word, a word of
    // 64 bytes or more, or any byte from 0x80 gives -1. At 63 bytes, 63 substitutions give 63.
    void levenshtein_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("kitten mitten") << QByteArray("kitten") << QByteArray("mitten") << 1;
        QTest::newRow("flaw lawn") << QByteArray("flaw") << QByteArray("lawn") << 2;
        QTest::newRow("case folded") << QByteArray("ABC") << QByteArray("abc") << 0;
        QTest::newRow("underscore as blank") << QByteArray("a_b") << QByteArray("a b") << 0;
        QTest::newRow("insertions") << QByteArray("ab") << QByteArray("abcd") << 2;
        QTest::newRow("empty word") << QByteArray() << QByteArray("abc") << -1;
        QTest::newRow("63 bytes") << QByteArray(63, 'a') << QByteArray(63, 'b') << 63;
        QTest::newRow("64 bytes") << QByteArray(64, 'a') << QByteArray("abc") << -1;
        QTest::newRow("high byte first") << QByteArray("caf\xc3\xa9") << QByteArray("cafe") << -1;
        QTest::newRow("high byte second") << QByteArray("cafe") << QByteArray("caf\xc3\xa9") << -1;
    }

    void levenshtein()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, expected);
        // Only the rows over 63 bytes expect the MAX_WORD_LEN message. The empty and high-byte
        // rows return -1 without it.
        if (a.size() > 63)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("length is above MAX_WORD_LEN-1"));
        QCOMPARE(PhoneticCompletion::levenshtein_distance(a.constData(), a.size(), b.constData(), b.size()), expected);
    }

    void loadedLists()
    {
        // Words without a unigram (or with a zero count), one-character keys
        // and malformed lines add nothing.
        const auto &best = completion_->prio_queue();
        // Every key starting FS whose word has a count lands here: fuss, physics, physical,
        // fiscal, fist, feast, fastest, festival and fis, nine in all. fisk has no unigram, so it
        // is left out.
        QCOMPARE(int(best.value("FS").size()), 9);
        QVERIFY(!best.contains("PT"));
        QVERIFY(!best.contains("F"));
        // ZZ has 30 words but keeps 24, highest first: zword29 (1029) down to zword6 (1006).
        // zword0 to zword5 are dropped.
        QCOMPARE(int(best.value("ZZ").size()), 24);
        QCOMPARE(QByteArray(completion_->text(best.value("ZZ").front().word)), QByteArray("zword29"));
        QCOMPARE(QByteArray(completion_->text(best.value("ZZ").back().word)), QByteArray("zword6"));
        // list_345 has no cap, so all 30 ZZZ words stay. Under FS it holds the seven words whose
        // keys have three to five characters: FSKS, FSKL twice, FST twice, FSTST and FSTFL.
        QCOMPARE(int(completion_->list_345().value("ZZ").size()), 30);
        QCOMPARE(int(completion_->list_345().value("FS").size()), 7);
        // The two keys of five characters, FSTST and FSTFL, are grouped under their first
        // character F.
        QCOMPARE(int(completion_->list_5up().value("F").size()), 2);
    }

    // A one-character key gives nothing. Two-character keys rank by count and by context. Longer
    // keys also drop words that are too far from what was typed.
    void dispatchByKeyLength_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one character") << QByteArray("f") << "F" << "" << "" << QStringList();
        // By count: physical 900, festival 800, fist 700, feast 600, fuss 500, fiscal 400, physics
        // 300, fastest 200. fis at 100 is ninth, so wanted 8 cuts it.
        QTest::newRow("two by frequency")
            << QByteArray("fu") << "FS" << "" << ""
            << QStringList{"physical", "festival", "fist", "feast", "fuss", "fiscal", "physics", "fastest"};
        // After "the", the bigram words physics (50) and fist (30) lead. Common fuss comes next,
        // then the rest by unigram count.
        QTest::newRow("two after a word")
            << QByteArray("fu") << "FS" << "the" << ""
            << QStringList{"physics", "fist", "fuss", "physical", "festival", "feast", "fiscal", "fastest"};
        QTest::newRow("two after two words")
            << QByteArray("fu") << "FS" << "the" << "study"
            << QStringList{"physics", "fist", "fuss", "physical", "festival", "feast", "fiscal", "fastest"};
        // Only words whose keys begin with FST are offered: fist, feast, fastest and festival. No
        // FSK or two-character-key word appears.
        QTest::newRow("three by similarity")
            << QByteArray("fest") << "FST" << "" << "" << QStringList{"festival", "fist", "feast", "fastest"};
        QTest::newRow("three after a word")
            << QByteArray("fest") << "FST" << "the" << "" << QStringList{"fist", "festival", "fastest", "feast"};
        // physics has key FSKS but is not offered: it is 5 edits from fisiks over 6 letters.
        QTest::newRow("four") << QByteArray("fisiks") << "FSKS" << "" << ""
                              << QStringList{"fiscal", "fastest"};
        QTest::newRow("five and more") << QByteArray("festivl") << "FSTFL" << "" << "" << QStringList{"festival"};
        // fastestxyz is 10 letters and fastest, the only word under FSTST, is 7. A word that much
        // shorter than the typed text is not offered.
        QTest::newRow("word much shorter than typed is not offered")
            << QByteArray("fastestxyz") << "FSTST" << "" << "" << QStringList();
        QTest::newRow("unknown key start") << QByteArray("qqq") << "QQQ" << "" << "" << QStringList();
        // The typed word fist is left out, and the other three FST words remain.
        QTest::newRow("typed word not offered")
            << QByteArray("fist") << "FST" << "" << "" << QStringList{"festival", "fastest", "feast"};
    }

    void dispatchByKeyLength()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(QString, key);
        QFETCH(QString, p1);
        QFETCH(QString, p2);
        QFETCH(QStringList, expected);
        QCOMPARE(complete(prefix, key, p1, p2), expected);
    }

    // wanted caps the list's total size, not the number added. With two entries present and wanted
    // 4, only physical and festival are added. The second call finds the list full and adds
    // nothing.
    void wantedCountsEntriesAlreadyThere()
    {
        QStringList out{"one", "two"};
        completion_->complete(out, "fu", 4, "FS", QString(), QString());
        QCOMPARE(out, (QStringList{"one", "two", "physical", "festival"}));
        completion_->complete(out, "fest", 4, "FST", QString(), QString());
        QCOMPARE(out.size(), 4);
    }

    void typedPrefixNeverOffered()
    {
        // "fis" is in the map under a two-character key; typing it (or more
        // of it) never offers it back.
        QVERIFY(!complete("fis", "FS", QString(), QString(), 9).contains("fis"));
        // The typed "fisk" is longer than "fis" and starts with it, so "fis" stays out.
        QVERIFY(!complete("fisk", "FS", QString(), QString(), 9).contains("fis"));
        // "fi" is a strict prefix of "fis". With wanted 9, all nine FS words come back, fis
        // included.
        QVERIFY(complete("fi", "FS", QString(), QString(), 9).contains("fis"));
    }

    void phoneticLinesTrimmedAsText()
    {
        // A line is trimmed as UTF-8 text: a trailing no-break space goes,
        // a word with non-ASCII letters stays whole.
        QTemporaryDir dir;
        QVERIFY(write_file(dir.path() + "/1gr", "nbsp 7\ncaf\xc3\xa9 5\n"));
        QVERIFY(write_file(dir.path() + "/2gr", "the nbsp 1\n"));
        // The first line ends in a no-break space. The second has a leading blank and a CRLF
        // ending. Both words must load intact.
        QVERIFY(write_file(dir.path() + "/phonetic.GB.map", "NPSP nbsp\xc2\xa0\n KF caf\xc3\xa9\r\n"));
        PhoneticCompletion completion;
        completion.set_source_dir(dir.path());
        QCOMPARE(completion.init(nullptr), 0);
        // NPSP is filed under its first two characters, NP, and KF under KF, with one word each.
        QCOMPARE(completion.prio_queue().value("NP").size(), size_t(1));
        QCOMPARE(QByteArray(completion.text(completion.prio_queue().value("NP").front().word)), QByteArray("nbsp"));
        QCOMPARE(completion.prio_queue().value("KF").size(), size_t(1));
        QCOMPARE(QByteArray(completion.text(completion.prio_queue().value("KF").front().word)),
                 QByteArray("caf\xc3\xa9"));
    }

    void ngramLinesSkipped()
    {
        NgramTable table;
        QVERIFY(table.allocate());
        PhoneticCompletion completion;
        // -3 means a zero count and -2 means a line with no count or no word; neither stores
        // anything. 0 means the text before the last blank was stored with its count, so "a b 12"
        // stores the key "a b".
        QCOMPARE(completion.load_ngram_line_to_map("bad 0", 5, table), -3);
        QCOMPARE(completion.load_ngram_line_to_map("nocount", 7, table), -2);
        QCOMPARE(completion.load_ngram_line_to_map(" 5", 2, table), -2);
        QCOMPARE(completion.load_ngram_line_to_map("a b 12", 6, table), 0);
        QCOMPARE(table.count(QByteArray("a b")), 12);
        QCOMPARE(table.count(QByteArray("bad")), 0);
        // Only the first 255 bytes of a line count: here the count's last digit is cut.
        const QByteArray long_line = QByteArray(253, 'k') + " 34";
        QCOMPARE(completion.load_ngram_line_to_map(long_line.constData(), long_line.size(), table), 0);
        QCOMPARE(table.count(QByteArray(253, 'k')), 3);
        // The table is allocated and released by the test itself.
        table.release();
    }

    void ngramKeysHoldingNulStayApart()
    {
        // A longer key that starts with a shorter one and a NUL byte, in the
        // same bucket: each key finds its own count, none reads beyond its
        // record.
        const QByteArray shorter("ab");
        // This is the bucket of "ab". The loop tries up to 65536 two-byte tails after "ab\0" until
        // one hashes into the same bucket.
        const quint32 bucket = prediction_hash(shorter.constData(), shorter.size()) % kNgramBuckets;
        QByteArray longer;
        for (int i = 0; i < 65536 && longer.isEmpty(); ++i) {
            const QByteArray key = shorter + '\0' + char(i & 0xff) + char(i >> 8);
            if (prediction_hash(key.constData(), key.size()) % kNgramBuckets == bucket)
                longer = key;
        }
        // Without a colliding key the test could show nothing, so it stops here.
        QVERIFY(!longer.isEmpty());

        NgramTable table;
        QVERIFY(table.allocate());
        PhoneticCompletion completion;
        const QByteArray line = shorter + " 7";
        QCOMPARE(completion.load_ngram_line_to_map(line.constData(), line.size(), table), 0);
        // Before the longer key is added, looking it up must not match "ab", even though its bytes
        // begin with "ab".
        QCOMPARE(table.count(longer), 0);
        QVERIFY(table.add(longer.constData(), longer.size(), 9));
        QCOMPARE(table.count(shorter), 7);
        QCOMPARE(table.count(longer), 9);
        // "ab\0" is three bytes and matches neither key, so its count is 0.
        QCOMPARE(table.count(longer.left(3)), 0);
        table.release();
    }

    void stoppedLoadIsRedoneWhole()
    {
        // A stop flag that is already set makes init return 0 without marking the instance loaded.
        // The later full load gives 9 FS words, not more, so the stopped run left nothing that
        // doubles up.
        PhoneticCompletion completion;
        completion.set_source_dir(dir_.path());
        const char stop = 1;
        QCOMPARE(completion.init(&stop), 0);
        QVERIFY(!completion.is_loaded());
        QCOMPARE(completion.init(nullptr), 0);
        QVERIFY(completion.is_loaded());
        QCOMPARE(int(completion.prio_queue().value("FS").size()), 9);
    }

    void missingFilesFail()
    {
        QTemporaryDir empty;
        PhoneticCompletion completion;
        completion.set_source_dir(empty.path());
        // With no files, init returns -1 and the new instance stays unloaded.
        QCOMPARE(completion.init(nullptr), -1);
        QVERIFY(!completion.is_loaded());
        QVERIFY(complete("fu", "FS").size() > 0); // the loaded one is untouched
    }

    void commonWords()
    {
        // Lookup is exact: case matters, and both an empty string and a null pointer give false.
        QVERIFY(common_.contains("fuss"));
        QVERIFY(!common_.contains("Fuss"));
        QVERIFY(!common_.contains(""));
        QVERIFY(!common_.contains(static_cast<const char *>(nullptr)));
    }
};

QTEST_GUILESS_MAIN(TestPhoneticCompletion)
#include "test_phonetic_completion.moc"
