// The editor widget's word operations: the word around a position, the word
// a cursor selects, its neighbours, and the correction record of a word.
#include "EditorFixture.h"

#include <QtTest>

class TestEditorWords : public QObject
{
    Q_OBJECT
private slots:
    void word_bounds_data();
    void word_bounds();
    void select_word_in_any_paragraph_data();
    void select_word_in_any_paragraph();
    void select_word_refuses_a_longer_selection();
    void neighbour_words();
    void suggestions_by_word_skip_words_without_error();
    void find_suggestion_data();
    void find_suggestion();
};

// Each row gives whether find_word_bounds finds a word at pos and the half-open run [start, end)
// it reports, which is set for non-word runs too: "hello world" at 8 gives [6, 11). An apostrophe
// inside or after a word joins it, but a leading one does not: "'tis" gives [1, 4).
void TestEditorWords::word_bounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("word");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // The curly apostrophe U+2019 is treated like the straight one, giving the same [0, 4) for
    // "it’s".
    const QString curly = QString::fromUtf8("it\u2019s fine");
    QTest::newRow("word start") << "hello world" << 0 << true << 0 << 5;
    QTest::newRow("word middle") << "hello world" << 8 << true << 6 << 11;
    QTest::newRow("last letter") << "hello world" << 10 << true << 6 << 11;
    QTest::newRow("it's") << "it's fine" << 1 << true << 0 << 4;
    QTest::newRow("it's from s") << "it's fine" << 3 << true << 0 << 4;
    QTest::newRow("it’s curly") << curly << 0 << true << 0 << 4;
    QTest::newRow("it’s from s") << curly << 3 << true << 0 << 4;
    QTest::newRow("dogs' trailing") << "the dogs' bone" << 5 << true << 4 << 9;
    QTest::newRow("'tis leading") << "'tis" << 1 << true << 1 << 4;
    QTest::newRow("apostrophe alone") << "a ' b" << 2 << false << 2 << 3;
    QTest::newRow("a@b.c") << "a@b.c" << 0 << false << 0 << 3;
    QTest::newRow("a@b.c at @") << "a@b.c" << 1 << false << 0 << 3;
    QTest::newRow("mail after word") << "to ann@x.org now" << 4 << false << 3 << 8;
    QTest::newRow("digits are word") << "pay 1234 now" << 5 << true << 4 << 8;
    QTest::newRow("digits and letters") << "route 66b" << 7 << true << 6 << 9;
    // A point ends a number, so in "12.5" the 5 at 3 is a word of its own, [3, 4).
    QTest::newRow("decimal stops at point") << "12.5" << 3 << true << 3 << 4;
    QTest::newRow("fraction run") << QString::fromUtf8("x ½¾ y") << 2 << false << 2 << 4;
    // Blanks and tabs form one non-word run: "a   b" at 2 gives [1, 4).
    QTest::newRow("blank run") << "a   b" << 2 << false << 1 << 4;
    QTest::newRow("blanks and tabs") << "a \t b" << 1 << false << 1 << 4;
    QTest::newRow("comma") << "a, b" << 1 << false << 1 << 2;
    // A backslash and the letters after it form one non-word run, "\par" at [4, 8); a backslash
    // and one punctuation character form a run of two, found from either character.
    QTest::newRow("backslash word") << "see \\par here" << 5 << false << 4 << 8;
    QTest::newRow("on backslash") << "x \\par" << 2 << false << 2 << 6;
    QTest::newRow("escape pair") << "x \\. y" << 2 << false << 2 << 4;
    QTest::newRow("after backslash") << "x \\. y" << 3 << false << 2 << 4;
    // The combining accent after "cafe" stays in the word, so the run is five characters long.
    QTest::newRow("combining mark") << QString::fromUtf8("cafe\u0301 ok") << 4 << true << 0 << 5;
    QTest::newRow("accented") << QString::fromUtf8("élan vital") << 2 << true << 0 << 4;
    // At or beyond the end of the text the result is false with start and end both equal to pos;
    // empty text gives 0 and 0.
    QTest::newRow("end of text") << "word" << 4 << false << 4 << 4;
    QTest::newRow("beyond text") << "word" << 9 << false << 9 << 9;
    QTest::newRow("empty") << QString() << 0 << false << 0 << 0;
}

void TestEditorWords::word_bounds()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    // -7 cannot be a result, so the checks prove find_word_bounds writes start and end in every
    // case.
    int start = -7;
    int end = -7;
    QTEST(CmTextEdit::find_word_bounds(text, pos, start, end), "word");
    QTEST(start, "start");
    QTEST(end, "end");
}

void TestEditorWords::select_word_in_any_paragraph_data()
{
    // select_word works on document positions, which go past paragraph breaks: each paragraph's
    // words are found at their own offsets.
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("word");
    QTest::addColumn<QString>("selected");

    // "first line\nsecond one\nthird": paragraphs start at 0, 11 and 22.
    QTest::newRow("first paragraph") << 2 << true << "first";
    QTest::newRow("second paragraph") << 14 << true << "second";
    QTest::newRow("second paragraph last word") << 19 << true << "one";
    QTest::newRow("third paragraph") << 25 << true << "third";
    // A blank selects itself and returns false; the end of a paragraph selects nothing.
    QTest::newRow("blank in second") << 17 << false << " ";
    QTest::newRow("end of a paragraph") << 21 << false << "";
}

