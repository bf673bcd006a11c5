/*
 * Checks the word sources around prediction: the English dictionary singleton and its regional
 * lists, the personal dictionary feeding the completion map, the combined known-word check used by
 * grammar tokens, and delay_processing_events. The singletons live across slots, so order matters.
 * The first slot must run before any init() call, and QtTest runs the slots in declaration order.
 * Slots that add a personal word remove it at the end so later slots start from the same
 * dictionary.
 */
#include "EnglishDictionary.h"
#include "GrammarRules.h"
#include "KnownWords.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "WordCompletionMap.h"

#include <QElapsedTimer>
#include <QtTest>

class TestWordSets : public QObject {
    Q_OBJECT
private slots:
    void english_unloaded_knows_nothing();
    void english_lookup_data();
    void english_lookup();
    void personal_feeds_prediction();
    void known_word_check_for_grammar();
    void delay_runs_events();
};

void TestWordSets::english_unloaded_knows_nothing()
{
    // Before init() no word is known, not even a common one. This holds only because this slot
    // runs first.
    QVERIFY(!EnglishDictionary::instance()->contains(QStringLiteral("apple"), QString()));
}

void TestWordSets::english_lookup_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("known");
    // The variant column is passed unchanged, and an empty string means no regional variant.
    QTest::newRow("common word, no variant") << "apple" << "" << true;
    QTest::newRow("case ignored") << "Apple" << "US" << true;
    QTest::newRow("DON'T") << "DON'T" << "" << true;
    QTest::newRow("don't") << "don't" << "UK" << true;
    // "aids" is expected to be found in lower case, so case is ignored even for entries listed in
    // capitals.
    QTest::newRow("list in capitals") << "aids" << "" << true;
    QTest::newRow("colour UK") << "colour" << "UK" << true;
    QTest::newRow("colour CA") << "colour" << "CA" << true;
    // Regional spellings are known only under their own codes: "colour" for UK and CA, and "color"
    // for US.
    QTest::newRow("colour US") << "colour" << "US" << false;
    QTest::newRow("color US") << "color" << "US" << true;
    QTest::newRow("color UK") << "color" << "UK" << false;
    // Variant codes are case-sensitive, and "uk" matches nothing.
    QTest::newRow("variant code in lower case") << "colour" << "uk" << false;
    QTest::newRow("no variant") << "colour" << "" << false;
    QTest::newRow("Australian") << "arvo" << "AU" << true;
    QTest::newRow("South African") << "braai" << "ZA" << true;
    QTest::newRow("New Zealand word in Australia") << "jandal" << "AU" << false;
    // Blanks are not trimmed, so "apple " is not found. An empty word is not found either.
    QTest::newRow("trailing blank") << "apple " << "" << false;
    QTest::newRow("empty") << "" << "US" << false;
}

void TestWordSets::english_lookup()
{
    QFETCH(QString, word);
    QFETCH(QString, variant);
    QFETCH(bool, known);
    EnglishDictionary *d = EnglishDictionary::instance();
    // init() runs for every row, and a second call must also return 0, so repeated initialisation
    // is accepted.
    QCOMPARE(d->init(), 0);
    QCOMPARE(d->init(), 0);
    QCOMPARE(d->contains(word, variant), known);
}

void TestWordSets::personal_feeds_prediction()
{
    PersonalDictionary *p = PersonalDictionary::instance();
    p->add_word(QStringLiteral("zorbly"));
    WordCompletionMap *map = WordCompletionMap::instance();
    p->push_to_prediction(map);
    // The completion list is held with keep_result while it is read, and release_results is called
    // before the word is removed again.
    StringItemList *found = map->completion_words_from_gen(QStringLiteral("zor"));
    QVERIFY(found);
    map->keep_result(found);
    QStringList words;
    for (const StringItem *item : qAsConst(*found)) {
        // word_bytes holds UTF-8, so it is decoded with fromUtf8.
        words.append(QString::fromUtf8(item->word_bytes()));
        // Words pushed from the personal dictionary are expected to carry priority 5000.
        QCOMPARE(item->priority, 5000u);
    }
    QCOMPARE(words, QStringList{"zorbly"});
    map->release_results();
    p->remove_word(QStringLiteral("zorbly"));
}

void TestWordSets::known_word_check_for_grammar()
{
    QCOMPARE(EnglishDictionary::instance()->init(), 0);
    PersonalDictionary::instance()->add_word(QStringLiteral("quillory"));
    // The check combines the English dictionary, the preferences and the personal dictionary.
    // "Apple" is known through the dictionary, "quillory" through the personal words, and "zzqx"
    // through neither.
    const KnownWordCheck known = known_word_check(EnglishDictionary::instance(), OPreferences::instance(),
                                                  PersonalDictionary::instance());
    const GrammarTokens t = build_grammar_tokens(QStringLiteral("Apple quillory zzqx"), known);
    QCOMPARE(t.size(), 3);
    QVERIFY(t[0].known);
    QVERIFY(t[1].known);
    QVERIFY(!t[2].known);
    PersonalDictionary::instance()->remove_word(QStringLiteral("quillory"));
}

void TestWordSets::delay_runs_events()
{
    bool fired = false;
    // A zero-delay single shot fires only when events are processed, so fired shows the delay runs
    // the event loop rather than just sleeping.
    QTimer::singleShot(0, [&fired] { fired = true; });
    QElapsedTimer timer;
    timer.start();
    delay_processing_events(10);
    // The delay must last at least the 10 milliseconds asked for.
    QVERIFY(timer.elapsed() >= 10);
    QVERIFY(fired);
}

QTEST_GUILESS_MAIN(TestWordSets)
#include "test_word_sets.moc"
