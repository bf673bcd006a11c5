/*
 * Checks three subject-number helpers over tagged sentences built by marked_tokens: the number of
 * a sentence's subject, the verb form expected next, and the number read from a single token.
 * Expected values are the header's enum constants, cast to int because QtTest columns hold plain
 * ints. Each row name records the grammatical case it pins down. The verb-form check takes a
 * subject number as input, so its rows vary that input to show when it overrides the evidence in
 * the text.
 */
#include "SubjectNumber.h"
#include "TokenFixture.h"

#include <QtTest>

class TestSubjectNumber : public QObject {
    Q_OBJECT
private slots:
    void subject_number_data();
    void subject_number();
    void verb_form_data();
    void verb_form();
    void token_numbers_data();
    void token_numbers();
};

void TestSubjectNumber::subject_number_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("number");
    // An empty sentence gives no tokens, and the expected answer is then kNumberUnknown.
    QTest::newRow("no tokens") << "" << int(kNumberUnknown);
    QTest::newRow("two") << "two/CD" << int(kPlural);
    QTest::newRow("one") << "one/CD" << int(kSingular);
    QTest::newRow("digit one") << "1/CD" << int(kSingular);
    QTest::newRow("article") << "the/AT" << int(kNumberUnknown);
    QTest::newRow("two and an adjective") << "two/CD big/JJ" << int(kPlural);
    // A number after a verb still decides the result, even past an adjective in the next row.
    QTest::newRow("number after a verb") << "I/PPSS saw/VBD two/CD" << int(kPlural);
    QTest::newRow("number after a verb, with adjective") << "she/PPS has/HVZ one/CD red/JJ" << int(kSingular);
    // A number written with a leading ? and a number followed by a comma both leave the result
    // unknown.
    QTest::newRow("unknown number") << "?two/CD" << int(kNumberUnknown);
    QTest::newRow("number with a comma") << "two/CD ," << int(kNumberUnknown);
    // A prepositional phrase after the subject does not change its number; "garden" is ignored
    // here and "dogs" decides in the next row.
    QTest::newRow("singular subject before a phrase")
        << "the/AT dog/NN in/IN the/AT garden/NN" << int(kSingular);
    QTest::newRow("plural subject before a phrase")
        << "the/AT dogs/NNS in/IN the/AT garden/NN" << int(kPlural);
    QTest::newRow("pronoun subject before a phrase")
        << "he/PPS with/IN the/AT hat/NN" << int(kSingular);
    // A noun that follows a verb is reported as kObject rather than a number.
    QTest::newRow("object of a verb")
        << "they/PPSS like/VB dogs/NNS in/IN the/AT park/NN" << int(kObject);
    // "one of the boys" is singular although the last noun is plural.
    QTest::newRow("one of the")
        << "one/PN of/IN the/AT boys/NNS" << int(kSingular);
    // A modal after the subject makes the result unknown.
    QTest::newRow("subject before a modal") << "the/AT dog/NN will/MD in/IN the/AT" << int(kNumberUnknown);
}

void TestSubjectNumber::subject_number()
{
    QFETCH(QString, sentence);
    QFETCH(int, number);
    const GrammarTokens t = marked_tokens(sentence);
    // Passing t.size() as the end makes the whole sentence count.
    QCOMPARE(detect_subject_number(t, t.size()), number);
}

