/*
 * Checks WpAlgo's predictions against FakeTables, whose maps the tests fill and whose recorded
 * lookups, tag calls and counters they read back. make_engine keeps a raw pointer to the tables
 * before handing ownership to the engine, so a test can fill and inspect them after construction.
 * Recorded lookups read "se:key" for the single-word map and "gen:key" for the general map.
 * Expected outputs show ordering by priority, tag counts and grammar, casing, regional respelling,
 * phonetic widening and padding.
 */
#include "FakeTables.h"
#include "GrammarRules.h"
#include "WpAlgo.h"

#include <QtTest>

namespace {

// tables is not owning; it points into the FakeTables that algo owns, so it stays valid only while
// algo lives.
struct Engine {
    FakeTables *tables;
    std::unique_ptr<WpAlgo> algo;
};

Engine make_engine(bool phonetic = false)
{
    auto t = std::make_unique<FakeTables>();
    t->phonetic = phonetic;
    // The raw pointer must be taken before the move, because t is empty afterwards.
    FakeTables *raw = t.get();
    return {raw, std::make_unique<WpAlgo>(std::move(t))};
}

// w1 is the word right before the prefix and w2 the one before it, so "in" and "look" give the key
// "look in th". context is the whole text typed so far.
QStringList predict(WpAlgo &algo, const QString &prefix, const QString &w1 = QString(),
                    const QString &w2 = QString(), const QString &w3 = QString(),
                    bool capitalise = false, const QString &context = QString())
{
    QStringList out;
    // The bool result is dropped here; missing_tables checks it directly.
    algo.predict(out, capitalise, prefix, w1, w2, w3, context);
    return out;
}

// Each padding entry is a single blank, matching what the engine puts in empty slots.
QStringList blanks(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l.append(QStringLiteral(" "));
    return l;
}

} // namespace

class TestWpAlgo : public QObject {
    Q_OBJECT
private slots:
    void keys_and_maps_data();
    void keys_and_maps();
    void stops_at_n_and_pads();
    void case_modes_data();
    void case_modes();
    void respelling_data();
    void respelling();
    void variant_switches();
    void duplicates();
    void fallbacks_in_order();
    void missing_tables();
    void init_and_settings();
    void phonetic_widening();
    void tag_sort();
    void grammar_favours_plural_after_two();
    void long_context_skips_grammar();
    void context_tagged_once_per_call();
};

void TestWpAlgo::keys_and_maps_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("w1");
    QTest::addColumn<QString>("w2");
    QTest::addColumn<QStringList>("lookups");
    // With no context words only the single-word map is queried, and the prefix is lower-cased
    // first.
    QTest::newRow("prefix alone: single-word map") << "th" << "" << "" << QStringList{"se:th"};
    QTest::newRow("capital prefix is lower-cased") << "Th" << "" << "" << QStringList{"se:th"};
    // Context keys go from longest to shortest, ending with the bare prefix, and context words are
    // lower-cased as well.
    QTest::newRow("one context word")
        << "th" << "In" << "" << QStringList{"gen:in th", "gen:th"};
    QTest::newRow("two context words")
        << "th" << "in" << "look" << QStringList{"gen:look in th", "gen:in th", "gen:th"};
    // With an empty prefix each key ends in the blank that separated the last word.
    QTest::newRow("empty prefix: keys end in a blank")
        << "" << "of" << "one" << QStringList{"gen:one of ", "gen:of "};
    QTest::newRow("nothing to look up") << "" << "" << "" << QStringList{};
}

void TestWpAlgo::keys_and_maps()
{
    QFETCH(QString, prefix);
    QFETCH(QString, w1);
    QFETCH(QString, w2);
    QFETCH(QStringList, lookups);
    Engine e = make_engine();
    // With empty tables the result is eight blanks. A list that fills all n slots comes back with
    // exactly n entries, while a short one is padded to eight, as later rows show.
    QCOMPARE(predict(*e.algo, prefix, w1, w2), blanks(8));
    QCOMPARE(e.tables->lookups, lookups);
}

