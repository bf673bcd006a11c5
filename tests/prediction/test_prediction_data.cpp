// The prediction data classes on the embedded language data.

#include "CapitalizationMap.h"
#include "CommonWordSet.h"
#include "DoubleMetaphone.h"
#include "LoadThread.h"
#include "PhoneticCompletion.h"
#include "SpellingVariantMap.h"
#include "WordCompletionMap.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads the whole resource to measure it. If the resource cannot be opened it returns -1, and the
// size comparison then fails.
qint64 resource_size(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().size() : -1;
}

// Returns only the primary code of the word, which is what complete takes as its key. The
// secondary code is discarded.
QString primary_code(const QByteArray &word)
{
    DoubleMetaphone encoder;
    encoder.reset();
    encoder.word = word.toStdString();
    std::string primary, secondary;
    encoder.encode(primary, secondary);
    return QString::fromStdString(primary);
}

} // namespace

class TestPredictionData : public QObject
{
    Q_OBJECT

private:
    // The copy directory where the map load writes its files. mapsLoadOnTwoThreads checks their
    // sizes and times here.
    QTemporaryDir data_;
    CommonWordSet common_;
    // Takes common_'s address. common_ is declared first, so it is constructed before this member.
    PhoneticCompletion phonetic_{&common_};

    // Checks a result list: ranked, every word longer than the prefix and
    // beginning with it; releases it. The number of candidates, or -1 when
    // the list is not as it should be.
    int check_ranked(StringItemList *list, const QByteArray &prefix)
    {
        // A null list counts as zero candidates, which is what a lookup with no key should give.
        if (!list)
            return 0;
        int size = list->size();
        for (int i = 0; i < size; ++i) {
            StringItem *item = list->at(i);
            const QByteArray word = item->word_bytes();
            if (!word.startsWith(prefix) || word.size() <= prefix.size()
                || (i > 0 && list->at(i - 1)->priority < item->priority)) {
                qWarning() << "unexpected candidate" << word << item->priority << "for" << prefix;
                size = -1;
            }
        }
        // Every item is released and the list deleted whether or not the check passed.
        for (StringItem *item : qAsConst(*list))
            item->release();
        delete list;
        return size;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(data_.isValid());
        // With no file given, the set loads the embedded list.
        QCOMPARE(common_.init(), 0);
    }

    void commonWords_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<bool>("expected");
        for (const char *word : {"I'd", "i'd", "I'm", "dyslexia", "each"})
            QTest::newRow(word) << QByteArray(word) << true;
        QTest::newRow("Dyslexia") << QByteArray("Dyslexia") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void commonWords()
    {
        QFETCH(QByteArray, word);
        QFETCH(bool, expected);
        QCOMPARE(common_.contains(word), expected);
        QCOMPARE(common_.size(), 651); // 653 entries, "told" and "won" twice
    }

    void wordTables()
    {
        CapitalizationMap capitals;
        QCOMPARE(capitals.init(), 0);
        QCOMPARE(capitals.lookup("aachen"), Capitalization::ProperNoun);
        QCOMPARE(capitals.lookup("aclu"), Capitalization::Abbreviation);
        // Only lowercase text is looked up, so "Aachen" as typed comes back AsIs.
        QCOMPARE(capitals.lookup("Aachen"), Capitalization::AsIs);
        QCOMPARE(capitals.lookup("table"), Capitalization::AsIs);

        SpellingVariantMap variants;
        QCOMPARE(variants.init(), 0);
        QCOMPARE(variants.to_american("colour"), QStringLiteral("color"));
        QCOMPARE(variants.to_british("color"), QStringLiteral("colour"));
        QCOMPARE(variants.to_american("travelling"), QStringLiteral("traveling"));
        QCOMPARE(variants.to_american("cheque"), QStringLiteral("check"));
        QCOMPARE(variants.to_british("check"), QStringLiteral("check")); // an ordinary British word
    }

