// The tokeniser of the spelling request and its character classes.
#include <QtTest>

#include "SpellingTokens.h"

class TestSpellingTokens : public QObject
{
    Q_OBJECT

private slots:
    void splits_text_data();
    void splits_text();
    void appends_to_existing_list();
    void letter_or_digit_data();
    void letter_or_digit();
    void ascii_alnum_data();
    void ascii_alnum();
    void punctuation_blocks_data();
    void punctuation_blocks();
};

void TestSpellingTokens::splits_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");

    // Empty input gives no tokens at all, not one empty token.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("don't") << "don't" << QStringList{"don't"};
    // A trailing '+' stays inside the word token, while a leading '#' (next row) splits off as its
    // own token.
    QTest::newRow("A+") << "A+" << QStringList{"A+"};
    QTest::newRow("#tag") << "#tag" << QStringList{"#", "tag"};
    QTest::newRow("rock'n'roll") << "rock'n'roll" << QStringList{"rock'n'roll"};
    // A leading currency sign yields an empty string as the first token, then the sign kept with
    // its amount; the pound and euro rows expect the same shape.
    QTest::newRow("$5") << "$5" << QStringList{"", "$5"};
    QTest::newRow("e-mail") << "e-mail" << QStringList{"e", "-", "mail"};
    QTest::newRow("50%") << "50%" << QStringList{"50%"};
    // Only a leading apostrophe splits off; apostrophes inside a word ("rock'n'roll") or at its
    // end ("dogs'") stay in the word token.
    QTest::newRow("'tis") << "'tis" << QStringList{"'", "tis"};
    QTest::newRow("dogs'") << "dogs'" << QStringList{"dogs'"};
    // Words and the runs between them alternate, and a separator run keeps its whitespace, as in
    // ", " and "! ".
    QTest::newRow("sentence") << "Helo, wrld! I go."
        << QStringList{"Helo", ", ", "wrld", "! ", "I", " ", "go", "."};
    // Leading and trailing whitespace form tokens of their own, and the newline joins the last
    // one.
    QTest::newRow("spaces around") << "  hi \n" << QStringList{"  ", "hi", " \n"};
    QTest::newRow("ampersand and at inside") << "AT&T x@y.com"
        << QStringList{"AT&T", " ", "x@y", ".", "com"};
    QTest::newRow("ampersand alone") << "a & b" << QStringList{"a", " & ", "b"};
    QTest::newRow("curly apostrophe") << QString::fromUtf8("can\u2019t")
        << QStringList{QString::fromUtf8("can\u2019t")};
    QTest::newRow("pound") << QString::fromUtf8("£5") << QStringList{"", QString::fromUtf8("£5")};
    QTest::newRow("euro") << QString::fromUtf8("€5") << QStringList{"", QString::fromUtf8("€5")};
    // The degree sign after digits stays inside the token, like '%' in "50%".
    QTest::newRow("degrees") << QString::fromUtf8("20°C") << QStringList{QString::fromUtf8("20°C")};
    QTest::newRow("accented") << QString::fromUtf8("élan vital")
        << QStringList{QString::fromUtf8("élan"), " ", "vital"};
    // The em dash (U+2014) and the arrow (U+2192) lie in the blocks checked by punctuation_blocks,
    // so each stands alone as a separator.
    QTest::newRow("em dash") << QString::fromUtf8("yes\u2014no")
        << QStringList{"yes", QString::fromUtf8("\u2014"), "no"};
    QTest::newRow("arrow") << QString::fromUtf8("\u2192x")
        << QStringList{QString::fromUtf8("\u2192"), "x"};
    QTest::newRow("wide letters") << QString::fromUtf8("日本 語")
        << QStringList{QString::fromUtf8("日本"), " ", QString::fromUtf8("語")};
    // '*', '^' and '~' between letters do not split a word.
    QTest::newRow("symbols inside word") << "a*b^c~d" << QStringList{"a*b^c~d"};
    // Text with no word characters stays one token, spaces included.
    QTest::newRow("punctuation only") << "?! ..." << QStringList{"?! ..."};
}