void TestWpAlgo::stops_at_n_and_pads()
{
    Engine e = make_engine();
    e.tables->gen[QStringLiteral("in th")] =
        FakeTables::list({{"the", 50}, {"this", 40}, {"that", 30}, {"those", 20}, {"them", 10}});
    QCOMPARE(e.algo->set_candidates_number(3), 0);
    QCOMPARE(predict(*e.algo, "th", "in"), (QStringList{"the", "this", "that"}));
    // The first key filled the list: no further lookup.
    QCOMPARE(e.tables->lookups, QStringList{"gen:in th"});

    Engine f = make_engine();
    f.tables->se[QStringLiteral("ca")] = FakeTables::list({{"cat", 5}, {"car", 4}});
    QCOMPARE(f.algo->set_candidates_number(5), 0);
    // Two hits with five slots come back padded with six blanks, eight entries in all.
    QCOMPARE(predict(*f.algo, "ca"), QStringList({"cat", "car"}) + blanks(6));
}

void TestWpAlgo::case_modes_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("capitalise");
    QTest::addColumn<QStringList>("expected");
    // Lower-case input keeps plain words as they are. A ProperNoun entry gets its first capital,
    // and an Abbreviation is written in capitals in every mode.
    QTest::newRow("lower case") << "lo" << false << QStringList{"London", "BBC", "lot"};
    QTest::newRow("first capital") << "Lo" << false << QStringList{"London", "BBC", "Lot"};
    QTest::newRow("capitalise flag") << "lo" << true << QStringList{"London", "BBC", "Lot"};
    // Two capitals in the prefix write the whole word in capitals.
    QTest::newRow("two capitals") << "LO" << false << QStringList{"LONDON", "BBC", "LOT"};
    // A single capital letter counts as a first capital, not as all capitals.
    QTest::newRow("one capital letter only") << "L" << false << QStringList{"London", "BBC", "Lot"};
}

void TestWpAlgo::case_modes()
{
    QFETCH(QString, prefix);
    QFETCH(bool, capitalise);
    QFETCH(QStringList, expected);
    Engine e = make_engine();
    // The map key is the lower-cased prefix, matching the lookup rule above.
    e.tables->se[prefix.toLower()] = FakeTables::list({{"london", 9}, {"bbc", 8}, {"lot", 7}});
    e.tables->capitals = {{"london", Capitalization::ProperNoun},
                          {"bbc", Capitalization::Abbreviation},
                          {"Bbc", Capitalization::Abbreviation},
                          {"BBC", Capitalization::Abbreviation}};
    e.algo->set_candidates_number(3);
    QCOMPARE(predict(*e.algo, prefix, QString(), QString(), QString(), capitalise), expected);
}

void TestWpAlgo::respelling_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("w1");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("first_lookup");
    // UK keeps the map's spelling, and a US-spelled context word is looked up as typed, so
    // "favorite col" finds nothing.
    QTest::newRow("British: as in the map")
        << "UK" << "the" << QStringList{"colour", "colours"} << "gen:the col";
    QTest::newRow("British: a US context word is not respelled")
        << "UK" << "Favorite" << QStringList{" ", " "} << "gen:favorite col";
    // US output goes through the American map, and the context word is turned into British
    // spelling before the lookup.
    QTest::newRow("US: American spelling")
        << "US" << "the" << QStringList{"color", "colors"} << "gen:the col";
    QTest::newRow("US: context word looked up in British spelling")
        << "US" << "Favorite" << QStringList{"color", " "} << "gen:favourite col";
    // Canadian output keeps words listed in kept_british and respells the rest, so "colour" stays
    // while "colours" becomes "colors".
    QTest::newRow("Canadian: kept British words stay")
        << "CA" << "the" << QStringList{"colour", "colors"} << "gen:the col";
    QTest::newRow("Canadian: context word looked up in British spelling")
        << "CA" << "Favorite" << QStringList{"colour", " "} << "gen:favourite col";
}