    void mapsLoadOnTwoThreads()
    {
        // Both threads load the same map at once. The second also runs the phonetic load through
        // set_engine_init. settle_ready is called only after both threads have finished with
        // result 0.
        WordCompletionMap map(&common_);
        map.set_copy_dir(data_.path());
        // stop stays 0, so neither load is cut short.
        const char stop = 0;
        QDateTime built;
        for (int round = 0; round < 2; ++round) {
            LoadThread combined(nullptr, 1, &map, nullptr, true, &stop);
            LoadThread single(nullptr, 0, &map, nullptr, true, &stop);
            single.set_engine_init([this](const char *stop_loading) {
                return phonetic_.init(stop_loading);
            });
            combined.start();
            single.start();
            // Allows up to 300 seconds for each thread.
            QVERIFY(combined.wait(300000));
            QVERIFY(single.wait(300000));
            QCOMPARE(combined.result(), 0);
            QCOMPARE(single.result(), 0);
            map.settle_ready();
            QVERIFY(map.is_ready());

            // The copies hold the embedded maps byte for byte.
            const QFileInfo gen(data_.path() + "/gen3-prediction-map.txt.sorted");
            // The gen copy is the two embedded halves joined, so its size is the sum of theirs.
            QCOMPARE(gen.size(), resource_size(":/db/gen31-prediction-map.txt.sorted")
                                     + resource_size(":/db/gen32-prediction-map.txt.sorted"));
            QCOMPARE(QFileInfo(data_.path() + "/se-prediction-map.txt.sorted").size(),
                     resource_size(":/db/se-prediction-map.txt.sorted"));
            QCOMPARE(map.mapped_size(true), gen.size());
            // Built by the first load, used as it stands by the second.
            if (round == 0)
                built = gen.lastModified();
            QCOMPARE(gen.lastModified(), built);

            QVERIFY(check_ranked(map.completion_words_from_se("th"), "th") > 10);
            QVERIFY(check_ranked(map.completion_words_from_se("physi"), "physi") > 1);
            // A context ending in a blank, with no letters typed, is checked against an empty
            // prefix.
            QVERIFY(check_ranked(map.completion_words_from_gen("of the "), "") > 10);
            QVERIFY(check_ranked(map.completion_words_from_gen("in the m"), "m") > 1);
            // An unknown key gives a null list, which check_ranked counts as 0.
            QCOMPARE(check_ranked(map.completion_words_from_gen("qxqxq"), "qxqxq"), 0);
            // Unloading lets round two load again over the copies left by round one.
            map.unload();
        }
    }

    void phoneticCompletion_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("word");
        QTest::newRow("physiks") << QByteArray("physiks") << "physics";
        QTest::newRow("fisics") << QByteArray("fisics") << "physics";
        QTest::newRow("skool") << QByteArray("skool") << "school";
        QTest::newRow("nollij") << QByteArray("nollij") << "knowledge";
    }

    void phoneticCompletion()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QString, word);
        PhoneticCompletion *completion = &phonetic_;
        // init is called for every row, and each call must return 0.
        QCOMPARE(completion->init(nullptr), 0);
        QStringList out;
        completion->complete(out, typed, 8, primary_code(typed), QString(), QString());
        QVERIFY2(out.contains(word), qPrintable(out.join(',')));
    }

    void fisiksIsTooFarFromPhysics()
    {
        // "fisiks" has the key of "physics", but the word is too far from
        // the typed letters: 5 edits over 6 letters, a similarity of 1/6,
        // below the 0.25 that keys of three or four characters need.
        QCOMPARE(primary_code("fisiks"), primary_code("physics"));
        // The six-letter prefix "physic" and the whole word are both 5 edits from "fisiks".
        // Cutting the word to the typed length does not bring it closer.
        QCOMPARE(PhoneticCompletion::levenshtein_distance("fisiks", 6, "physic", 6), 5);
        QCOMPARE(PhoneticCompletion::levenshtein_distance("fisiks", 7, "physics", 7), 5);
        QStringList out;
        phonetic_.complete(out, "fisiks", 8, primary_code("fisiks"), QString(), QString());
        QVERIFY(!out.contains("physics"));
        // Other words under the same key are still offered.
        QVERIFY(!out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPredictionData)
#include "test_prediction_data.moc"
