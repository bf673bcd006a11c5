/*
 * Tests WordCompletionMap and its priority queues against fixture map sources written once into
 * one temporary directory. Each map writes its copies into a second directory, which cleanup
 * empties after every slot. The queue slots check ordering, the cap of 24 items and reference
 * counts on shared StringItems. The load slots drive init_0, which fills the se map, and
 * initSet_1, which joins two source halves into one gen copy. They cover good, mismatched,
 * failing, stopped and split loads, then line indexing, value parsing and learned lines merged
 * with loaded ones. Results are read through describe, which also frees the lists that lookups
 * return.
 */
#include "CommonWordSet.h"
#include "FileSizeLimit.h"
#include "PredictionData.h"
#include "PredictionFixtures.h"
#include "StringItem.h"
#include "WordCompletionMap.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// "word:priority" of each item, in list order; releases the list.
QString describe(StringItemList *list)
{
    // A null list prints as "-", the form the expected strings use for no result.
    if (!list)
        return QStringLiteral("-");
    QStringList parts;
    for (StringItem *item : qAsConst(*list)) {
        parts << QString::fromUtf8(item->word()) + QLatin1Char(':') + QString::number(item->priority);
        // The test's reference to each item is dropped once it has been read.
        item->release();
    }
    delete list;
    return parts.join(QLatin1Char(','));
}

QString describe(const StrPriorityQueue *queue)
{
    // Reads the queue in place and releases nothing, because the queue still holds its items.
    if (!queue)
        return QStringLiteral("-");
    QStringList parts;
    for (StringItem *item : queue->items)
        parts << QString::fromUtf8(item->word()) + QLatin1Char(':') + QString::number(item->priority);
    return parts.join(QLatin1Char(','));
}

} // namespace

class TestPredictionMap : public QObject
{
    Q_OBJECT

private:
    // Fixture sources shared by every slot that does not write its own.
    QTemporaryDir sources_;
    // Copy directory for every map. cleanup clears it so that each slot starts without a copy.
    QTemporaryDir data_;
    CommonWordSet common_;

    std::unique_ptr<WordCompletionMap> make_map(const QString &sources)
    {
        // Sources come from the given directory, but copies always go to data_, so copy_path finds
        // them.
        auto map = std::make_unique<WordCompletionMap>(&common_);
        map->set_source_dir(sources);
        map->set_copy_dir(data_.path());
        return map;
    }

    QString copy_path() const { return data_.path() + "/gen3-prediction-map.txt.sorted"; }

private slots:
    void initTestCase()
    {
        QVERIFY(sources_.isValid());
        QVERIFY(fixtures::write_map_sources(sources_.path()));
        const QString common = sources_.path() + "/common.txt";
        // These three are common words. learnedLines expects their learned counts to be multiplied
        // by 7.
        QVERIFY(write_file(common, "each\nI'd\nteacher's\n"));
        QCOMPARE(common_.init_from_file(common), 0);
    }

    void cleanup()
    {
        QFile::remove(copy_path());
        QFile::remove(data_.path() + "/se-prediction-map.txt.sorted");
    }

    void hashVector()
    {
        // Pins the hash of "abc" and its bucket, so any change to the hash or the bucket count
        // shows up here.
        QCOMPARE(prediction_hash("abc", 3), 0xED131F5Bu);
        QCOMPARE(prediction_hash("abc", 3) % kPredictionMapBuckets, 58423u);
        // Bytes from 0x80 count as negative values.
        QVERIFY(prediction_hash("\xc3\xa9", 2) != prediction_hash("\x43\x29", 2));
    }

    void queueOrder_data()
    {
        QTest::addColumn<QList<uint>>("priorities");
        QTest::addColumn<QString>("expected");
        // Items are named w0, w1, and so on in insertion order. The queue keeps higher priorities
        // first and equal ones in arrival order.
        QTest::newRow("descending") << QList<uint>{5, 9, 7} << "w1:9,w2:7,w0:5";
        QTest::newRow("equal keep arrival") << QList<uint>{3, 3, 4, 3} << "w2:4,w0:3,w1:3,w3:3";
        // 0x80000000 is 2147483648 and must rank above 1. A signed compare would reverse these
        // two.
        QTest::newRow("unsigned compare") << QList<uint>{1, 0x80000000u} << "w1:2147483648,w0:1";
        QList<uint> many;
        QString top;
        for (uint i = 0; i < 25; ++i)
            many << 100 + i;
        for (int i = 24; i >= 1; --i)
            top += QStringLiteral("w%1:%2,").arg(i).arg(100 + i);
        top.chop(1);
        // 25 items with priorities 100 to 124. w0 at 100 is dropped and w24 down to w1 remain.
        QTest::newRow("25 kept to 24") << many << top;
    }