void TestWpAlgo::respelling()
{
    QFETCH(QString, variant);
    QFETCH(QString, w1);
    QFETCH(QStringList, expected);
    QFETCH(QString, first_lookup);
    Engine e = make_engine();
    e.tables->gen[QStringLiteral("the col")] = FakeTables::list({{"colour", 9}, {"colours", 8}});
    e.tables->gen[QStringLiteral("favourite col")] = FakeTables::list({{"colour", 9}});
    e.tables->american = {{"colour", "color"}, {"colours", "colors"}, {"favourite", "favorite"}};
    e.tables->british = {{"color", "colour"}, {"favorite", "favourite"}};
    e.tables->kept_british = {"colour"};
    e.algo->set_candidates_number(2);
    // Both flags are set in every row, so at most one of them is on.
    e.algo->set_us_english(variant == QLatin1String("US"));
    e.algo->set_ca_english(variant == QLatin1String("CA"));
    // Only the first two slots are compared, since the padding after them is checked elsewhere.
    QCOMPARE(predict(*e.algo, "col", w1).mid(0, 2), expected);
    QCOMPARE(e.tables->lookups.first(), first_lookup);
}

void TestWpAlgo::variant_switches()
{
    Engine e = make_engine();
    e.algo->set_us_english(true);
    // Each switch into a variant refills once. The count reaches 2 only after the CA switch, so
    // turning US off adds no fill.
    QCOMPARE(e.tables->variant_fills, 1);
    // The tag overrides follow the variant at once.
    QCOMPARE(e.tables->tag_dialect, QStringLiteral("US"));
    e.algo->set_us_english(false);
    // Leaving US clears the tag dialect.
    QCOMPARE(e.tables->tag_dialect, QString());
    e.algo->set_ca_english(true);
    QCOMPARE(e.tables->variant_fills, 2);
}

void TestWpAlgo::duplicates()
{
    Engine e = make_engine();
    e.tables->gen[QStringLiteral("in th")] = FakeTables::list({{"the", 50}, {"the", 45}, {"this", 40}});
    e.tables->gen[QStringLiteral("th")] = FakeTables::list({{"this", 90}, {"that", 80}});
    e.algo->set_candidates_number(4);
    // "the" appears once although the first key lists it twice, and "this" from the second key is
    // not repeated. "that" fills the third slot and blanks pad the rest to eight.
    QCOMPARE(predict(*e.algo, "th", "in"), QStringList({"the", "this", "that", " ", " ", " ", " ", " "}));
}

void TestWpAlgo::fallbacks_in_order()
{
    Engine e = make_engine(true);
    e.tables->gen[QStringLiteral("the fo")] = FakeTables::list({{"food", 50}});
    e.tables->gen[QStringLiteral("the pho")] = FakeTables::list({{"photo", 40}, {"phone", 30}, {"photos", 20}});
    e.tables->alternatives[QStringLiteral("fo")] = QStringList{"pho"};
    e.tables->phonetic_words[QByteArray("fo")] = QStringList{"foe", "food", "fog"};
    // The two-word key is widened by two words of its alternative; the
    // context step finds the third; Double Metaphone adds the rest.
    const QStringList out = predict(*e.algo, "fo", "the");
    // "food" is listed once even though the phonetic words include it again.
    QCOMPARE(out, QStringList({"food", "photo", "phone", "photos", "foe", "fog", " ", " "}));
}