void TestSubjectNumber::verb_form_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("form");
    // u is the subject number handed in. A singular subject with no other clue gives
    // kThirdPersonHalf.
    QTest::newRow("singular subject, no other evidence") << "the/AT dog/NN" << int(kSingular) << int(kThirdPersonHalf);
    QTest::newRow("and after VBZ") << "he/PPS walks/VBZ and/CC" << int(kNumberUnknown) << int(kThirdPerson);
    QTest::newRow("and after has") << "he/PPS has/HVZ and/CC" << int(kNumberUnknown) << int(kThirdPerson);
    // The same words as the row above give kNoForm once u says plural, so the given number
    // overrides the VBZ evidence.
    QTest::newRow("and after VBZ, plural subject") << "they/PPSS walks/VBZ and/CC" << int(kPlural) << int(kNoForm);
    QTest::newRow("and after VB") << "they/PPSS walk/VB and/CC" << int(kNumberUnknown) << int(kBaseForm);
    // With a singular u, the VB evidence is overridden and the half third-person form comes back.
    QTest::newRow("and after VB, singular subject") << "they/PPSS walk/VB and/CC" << int(kSingular) << int(kThirdPersonHalf);
    // The earlier "demand ... that" clears the third-person form that "goes and" would otherwise
    // give.
    QTest::newRow("subjunctive clears third person")
        << "I/PPSS demand/VB that/CS he/PPS goes/VBZ and/CC" << int(kNumberUnknown) << int(kNoForm);
    // "who" takes its form from the noun before it: singular gives kThirdPerson and plural gives
    // kNoForm.
    QTest::newRow("who after a singular noun") << "the/AT man/NN who/WPS" << int(kNumberUnknown) << int(kThirdPerson);
    QTest::newRow("who after a plural noun") << "the/AT men/NNS who/WPS" << int(kNumberUnknown) << int(kNoForm);
    // A past-time word gives kPastForm, unless a modal, "to" or a form of "be" follows, as the
    // next three rows show.
    QTest::newRow("past time") << "yesterday/NR she/PPS" << int(kNumberUnknown) << int(kPastForm);
    QTest::newRow("past time, then a modal") << "yesterday/NR she/PPS will/MD" << int(kNumberUnknown) << int(kNoForm);
    QTest::newRow("past time, then to") << "yesterday/NR she/PPS wanted/VBD to/TO" << int(kNumberUnknown) << int(kNoForm);
    QTest::newRow("past time, then be") << "yesterday/NR she/PPS was/BEDZ" << int(kNumberUnknown) << int(kNoForm);
    QTest::newRow("single token") << "and/CC" << int(kNumberUnknown) << int(kNoForm);
}

void TestSubjectNumber::verb_form()
{
    QFETCH(QString, sentence);
    QFETCH(int, u);
    QFETCH(int, form);
    const GrammarTokens t = marked_tokens(sentence);
    // Arguments are the tokens, their count, the index of the last token, and the subject number
    // from the row.
    QCOMPARE(detect_expected_verb_form(t, t.size(), t.size() - 1, u), form);
}

void TestSubjectNumber::token_numbers_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("number");
    QTest::newRow("plural noun") << "dogs/NNS bark/VB" << 0 << int(kPlural);
    // A modal right after the noun makes its number unknown, as does "i" in the next row.
    QTest::newRow("plural noun before a modal") << "dogs/NNS can/MD" << 0 << int(kNumberUnknown);
    QTest::newRow("I") << "i/PPSS am/BEM" << 0 << int(kNumberUnknown);
    QTest::newRow("singular noun") << "dog/NN barks/VBZ" << 0 << int(kSingular);
    QTest::newRow("singular noun before a modal") << "dog/NN can/MD" << 0 << int(kNumberUnknown);
    // Unlike plain nouns, an indefinite pronoun stays singular before "will".
    QTest::newRow("indefinite pronoun before will") << "someone/PN will/MD" << 0 << int(kSingular);
    // The token read is "number" at index 1, which is expected to be plural in "a number of".
    QTest::newRow("a number of") << "a/AT number/NN of/IN" << 1 << int(kPlural);
    // A gerund at the start is read as singular.
    QTest::newRow("gerund first") << "swimming/VBG is/BEZ" << 0 << int(kSingular);
    QTest::newRow("two dogs") << "two/CD dogs/NNS are/BER" << 1 << int(kPlural);
    QTest::newRow("one dog") << "one/CD dog/NN is/BEZ" << 1 << int(kSingular);
    // These rows expect kSingular for a plural-tagged noun after a number, unlike "two dogs are".
    // "1999 people were" is singular despite its plural verb, so the verb alone does not decide.
    QTest::newRow("five dollars") << "five/CD dollars/NNS is/BEZ" << 1 << int(kSingular);
    QTest::newRow("two days") << "two/CD days/NNS is/BEZ" << 1 << int(kSingular);
    QTest::newRow("in 1999 people") << "1999/CD people/NNS were/BED" << 1 << int(kSingular);
    QTest::newRow("a million fund") << "million/CD fund/NN is/BEZ" << 1 << int(kSingular);
}

void TestSubjectNumber::token_numbers()
{
    QFETCH(QString, sentence);
    QFETCH(int, index);
    QFETCH(int, number);
    const GrammarTokens t = marked_tokens(sentence);
    QCOMPARE(token_number(t, index), number);
}

QTEST_GUILESS_MAIN(TestSubjectNumber)
#include "test_subject_number.moc"