    void queueOrder()
    {
        QFETCH(QList<uint>, priorities);
        QFETCH(QString, expected);
        StrPriorityQueue queue;
        for (int i = 0; i < priorities.size(); ++i) {
            // insert takes its own reference, so releasing the creator's here leaves the queue
            // holding the item.
            StringItem *item = StringItem::create(QByteArray("w") + QByteArray::number(i), priorities.at(i));
            queue.insert(item->priority, item);
            item->release();
        }
        QCOMPARE(describe(&queue), expected);
    }

    void queueDropsLowItemOfFullQueue()
    {
        StrPriorityQueue queue;
        for (int i = 0; i < 24; ++i) {
            StringItem *item = StringItem::create(QByteArray("w") + QByteArray::number(i), 10);
            queue.insert(10, item);
            item->release();
        }
        StringItem *low = StringItem::create(QByteArray("low"), 10);
        // With 24 items at priority 10, a newcomer of equal priority is refused, because equal
        // items keep arrival order. It gains no reference, and its creator's release returns true.
        QVERIFY(!queue.insert(10, low));
        QCOMPARE(low->ref_count, qint16(1)); // only its creator holds it
        QVERIFY(low->release());
        QVERIFY(!queue.find(QByteArray("low")));
        QVERIFY(queue.find(QByteArray("w23")));
        // An empty word finds nothing.
        QVERIFY(!queue.find(QByteArray()));
    }

    void sharedItemOutlivesQueue()
    {
        StringItem *item = StringItem::create(QByteArray("shared"), 7);
        {
            StrPriorityQueue a;
            StrPriorityQueue b;
            a.insert(7, item);
            b.insert(7, item);
            // Each queue holds one reference, so 1 + 2 = 3. Each gives its reference back when
            // destroyed, which leaves the creator's.
            QCOMPARE(item->ref_count, qint16(3));
        }
        QCOMPARE(item->ref_count, qint16(1));
        QVERIFY(item->release());
    }

    void copyBuiltFromBothHalvesAndReused()
    {
        auto map = make_map(sources_.path());
        QCOMPARE(map->initSet_1(nullptr), 0);
        QVERIFY(map->gen_loaded());
        QFile copy(copy_path());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy is exactly the first source half followed by the second.
        QCOMPARE(copy.readAll(), fixtures::gen_first_half() + fixtures::gen_second_half());
        copy.close();
        QCOMPARE(describe(map->completion_words_from_gen("the ca")), QStringLiteral("cat:30,car:20"));
        map->unload();

        // A copy of the right size is used as it stands.
        QByteArray changed = fixtures::gen_first_half() + fixtures::gen_second_half();
        // "cat 100" and "cow 100" are both 7 bytes, so the changed copy keeps the right size. The
        // load then reads cow instead of cat.
        changed.replace("cat 100", "cow 100");
        QVERIFY(write_file(copy_path(), changed));
        QCOMPARE(map->initSet_1(nullptr), 0);
        QCOMPARE(describe(map->completion_words_from_gen("ca")), QStringLiteral("cow:100,car:50"));
    }

    void mismatchedCopyRebuilt()
    {
        auto map = make_map(sources_.path());
        // A 10-byte copy does not match the sources' size, so the load rebuilds it in full.
        QVERIFY(write_file(copy_path(), fixtures::gen_first_half().left(10)));
        QCOMPARE(map->initSet_1(nullptr), 0);
        QCOMPARE(QFileInfo(copy_path()).size(),
                 qint64(fixtures::gen_first_half().size() + fixtures::gen_second_half().size()));
        QCOMPARE(describe(map->completion_words_from_gen("do")), QStringLiteral("dog:80,door:40"));
        // No temporary file is left beside the copy.
        QCOMPARE(QDir(data_.path()).entryList(QDir::Files).size(), 1);
    }