void TestWpAlgo::missing_tables()
{
    // Default tables built from empty sources fail to initialise.
    WpAlgo algo(make_default_wp_tables(WpTableSources()));
    QCOMPARE(algo.init(nullptr), -1);
    QVERIFY(!algo.is_ready());
    QStringList out;
    // Even unready, predict returns true and hands back eight blanks.
    QVERIFY(algo.predict(out, true, "Th", "in", "look", "we", "we look in"));
    QCOMPARE(out, blanks(8));

    // No tagger: the lists keep the map's order.
    Engine e = make_engine(true);
    e.tables->tagger = false;
    e.tables->gen[QStringLiteral("look in th")] = FakeTables::list({{"the", 50}, {"this", 40}});
    // With the tagger off, "the" and "this" keep their priority order.
    QCOMPARE(predict(*e.algo, "th", "in", "look", "we").mid(0, 2), QStringList({"the", "this"}));
}

void TestWpAlgo::init_and_settings()
{
    Engine e = make_engine();
    char stop = 1;
    // A non-zero stop byte makes init return 0 without finishing, so the engine is not ready until
    // init(nullptr) runs.
    QCOMPARE(e.algo->init(&stop), 0);
    QVERIFY(!e.algo->is_ready());
    QCOMPARE(e.algo->init(nullptr), 0);
    QVERIFY(e.algo->is_ready());
    e.tables->init_result = -1;
    // Once ready, init returns 0 without asking the tables again, so the failing init_result is
    // never seen.
    QCOMPARE(e.algo->init(nullptr), 0); // once only

    Engine f = make_engine();
    f.tables->init_result = -1;
    // A fresh engine whose tables fail to initialise reports -1 and stays unready.
    QCOMPARE(f.algo->init(nullptr), -1);
    QVERIFY(!f.algo->is_ready());

    QCOMPARE(e.algo->set_candidates_number(5), 0);
    // 0 and 9 are rejected with -1 and leave the earlier value of 5.
    QCOMPARE(e.algo->set_candidates_number(0), -1);
    QCOMPARE(e.algo->set_candidates_number(9), -1);
    QCOMPARE(e.algo->candidates_number(), 5);

    auto t = std::make_unique<FakeTables>();
    t->candidates = 5;
    // A new engine takes its starting count from the tables' candidates field.
    QCOMPARE(WpAlgo(std::move(t)).candidates_number(), 5);
}

void TestWpAlgo::phonetic_widening()
{
    // No tag sort, no grammar: phonetic weight x priority decides.
    Engine e = make_engine(true);
    e.tables->se[QStringLiteral("kora")] = FakeTables::list({{"koran", 70}});
    e.tables->alternatives[QStringLiteral("k")] = QStringList{"c"};
    e.tables->gen[QStringLiteral("cora")] = FakeTables::list({{"coral", 100}, {"corals", 20}});
    e.algo->set_candidates_number(3);
    // "coral" comes from the alternative key "cora", made by swapping k for c, and ranks ahead of
    // the direct "koran".
    QCOMPARE(predict(*e.algo, "kora"), QStringList({"coral", "koran", "corals"}));

    // An absent key is replaced by its alternatives; short words weigh 0.3.
    Engine f = make_engine(true);
    f.tables->alternatives[QStringLiteral("q")] = QStringList{"k", "c"};
    f.tables->gen[QStringLiteral("k")] = FakeTables::list({{"ka", 100}, {"kind", 50}});
    f.tables->gen[QStringLiteral("c")] = FakeTables::list({{"can", 60}});
    f.algo->set_candidates_number(3);
    QCOMPARE(predict(*f.algo, "q"), QStringList({"can", "ka", "kind"}));
    // The missing single-word key "q" is followed by general-map lookups of its alternatives, in
    // their listed order.
    QCOMPARE(f.tables->lookups.mid(0, 3), QStringList({"se:q", "gen:k", "gen:c"}));
}

