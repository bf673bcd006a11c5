// The base forms the data tool gives an inflected word, on a small WordNet
// of its own: irregular forms from the lists, each regular ending, the "e"
// an ending dropped and the consonant it doubled, and words without a base.
#include "Inflections.h"

#include <QStringList>
#include <QTest>

using namespace datagen;

// Runs one check per row of bases_data, feeding each inflected word to inflectionBases and
// comparing the bases it returns, in order.
class TestInflections : public QObject {
    Q_OBJECT
private slots:
    void bases_data();
    void bases();
};

namespace {

// Names indexed by a WordBase's pos, in the order the lemma and irregular tables use: index 0
// holds nouns, so "mice" from irregular[0] reads back as "mouse/noun".
const char *const kPosNames[kPartsOfSpeech] = {"noun", "verb", "adj", "adv"};

WordNetMorphology morphology()
{
    WordNetMorphology m;
    // Nouns chosen so that endings compete: with both "doe" and "do" here, taking -s off "does"
    // gives doe and taking -es off gives do.
    m.lemmas[0] = {"at", "box", "bus", "church", "city", "fat", "fireman", "glass", "mouse",
                   "potato", "sentence", "world", "wish", "do", "doe"};
    // Verbs with near twins: "sing" beside "singe" checks that "singing" keeps its stem without an
    // "e" put back, and "hop" beside "hope" checks that -es is not taken off "hopes".
    m.lemmas[1] = {"attach", "believe", "bluff", "carry", "die", "do", "dye", "eat", "fix", "hop", "hope",
                   "plan", "sentence", "sing", "singe", "stop"};
    m.lemmas[2] = {"big", "fat", "happy", "late", "tall"};
    m.lemmas[3] = {"well"};
    // An irregular table maps a form to its bases for one part of speech; irregular[2] stays
    // empty, so adjectives here reach a base only through their endings.
    m.irregular[0] = {{"mice", {"mouse"}}};
    m.irregular[1] = {{"ate", {"eat"}}, {"dying", {"die"}}, {"stopt", {"stop"}}};
    m.irregular[3] = {{"better", {"well"}}};
    return m;
}

} // namespace

void TestInflections::bases_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("bases"); // "lemma/part of speech", in order

    QTest::newRow("irregular verb") << "ate" << "eat/verb";
    QTest::newRow("irregular noun") << "mice" << "mouse/noun";
    QTest::newRow("irregular adverb") << "better" << "well/adv";
    QTest::newRow("irregular, no ending") << "stopt" << "stop/verb";
    // Not also dye: the list is all there is.
    QTest::newRow("irregular before the endings") << "dying" << "die/verb";
    QTest::newRow("-s noun") << "worlds" << "world/noun";
    QTest::newRow("-s verb") << "believes" << "believe/verb";
    QTest::newRow("-s both parts of speech") << "sentences" << "sentence/noun sentence/verb";
    QTest::newRow("-es after ch") << "churches" << "church/noun";
    QTest::newRow("-es after x") << "boxes" << "box/noun";
    QTest::newRow("-es after s") << "buses" << "bus/noun";
    QTest::newRow("-es after sh") << "wishes" << "wish/noun";
    QTest::newRow("-es after o") << "potatoes" << "potato/noun";
    QTest::newRow("-es verb") << "fixes" << "fix/verb";
    QTest::newRow("-es is not taken off after e") << "hopes" << "hope/verb";
    QTest::newRow("-s or -es") << "does" << "doe/noun do/noun do/verb";
    QTest::newRow("-ies noun") << "cities" << "city/noun";
    QTest::newRow("-ied verb") << "carried" << "carry/verb";
    QTest::newRow("-men") << "firemen" << "fireman/noun";
    QTest::newRow("-ed") << "bluffed" << "bluff/verb";
    QTest::newRow("-ed after e") << "believed" << "believe/verb";
    QTest::newRow("-ing") << "attaching" << "attach/verb";
    QTest::newRow("-ing dropped e") << "hoping" << "hope/verb";
    QTest::newRow("-ing kept stem") << "singing" << "sing/verb";
    QTest::newRow("-ed doubled consonant") << "planned" << "plan/verb";
    QTest::newRow("-ing doubled consonant") << "hopping" << "hop/verb";
    QTest::newRow("-er doubled consonant") << "fatter" << "fat/adj";
    QTest::newRow("-est doubled consonant") << "biggest" << "big/adj";
    QTest::newRow("-er") << "taller" << "tall/adj";
    QTest::newRow("-er after e") << "later" << "late/adj";
    QTest::newRow("-ier") << "happier" << "happy/adj";
    QTest::newRow("-iest") << "happiest" << "happy/adj";
    // Rows with an empty bases column expect no WordBase at all, since an empty list joins to an
    // empty string.
    QTest::newRow("no base: function word") << "the" << "";
    QTest::newRow("no base: ending on no lemma") << "thinking" << "";
    QTest::newRow("no base: ending alone") << "s" << "";
    QTest::newRow("no base: empty") << "" << "";
}

void TestInflections::bases()
{
    QFETCH(QString, word);
    QFETCH(QString, bases);
    // Static, so the morphology is built once and shared by every data row.
    static const WordNetMorphology m = morphology();
    QStringList got;
    // Each WordBase is printed as lemma/part of speech, its pos used as an index into kPosNames.
    for (const WordBase &b : inflectionBases(word.toStdString(), m))
        got << QString::fromStdString(b.lemma) + QLatin1Char('/') + QLatin1String(kPosNames[b.pos]);
    // The comparison is on the joined string, so order counts: "does" must give doe/noun, then
    // do/noun, then do/verb.
    QCOMPARE(got.join(QLatin1Char(' ')), bases);
}

QTEST_APPLESS_MAIN(TestInflections)
#include "test_inflections.moc"
