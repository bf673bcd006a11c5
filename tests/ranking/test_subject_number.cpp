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
    QTest::newRow("no tokens") << "" << 0;
    QTest::newRow("two") << "two/CD" << 2;
    QTest::newRow("one") << "one/CD" << 1;
    QTest::newRow("digit one") << "1/CD" << 1;
    QTest::newRow("article") << "the/AT" << 0;
    QTest::newRow("two and an adjective") << "two/CD big/JJ" << 2;
    QTest::newRow("number after a verb") << "I/PPSS saw/VBD two/CD" << 2;
    QTest::newRow("number after a verb, with adjective") << "she/PPS has/HVZ one/CD red/JJ" << 1;
    QTest::newRow("unknown number") << "?two/CD" << 0;
    QTest::newRow("number with a comma") << "two/CD ," << 0;
    QTest::newRow("singular subject before a phrase")
        << "the/AT dog/NN in/IN the/AT garden/NN" << 1;
    QTest::newRow("plural subject before a phrase")
        << "the/AT dogs/NNS in/IN the/AT garden/NN" << 2;
    QTest::newRow("pronoun subject before a phrase")
        << "he/PPS with/IN the/AT hat/NN" << 1;
    QTest::newRow("object of a verb")
        << "they/PPSS like/VB dogs/NNS in/IN the/AT park/NN" << 3;
    QTest::newRow("one of the")
        << "one/PN of/IN the/AT boys/NNS" << 1;
    QTest::newRow("subject before a modal") << "the/AT dog/NN will/MD in/IN the/AT" << 0;
}

void TestSubjectNumber::subject_number()
{
    QFETCH(QString, sentence);
    QFETCH(int, number);
    const GrammarTokens t = marked_tokens(sentence);
    QCOMPARE(detect_subject_number(t, t.size()), number);
}

void TestSubjectNumber::verb_form_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("form");
    QTest::newRow("singular subject, no other evidence") << "the/AT dog/NN" << 1 << 3;
    QTest::newRow("and after VBZ") << "he/PPS walks/VBZ and/CC" << 0 << 2;
    QTest::newRow("and after has") << "he/PPS has/HVZ and/CC" << 0 << 2;
    QTest::newRow("and after VBZ, plural subject") << "they/PPSS walks/VBZ and/CC" << 2 << 0;
    QTest::newRow("and after VB") << "they/PPSS walk/VB and/CC" << 0 << 1;
    QTest::newRow("and after VB, singular subject") << "they/PPSS walk/VB and/CC" << 1 << 3;
    QTest::newRow("subjunctive clears third person")
        << "I/PPSS demand/VB that/CS he/PPS goes/VBZ and/CC" << 0 << 0;
    QTest::newRow("who after a singular noun") << "the/AT man/NN who/WPS" << 0 << 2;
    QTest::newRow("who after a plural noun") << "the/AT men/NNS who/WPS" << 0 << 0;
    QTest::newRow("past time") << "yesterday/NR she/PPS" << 0 << 4;
    QTest::newRow("past time, then a modal") << "yesterday/NR she/PPS will/MD" << 0 << 0;
    QTest::newRow("past time, then to") << "yesterday/NR she/PPS wanted/VBD to/TO" << 0 << 0;
    QTest::newRow("past time, then be") << "yesterday/NR she/PPS was/BEDZ" << 0 << 0;
    QTest::newRow("single token") << "and/CC" << 0 << 0;
}

void TestSubjectNumber::verb_form()
{
    QFETCH(QString, sentence);
    QFETCH(int, u);
    QFETCH(int, form);
    const GrammarTokens t = marked_tokens(sentence);
    QCOMPARE(detect_expected_verb_form(t, t.size(), t.size() - 1, u), form);
}

void TestSubjectNumber::token_numbers_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("number");
    QTest::newRow("plural noun") << "dogs/NNS bark/VB" << 0 << 2;
    QTest::newRow("plural noun before a modal") << "dogs/NNS can/MD" << 0 << 0;
    QTest::newRow("I") << "i/PPSS am/BEM" << 0 << 0;
    QTest::newRow("singular noun") << "dog/NN barks/VBZ" << 0 << 1;
    QTest::newRow("singular noun before a modal") << "dog/NN can/MD" << 0 << 0;
    QTest::newRow("indefinite pronoun before will") << "someone/PN will/MD" << 0 << 1;
    QTest::newRow("a number of") << "a/AT number/NN of/IN" << 1 << 2;
    QTest::newRow("gerund first") << "swimming/VBG is/BEZ" << 0 << 1;
    QTest::newRow("two dogs") << "two/CD dogs/NNS are/BER" << 1 << 2;
    QTest::newRow("one dog") << "one/CD dog/NN is/BEZ" << 1 << 1;
    QTest::newRow("five dollars") << "five/CD dollars/NNS is/BEZ" << 1 << 1;
    QTest::newRow("two days") << "two/CD days/NNS is/BEZ" << 1 << 1;
    QTest::newRow("in 1999 people") << "1999/CD people/NNS were/BED" << 1 << 1;
    QTest::newRow("a million fund") << "million/CD fund/NN is/BEZ" << 1 << 1;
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