void TestEditorWords::select_word_in_any_paragraph()
{
    QFETCH(int, at);
    QTextDocument document(QStringLiteral("first line\nsecond one\nthird"));
    QTextCursor cursor(&document);
    cursor.setPosition(at);
    QTEST(CmTextEdit::select_word(cursor), "word");
    QTEST(cursor.selectedText(), "selected");
}

void TestEditorWords::select_word_refuses_a_longer_selection()
{
    QTextDocument document(QStringLiteral("one two"));
    // A selection of more than one character is refused and left as it is.
    QTextCursor cursor = selection(&document, 0, 2);
    QVERIFY(!CmTextEdit::select_word(cursor));
    QCOMPARE(cursor.selectedText(), QStringLiteral("on"));

    // One selected character counts as its start.
    cursor = selection(&document, 5, 6);
    QVERIFY(CmTextEdit::select_word(cursor));
    QCOMPARE(cursor.selectedText(), QStringLiteral("two"));
}

void TestEditorWords::neighbour_words()
{
    // neighbour_words skips punctuation and paragraph breaks to find the words before and after
    // the selection, and leaves an output unchanged when there is no word on that side.
    QTextDocument document(QStringLiteral("Alpha, beta.\nGamma delta"));
    QString previous = QStringLiteral("kept");
    QString next = QStringLiteral("kept");
    CmTextEdit::neighbour_words(selection(&document, 7, 11), previous, next);  // "beta"
    QCOMPARE(previous, QStringLiteral("Alpha"));
    QCOMPARE(next, QStringLiteral("Gamma"));

    previous = next = QStringLiteral("kept");
    CmTextEdit::neighbour_words(selection(&document, 0, 5), previous, next);  // "Alpha"
    QCOMPARE(previous, QStringLiteral("kept"));
    QCOMPARE(next, QStringLiteral("beta"));

    previous = next = QStringLiteral("kept");
    // "Alpha, beta.\n" is 13 characters, so "delta" is at [19, 24).
    CmTextEdit::neighbour_words(selection(&document, 19, 24), previous, next);  // "delta"
    QCOMPARE(previous, QStringLiteral("Gamma"));
    QCOMPARE(next, QStringLiteral("kept"));
}

void TestEditorWords::suggestions_by_word_skip_words_without_error()
{
    // set_suggestions keeps every record by id but keys by word only records with an error, so "I"
    // is left out.
    EditorFixture fixture;
    CmTextEdit *editor = fixture.make_editor();
    QMap<int, WordSuggestion> words;
    words.insert(1, record(1, "I", SpellErrorType::NoError));
    words.insert(2, record(2, "sea", SpellErrorType::Confused));
    words.insert(3, record(3, "teh", SpellErrorType::Misspelled));
    editor->set_suggestions(words);
    QCOMPARE(editor->suggestions_by_id().size(), 3);
    QCOMPARE(editor->suggestions_by_word().size(), 2);
    QVERIFY(!editor->suggestions_by_word().contains("I"));

    // A new reply replaces the old one.
    QMap<int, WordSuggestion> next;
    // The second call replaces both maps instead of merging: one record by id and one word.
    next.insert(1, record(1, "wrld", SpellErrorType::Misspelled));
    editor->set_suggestions(next);
    QCOMPARE(editor->suggestions_by_id().size(), 1);
    QCOMPARE(editor->suggestions_by_word().keys(), QStringList{"wrld"});
}

void TestEditorWords::find_suggestion_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("id");  // -1: none

    // "teh cat saw teh dog and teh cat": "teh" is 1, 4 and 7.
    QTest::newRow("unknown word") << "dog" << "" << "" << -1;
    QTest::newRow("empty word") << "" << "" << "" << -1;
    QTest::newRow("single entry") << "sav" << "x" << "y" << 3;
    QTest::newRow("both neighbours") << "teh" << "and" << "cat" << 7;
    QTest::newRow("previous only") << "teh" << "sav" << "zebra" << 4;
    // Records 1 and 7 are both followed by "cat"; with no previous match the lower id, 1, wins.
    QTest::newRow("next only, first in order") << "teh" << "zebra" << "cat" << 1;
    QTest::newRow("next only") << "teh" << "" << "dog" << 4;
    // Record 7 matches by its previous word "and" and record 4 by its next word "dog"; the
    // previous word decides, giving 7.
    QTest::newRow("previous beats next") << "teh" << "and" << "dog" << 7;
    QTest::newRow("nothing matches") << "teh" << "zebra" << "yak" << 1;
}

void TestEditorWords::find_suggestion()
{
    QFETCH(QString, word);
    QFETCH(QString, previous);
    QFETCH(QString, next);
    QFETCH(int, id);

    EditorFixture fixture;
    CmTextEdit *editor = fixture.make_editor();
    QMap<int, WordSuggestion> words;
    const QStringList text{"teh", "cat", "sav", "teh", "dog", "and", "teh", "cat"};
    for (int i = 0; i < text.size(); ++i) {
        // Only "teh" and "sav" get errors, so the other words are not found by word but still
        // count as neighbours.
        const bool error = text.at(i) == "teh" || text.at(i) == "sav";
        words.insert(i + 1, record(i + 1, text.at(i),
                                   error ? SpellErrorType::Misspelled : SpellErrorType::NoError));
    }
    editor->set_suggestions(words);

    const std::optional<WordSuggestion> found = editor->find_suggestion(word, previous, next);
    // -1 stands for no record found.
    QCOMPARE(found ? found->id : -1, id);
}

QTEST_MAIN(TestEditorWords)
#include "test_editor_words.moc"