void TestWpAlgo::tag_sort()
{
    Engine e = make_engine();
    e.tables->gen[QStringLiteral("look at th")] =
        FakeTables::list({{"them", 100}, {"the", 90}});
    e.tables->tags = {{"we", "PPSS"}, {"look", "VB"}, {"at", "IN"}, {"them", "PPO"}, {"the", "AT"}};
    // The AT sequence count of 1000 outweighs the PPO count of 10, so "the" moves ahead of the
    // higher-priority "them".
    e.tables->tag_counts = {{"PPSS VB IN AT", 1000}, {"PPSS VB IN PPO", 10}};
    e.algo->set_candidates_number(2);
    QCOMPARE(predict(*e.algo, "th", "at", "look", "we"), QStringList({"the", "them"}));
    // Without counts the priorities decide (0.1 for both sequences).
    e.tables->tag_counts.clear();
    QCOMPARE(predict(*e.algo, "th", "at", "look", "we"), QStringList({"them", "the"}));
}

void TestWpAlgo::grammar_favours_plural_after_two()
{
    Engine e = make_engine();
    // Every word is known, so the context words count for the grammar rules.
    e.algo->set_known_word_check([](const QString &) { return true; });
    e.tables->gen[QStringLiteral("saw two d")] = FakeTables::list({{"dog", 100}, {"dogs", 60}});
    e.tables->tags = {{"i", "PPSS"}, {"saw", "VBD"}, {"two", "CD"}, {"dog", "NN"}, {"dogs", "NNS"}};
    e.tables->tag_counts = {{"PPSS VBD CD NN", 500}, {"PPSS VBD CD NNS", 400}};
    e.algo->set_candidates_number(2);
    // After "two", the plural "dogs" moves ahead of "dog" although its priority and tag count are
    // both lower.
    QCOMPARE(predict(*e.algo, "d", "two", "saw", "I", false, "I saw two"),
             QStringList({"dogs", "dog"}));
}

void TestWpAlgo::long_context_skips_grammar()
{
    Engine e = make_engine();
    e.algo->set_known_word_check([](const QString &) { return true; });
    e.tables->gen[QStringLiteral("saw two d")] = FakeTables::list({{"dog", 100}, {"dogs", 60}});
    e.tables->tags = {{"saw", "VBD"}, {"two", "CD"}, {"dog", "NN"}, {"dogs", "NNS"}};
    e.algo->set_candidates_number(2);
    // Seven context words: the candidate's tag cannot be read, so the
    // candidates are tagged only for the tag counts (one call each).
    QCOMPARE(predict(*e.algo, "d", "two", "saw", "i", false,
                     "yes and then later on i saw two"),
             QStringList({"dog", "dogs"}));
    QCOMPARE(e.tables->tag_calls, 2);
}

void TestWpAlgo::context_tagged_once_per_call()
{
    int checks = 0;
    Engine e = make_engine();
    e.algo->set_known_word_check([&checks](const QString &) {
        ++checks;
        return true;
    });
    e.tables->gen[QStringLiteral("saw two d")] = FakeTables::list({{"dog", 100}, {"dogs", 60}});
    e.tables->gen[QStringLiteral("two d")] = FakeTables::list({{"door", 100}, {"doors", 60}});
    e.tables->tags = {{"i", "PPSS"}, {"saw", "VBD"}, {"two", "CD"}, {"dog", "NN"},
                      {"dogs", "NNS"}, {"door", "NN"}, {"doors", "NNS"}};
    e.algo->set_candidates_number(4);
    QCOMPARE(predict(*e.algo, "d", "two", "saw", "I", false, "I saw two"),
             QStringList({"dogs", "dog", "doors", "door"}));
    // Two keys ranked with grammar: the context is split, checked and tagged
    // once; each candidate is tagged for the grammar and for the tag counts.
    QCOMPARE(checks, 3);
    QCOMPARE(e.tables->tag_calls, 1 + 4 * 2);
    // The next call looks at its context again.
    predict(*e.algo, "d", "two", "saw", "I", false, "I saw two");
    // The second call adds three more checks, so nothing is kept between calls.
    QCOMPARE(checks, 6);
}

QTEST_GUILESS_MAIN(TestWpAlgo)
#include "test_wp_algo.moc"