void TestSpellingTokens::splits_text()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QStringList out;
    // Every row, the empty one included, expects a return value of 0.
    QCOMPARE(split_text_to_tokens(text, out), 0);
    QCOMPARE(out, tokens);
}

void TestSpellingTokens::appends_to_existing_list()
{
    QStringList out{"kept"};
    // The function appends to the list it is given rather than clearing it, so "kept" stays first.
    QCOMPARE(split_text_to_tokens("a b", out), 0);
    QCOMPARE(out, (QStringList{"kept", "a", " ", "b"}));
}

void TestSpellingTokens::letter_or_digit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("expected");
    QTest::newRow("a") << int('a') << true;
    QTest::newRow("Z") << int('Z') << true;
    QTest::newRow("7") << int('7') << true;
    // Unicode letters and digits count, even outside ASCII: é, superscript two, Arabic-Indic
    // three.
    QTest::newRow("e acute") << 0xE9 << true;
    QTest::newRow("superscript two") << 0xB2 << true;
    QTest::newRow("arabic-indic three") << 0x0663 << true;
    QTest::newRow("underscore") << int('_') << false;
    QTest::newRow("apostrophe") << int('\'') << false;
    QTest::newRow("pound") << 0xA3 << false;
    QTest::newRow("space") << int(' ') << false;
}

void TestSpellingTokens::letter_or_digit()
{
    QFETCH(int, unit);
    QFETCH(bool, expected);
    const QChar c(static_cast<ushort>(unit));
    // The pointer overload and the value overload must give the same answer for each unit.
    QCOMPARE(is_letter_or_digit(&c), expected);
    QCOMPARE(is_letter_or_digit(c), expected);
}

void TestSpellingTokens::ascii_alnum_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("expected");
    QTest::newRow("0") << int('0') << true;
    QTest::newRow("9") << int('9') << true;
    QTest::newRow("A") << int('A') << true;
    QTest::newRow("z") << int('z') << true;
    // Each ASCII range is probed just outside its ends: '/' and ':' around the digits, '@' and '['
    // around the capitals, '`' and '{' around the lower case.
    QTest::newRow("slash") << int('/') << false;
    QTest::newRow("colon") << int(':') << false;
    QTest::newRow("at") << int('@') << false;
    QTest::newRow("bracket") << int('[') << false;
    QTest::newRow("backtick") << int('`') << false;
    QTest::newRow("brace") << int('{') << false;
    // Bytes at or above 0x80, such as é in Windows-1252, never count.
    QTest::newRow("e acute 1252") << 0xE9 << false;
    QTest::newRow("0x80") << 0x80 << false;
}

void TestSpellingTokens::ascii_alnum()
{
    QFETCH(int, byte);
    QFETCH(bool, expected);
    // Where char is signed, 0xE9 and 0x80 become negative values; either way the expected result
    // is false.
    const char b = static_cast<char>(byte);
    QCOMPARE(is_ascii_alnum(&b), expected);
}

void TestSpellingTokens::punctuation_blocks_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("expected");
    // Each pair is an inclusive block of UTF-16 units, and each block gets four rows; for the
    // first pair: 0x1FFF false, 0x2000 true, 0x206F true, 0x2070 false.
    const int ranges[][2] = {{0x2000, 0x206F}, {0x2190, 0x21FF}, {0x27F0, 0x27FF},
                             {0x2900, 0x297F}, {0x2B00, 0x2BFF}};
    for (const auto &r : ranges) {
        QTest::addRow("below %04X", r[0]) << r[0] - 1 << false;
        QTest::addRow("first %04X", r[0]) << r[0] << true;
        QTest::addRow("last %04X", r[1]) << r[1] << true;
        QTest::addRow("above %04X", r[1]) << r[1] + 1 << false;
    }
}

void TestSpellingTokens::punctuation_blocks()
{
    QFETCH(int, unit);
    QFETCH(bool, expected);
    QCOMPARE(is_punctuation_block_char(static_cast<ushort>(unit)), expected);
}

QTEST_GUILESS_MAIN(TestSpellingTokens)
#include "test_spelling_tokens.moc"