    void copyFailingPartWayIsNotUsed()
    {
        // The disk fills up while the copy is written: the map does not load
        // from the part written, and no part is left to be mapped later.
        auto map = make_map(sources_.path());
        int loaded = 0;
        bool limited = false;
        {
            // The copy cannot be written whole while limit is in scope. limited records whether
            // the limit could be set, since without it the test shows nothing.
            FileSizeLimit limit(16);
            limited = limit.active();
            loaded = map->initSet_1(nullptr);
        }
        QVERIFY(limited);
        QCOMPARE(loaded, -1);
        QVERIFY(!map->gen_loaded());
        // Hidden files are listed too, so a leftover temporary part would be seen here.
        QVERIFY(QDir(data_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // With room again, the copy is built whole.
        QCOMPARE(map->initSet_1(nullptr), 0);
        QCOMPARE(describe(map->completion_words_from_gen("do")), QStringLiteral("dog:80,door:40"));
    }

    void missingSourcesFail()
    {
        QTemporaryDir empty;
        auto map = make_map(empty.path());
        // Missing sources give -1 and write no copy.
        QCOMPARE(map->initSet_1(nullptr), -1);
        QVERIFY(!map->gen_loaded());
        QVERIFY(!QFile::exists(copy_path()));
    }

    void readyOnlyWithBothMaps()
    {
        auto map = make_map(sources_.path());
        // After only the se map is loaded, the map is not yet ready.
        QCOMPARE(map->init_0(nullptr), 0);
        QVERIFY(map->se_loaded());
        QVERIFY(!map->is_ready());
        QCOMPARE(map->initSet_1(nullptr), 0);
        QVERIFY(map->is_ready());

        map->unload();
        // unload clears both maps, and lookups on either then return null.
        QVERIFY(!map->is_ready() && !map->gen_loaded() && !map->se_loaded());
        QVERIFY(!map->completion_words_from_gen("ca"));
        QVERIFY(!map->completion_words_from_se("ca"));

        // Loaded in the other order, the map is ready only after the second load.
        QCOMPARE(map->initSet_1(nullptr), 0);
        QVERIFY(!map->is_ready());
        QCOMPARE(map->init_0(nullptr), 0);
        QVERIFY(map->is_ready());
        QCOMPARE(describe(map->completion_words_from_se("ca")), QStringLiteral("car:90,cat:85"));
    }

    void stopFlagLoadsNothing()
    {
        auto map = make_map(sources_.path());
        const char stop = 1;
        // A stop flag already set makes the load return 0 with nothing loaded.
        QCOMPARE(map->initSet_1(&stop), 0);
        QVERIFY(!map->gen_loaded());
        QVERIFY(!map->completion_words_from_gen("ca"));
    }

    void lineIndexing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("starter");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("expected");
        const QByteArray key256(256, 'k');
        const QByteArray key257(257, 'k');
        QTest::newRow("last line without LF")
            << fixtures::map_line("ab", {"abc 5"}) + QByteArray("zz\0zzz 7", 8) << QByteArray("zz") << 0 << "-";
        // A 256-byte key loads. The 257-byte key in the next row fails the whole load with -1.
        QTest::newRow("key of 256") << fixtures::map_line(key256, {"kkk 3"}) << key256 << 0 << "kkk:3";
        QTest::newRow("key of 257") << fixtures::map_line(key257, {"kkk 3"}) << key257 << -1 << "-";
        // An empty key fails the load in the same way as an over-long one.
        QTest::newRow("empty key") << fixtures::map_line("", {"kkk 3"}) << QByteArray("k") << -1 << "-";
        // A line without a NUL is skipped, and the load still succeeds.
        QTest::newRow("line without NUL skipped")
            << QByteArray("broken\n") + fixtures::map_line("ab", {"abc 5"}) << QByteArray("ab") << 0 << "abc:5";
        // Two lines with the same key: the later one wins.
        QTest::newRow("newest line of a key wins")
            << fixtures::map_line("ab", {"abc 5"}) + fixtures::map_line("ab", {"abd 6"}) << QByteArray("ab") << 0
            << "abd:6";
        // Keys match exactly, so "ab" does not find the line keyed "abc".
        QTest::newRow("longer key is another key")
            << fixtures::map_line("abc", {"abcd 5"}) << QByteArray("ab") << 0 << "-";
    }

    void lineIndexing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, starter);
        QFETCH(int, result);
        QFETCH(QString, expected);
        QTemporaryDir sources;
        QVERIFY(write_file(sources.path() + "/se-prediction-map.txt.sorted", content));
        auto map = make_map(sources.path());
        // Only the failing rows log the keyLength message.
        if (result != 0)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("keyLength is out of limits"));
        QCOMPARE(map->init_0(nullptr), result);
        QCOMPARE(map->se_loaded(), result == 0);
        // false selects the table that init_0 fills, the same one table(false) gives in
        // indexingInParts.
        QCOMPARE(describe(map->completion_words_from_set(starter, false)), expected);
    }

    void indexingInParts_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("one part") << 1;
        QTest::newRow("two parts") << 2;
        QTest::newRow("four parts") << 4;
    }

    void indexingInParts()
    {
        // Stretches of a map indexed apart give the table one whole index:
        // every key is found, and of repeated keys the last line wins.
        QFETCH(int, parts);
        QByteArray content;
        // k0 to k39 each get one word with count i+1. At i = 0, 13, 26 and 39 an "ab" line is
        // added too, the last of them being ab39.
        for (int i = 0; i < 40; ++i) {
            const QByteArray key = "k" + QByteArray::number(i);
            content += fixtures::map_line(key, {key + "x " + QByteArray::number(i + 1)});
            if (i % 13 == 0)
                content += fixtures::map_line("ab", {"ab" + QByteArray::number(i) + " 5"});
        }
        QTemporaryDir sources;
        QVERIFY(write_file(sources.path() + "/se-prediction-map.txt.sorted", content));
        // index_part_bytes is static. It is saved here and restored right after the load, before
        // any check can fail and leave it changed for later slots.
        const qint64 saved = WordCompletionMap::index_part_bytes;
        // Part size in bytes, so the content is split into 1, 2 or 4 stretches.
        WordCompletionMap::index_part_bytes = content.size() / parts;
        auto map = make_map(sources.path());
        const int loaded = map->init_0(nullptr);
        WordCompletionMap::index_part_bytes = saved;
        QCOMPARE(loaded, 0);
        // 44 nodes are 40 k lines plus 4 ab lines, yet a lookup of "ab" still gives only the last
        // one.
        QCOMPARE(int(map->table(false).node_count()), 44);
        for (int i = 0; i < 40; ++i) {
            const QByteArray key = "k" + QByteArray::number(i);
            QCOMPARE(describe(map->completion_words_from_se(key)), QString::fromLatin1(key + "x:") + QString::number(i + 1));
        }
        QCOMPARE(describe(map->completion_words_from_se("ab")), QStringLiteral("ab39:5"));
    }

    void badKeyInLaterPartFailsTheLoad()
    {
        QByteArray content;
        for (int i = 0; i < 40; ++i)
            content += fixtures::map_line("k" + QByteArray::number(i), {"kk 1"});
        // With 16-byte parts, the 257-byte key falls in a late part. That one bad part must fail
        // the whole load and leave the table with 0 nodes, not the earlier parts.
        content += fixtures::map_line(QByteArray(257, 'k'), {"kk 1"});
        QTemporaryDir sources;
        QVERIFY(write_file(sources.path() + "/se-prediction-map.txt.sorted", content));
        const qint64 saved = WordCompletionMap::index_part_bytes;
        WordCompletionMap::index_part_bytes = 16;
        auto map = make_map(sources.path());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("keyLength is out of limits"));
        const int loaded = map->init_0(nullptr);
        WordCompletionMap::index_part_bytes = saved;
        QCOMPARE(loaded, -1);
        QVERIFY(!map->se_loaded());
        QCOMPARE(int(map->table(false).node_count()), 0);
        QVERIFY(!map->completion_words_from_se("k1"));
    }

    void valueParsing_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("cat 5\tcar 3") << "cat:5,car:3";
        // Skipped tokens are a zero count, a negative count, no count, a non-numeric count, a
        // count too large for int and an empty word. Only can and car remain.
        QTest::newRow("bad tokens skipped")
            << QByteArray("cat 0\tcar -4\tcab\tcan 7\tcap x\tcaw 99999999999\t 4\tcar 3") << "can:7,car:3";
        QTest::newRow("equal priorities in order") << QByteArray("cab 5\tcat 5\tcar 5") << "cab:5,cat:5,car:5";
        // 2147483647 is the int maximum and is kept.
        QTest::newRow("largest count") << QByteArray("cat 2147483647") << "cat:2147483647";
        QList<QByteArray> tokens;
        QStringList expected;
        // 25 tokens with falling counts. w24 at 76 is the 25th and is dropped by the cap of 24.
        for (int i = 0; i < 25; ++i) {
            tokens << QByteArray("w") + QByteArray::number(i) + ' ' + QByteArray::number(100 - i);
            if (i < 24)
                expected << QStringLiteral("w%1:%2").arg(i).arg(100 - i);
        }
        QTest::newRow("25 tokens kept to 24") << tokens.join('\t') << expected.join(',');
        // A value that runs past 1024 bytes before its LF yields nothing at all, not even cat.
        QTest::newRow("LF past 1024 bytes") << QByteArray("cat 5\t") + QByteArray(1030, 'x') + " 4" << "-";
        // The value plus its LF is 6 + 1015 + 2 + 1 = 1024 bytes, which still parses whole.
        QTest::newRow("LF at 1024 bytes") << QByteArray("cat 5\t") + QByteArray(1023 - 8, 'x') + " 4"
                                           << QStringLiteral("cat:5,%1:4").arg(QString(1023 - 8, 'x'));
    }

    void valueParsing()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QTemporaryDir sources;
        QByteArray content("ca");
        // Each line is the key, a NUL, the value and an LF.
        content.append('\0').append(value).append('\n');
        QVERIFY(write_file(sources.path() + "/se-prediction-map.txt.sorted", content));
        auto map = make_map(sources.path());
        QCOMPARE(map->init_0(nullptr), 0);
        QCOMPARE(describe(map->completion_words_from_se("ca")), expected);
    }

    void emptyStarterAndAbsentTable()
    {
        auto map = make_map(sources_.path());
        QCOMPARE(map->init_0(nullptr), 0);
        // An empty starter or an unknown key gives null, and so does any lookup after unload.
        QVERIFY(!map->completion_words_from_se(QString()));
        QVERIFY(!map->completion_words_from_se("zz"));
        map->unload();
        QVERIFY(!map->completion_words_from_se("ca"));
    }

    void learnedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArrayList>("keys");
        QTest::addColumn<uint>("priority");
        // -2 means a word too short, no count or an empty line. -3 means a count of zero or below.
        // Rejected lines add no keys.
        QTest::newRow("one letter") << "a 5" << -2 << QByteArrayList() << 0u;
        QTest::newRow("zero count") << "cat 0" << -3 << QByteArrayList() << 0u;
        QTest::newRow("negative count") << "cat -2" << -3 << QByteArrayList() << 0u;
        QTest::newRow("no count") << "cat" << -2 << QByteArrayList() << 0u;
        QTest::newRow("empty") << "" << -2 << QByteArrayList() << 0u;
        // Keys are the prefixes the word adds, from one letter up to one short of the whole word.
        // For a phrase they are the context with its trailing blank plus the last word's prefixes.
        QTest::newRow("word") << "cat 5" << 0 << QByteArrayList{"c", "ca"} << 5u;
        QTest::newRow("phrase") << "the cat 5" << 0 << QByteArrayList{"the ", "the c", "the ca"} << 5u;
        QTest::newRow("two context words") << "look after it 1000" << 0 << QByteArrayList{"look after ", "look after i"}
                                           << 1000u;
        // "each" is common, so its count 5 becomes 35, seven times as much.
        QTest::newRow("common word x7") << "each 5" << 0 << QByteArrayList{"e", "ea", "eac"} << 35u;
        QTest::newRow("common with apostrophe") << "I'd 3000" << 0 << QByteArrayList{"I", "I'"} << 21000u;
        // Prefixes are cut by byte, so the last key ends inside the two-byte sequence.
        QTest::newRow("utf-8 kept") << QString::fromUtf8("caf\xc3\xa9 3000") << 0
                                    << QByteArrayList{"c", "ca", "caf", "caf\xc3"} << 3000u;
    }

    void learnedLines()
    {
        QFETCH(QString, line);
        QFETCH(int, result);
        QFETCH(QByteArrayList, keys);
        QFETCH(uint, priority);
        WordCompletionMap map(&common_);
        QHash<QByteArray, StrPriorityQueue *> learned;
        QCOMPARE(map.load_line_to_map(line, learned), result);
        QCOMPARE(learned.size(), keys.size());
        // The word is the token before the count, at index spaces - 1. "the cat 5" has 2 blanks,
        // giving index 1, "cat".
        const QByteArray word = line.toUtf8().split(' ').value(line.count(' ') - 1);
        for (const QByteArray &key : keys) {
            const StrPriorityQueue *queue = learned.value(key);
            QVERIFY2(queue, key.constData());
            QCOMPARE(queue->size(), 1);
            QCOMPARE(queue->items.first()->word_bytes(), word);
            QCOMPARE(queue->items.first()->priority, priority);
        }
        // The learned queues belong to the test and are freed here.
        qDeleteAll(learned);
    }

    void learnedWordsMergeWithShipped()
    {
        auto map = make_map(sources_.path());
        QCOMPARE(map->initSet_1(nullptr), 0);
        QCOMPARE(map->init_0(nullptr), 0);
        QCOMPARE(map->load_new_line_to_prediction("cab 3000"), 0);
        QCOMPARE(map->load_new_line_to_prediction("car 4000"), 0);
        QCOMPARE(map->load_new_line_to_prediction("the cap 1000"), 0);

        // New words go by priority; a listed word takes the learned priority
        // and keeps its place.
        QCOMPARE(describe(map->completion_words_from_gen("ca")), QStringLiteral("cab:3000,cat:100,car:4000"));
        // car was already listed and takes 4000 while keeping its place. cab is inserted by
        // priority above cat at 85.
        QCOMPARE(describe(map->completion_words_from_se("ca")), QStringLiteral("car:4000,cab:3000,cat:85"));
        QCOMPARE(describe(map->completion_words_from_gen("the ca")), QStringLiteral("cap:1000,cat:30,car:20"));
        // A key only learned words make.
        QCOMPARE(describe(map->completion_words_from_gen("cab")), QStringLiteral("-"));
        QCOMPARE(describe(map->completion_words_from_gen("c")), QStringLiteral("car:4000,cab:3000"));
        QCOMPARE(describe(map->completion_words_from_gen("the c")), QStringLiteral("cap:1000"));
    }

    void learnedItemsSurviveUnloadWithoutDuplicates()
    {
        auto map = make_map(sources_.path());
        QCOMPARE(map->initSet_1(nullptr), 0);
        QCOMPARE(map->load_new_line_to_prediction("cab 3000"), 0);
        map->unload();
        // Added while prediction is off: kept for the next load.
        QCOMPARE(map->load_new_line_to_prediction("cow 3000"), 0);
        QCOMPARE(map->initSet_1(nullptr), 0);
        // The learning code sends its lines again after a reload.
        QCOMPARE(map->load_new_line_to_prediction("cab 3000"), 0);
        QCOMPARE(map->load_new_line_to_prediction("cab 5000"), 0);
        QCOMPARE(map->load_new_line_to_prediction("cab 1000"), 0);
        // Repeated lines keep one item per word with the highest priority sent, 5000 out of 3000,
        // 5000 and 1000. cow, learned while unloaded, is still there.
        QCOMPARE(describe(map->learned_items().value("c")), QStringLiteral("cab:5000,cow:3000"));
        // cab appears once, not once per line sent.
        QCOMPARE(describe(map->completion_words_from_gen("ca")), QStringLiteral("cab:5000,cat:100,car:50"));
    }

    void keptResultsReleased()
    {
        auto map = make_map(sources_.path());
        QCOMPARE(map->init_0(nullptr), 0);
        QCOMPARE(map->load_new_line_to_prediction("cab 3000"), 0);
        StringItemList *list = map->completion_words_from_se("ca");
        QVERIFY(list);
        map->keep_result(list);
        // A null list is accepted and adds nothing to release.
        map->keep_result(nullptr);
        // The learned item is shared by the learned queues and the result.
        StringItem *learned = map->learned_items().value("ca")->items.first();
        // The learned queues "c" and "ca" plus the kept list hold 3 references. Releasing the
        // results leaves 2.
        QCOMPARE(learned->ref_count, qint16(3));
        map->release_results();
        QCOMPARE(learned->ref_count, qint16(2));
    }
};

QTEST_GUILESS_MAIN(TestPredictionMap)
#include "test_prediction_map.moc"
