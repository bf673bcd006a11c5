/*
 * Checks the editor's formatting helpers against a real QTextEdit: merge_format_on_selection with
 * and without a selection, apply_list_style for entering, leaving and restyling lists, and the
 * index mappings list_style_for_index, alignment_of_index and alignment_index. Each slot builds
 * its own editor, so no state passes between tests. Each _data slot feeds rows to the slot of the
 * same name through QFETCH and QTEST.
 */
#include "TextFormatting.h"

#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QtTest>

namespace {

// The character format of the character before `position`.
QTextCharFormat format_before(QTextEdit &editor, int position)
{
    // QTextCursor::charFormat reports the character just before the cursor, so position 4 in
    // "word" reads the format of 'd'.
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    return cursor.charFormat();
}

// Only the weight is set, so merging it leaves every other property of the text as it was.
QTextCharFormat bold()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

} // namespace

// Character and paragraph formatting of the editor.
class TestTextFormatting : public QObject
{
    Q_OBJECT
private slots:
    void no_selection_formats_the_last_letter_and_what_follows();
    void start_of_document_formats_only_what_follows();
    void selection_formats_only_the_selection();
    void colour_merges_as_foreground();
    void standard_leaves_the_list();
    void list_from_indented_paragraph();
    void list_keeps_its_own_format();
    void list_styles_data();
    void list_styles();
    void alignment_data();
    void alignment();
};

// With the caret at the end of "word", only 'd' (before position 4) turns bold and 'r' stays
// normal. The caret neither moves nor gains a selection, and the "s" typed next inherits the bold
// weight.
void TestTextFormatting::no_selection_formats_the_last_letter_and_what_follows()
{
    QTextEdit editor;
    editor.insertPlainText(QStringLiteral("word"));
    merge_format_on_selection(&editor, bold());
    QCOMPARE(editor.textCursor().position(), 4);
    QVERIFY(!editor.textCursor().hasSelection());
    QCOMPARE(format_before(editor, 4).fontWeight(), int(QFont::Bold));
    QCOMPARE(format_before(editor, 3).fontWeight(), int(QFont::Normal));
    editor.insertPlainText(QStringLiteral("s"));
    QCOMPARE(format_before(editor, 5).fontWeight(), int(QFont::Bold));
}

// An empty document has no letter to format, so the weight lands only in the current character
// format and reaches the "a" typed afterwards.
void TestTextFormatting::start_of_document_formats_only_what_follows()
{
    QTextEdit editor;
    merge_format_on_selection(&editor, bold());
    QVERIFY(!editor.textCursor().hasSelection());
    QCOMPARE(editor.currentCharFormat().fontWeight(), int(QFont::Bold));
    editor.insertPlainText(QStringLiteral("a"));
    QCOMPARE(format_before(editor, 1).fontWeight(), int(QFont::Bold));
}

void TestTextFormatting::selection_formats_only_the_selection()
{
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("hello world"));
    QTextCursor cursor = editor.textCursor();
    // Positions 6 to 11 select "world"; format_before(5) reads the 'o' of "hello", which lies
    // outside it.
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    QTextCharFormat size;
    size.setFontPointSize(20);
    merge_format_on_selection(&editor, size);
    QCOMPARE(format_before(editor, 11).fontPointSize(), 20.0);
    QCOMPARE(format_before(editor, 7).fontPointSize(), 20.0);
    QVERIFY(format_before(editor, 5).fontPointSize() != 20.0);
    // Merging keeps the user's selection in place.
    QVERIFY(editor.textCursor().hasSelection());
}

void TestTextFormatting::colour_merges_as_foreground()
{
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("red"));
    editor.selectAll();
    QTextCharFormat colour;
    // The colour travels as the foreground brush, so both its colour and its solid pattern must
    // survive the merge.
    colour.setForeground(QBrush(Qt::red, Qt::SolidPattern));
    merge_format_on_selection(&editor, colour);
    QCOMPARE(format_before(editor, 2).foreground().color(), QColor(Qt::red));
    QCOMPARE(format_before(editor, 2).foreground().style(), Qt::SolidPattern);
}

void TestTextFormatting::standard_leaves_the_list()
{
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("item"));
    // Index 1 turns the paragraph into a list, and index 0 takes it back out of any list.
    apply_list_style(editor.textCursor(), 1);
    QVERIFY(editor.textCursor().currentList());
    apply_list_style(editor.textCursor(), 0);
    QVERIFY(!editor.textCursor().currentList());
}

void TestTextFormatting::list_from_indented_paragraph()
{
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("paragraph"));
    QTextCursor cursor = editor.textCursor();
    QTextBlockFormat block;
    block.setIndent(2);
    cursor.setBlockFormat(block);
    // Index 8 is upper roman. The paragraph's indent of 2 moves into the list as 3, one level
    // deeper, and the block's own indent drops to 0 so the text is not indented twice.
    apply_list_style(cursor, 8);
    QTextList *list = editor.textCursor().currentList();
    QVERIFY(list);
    QCOMPARE(list->format().style(), QTextListFormat::ListUpperRoman);
    QCOMPARE(list->format().indent(), 3);
    QCOMPARE(editor.textCursor().blockFormat().indent(), 0);
    // One undo step takes it all back.
    editor.document()->undo();
    QVERIFY(!editor.textCursor().currentList());
    QCOMPARE(editor.textCursor().blockFormat().indent(), 2);
}

void TestTextFormatting::list_keeps_its_own_format()
{
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("item"));
    QTextListFormat deep;
    deep.setIndent(4);
    deep.setStyle(QTextListFormat::ListDisc);
    editor.textCursor().createList(deep);
    // A paragraph already in a list only changes style: the list's indent of 4 is kept rather than
    // recomputed.
    apply_list_style(editor.textCursor(), 4);
    QTextList *list = editor.textCursor().currentList();
    QVERIFY(list);
    QCOMPARE(list->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(list->format().indent(), 4);
}

void TestTextFormatting::list_styles_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("style");
    QTest::newRow("disc") << 1 << int(QTextListFormat::ListDisc);
    QTest::newRow("circle") << 2 << int(QTextListFormat::ListCircle);
    QTest::newRow("square") << 3 << int(QTextListFormat::ListSquare);
    QTest::newRow("decimal") << 4 << int(QTextListFormat::ListDecimal);
    QTest::newRow("alpha lower") << 5 << int(QTextListFormat::ListLowerAlpha);
    QTest::newRow("alpha upper") << 6 << int(QTextListFormat::ListUpperAlpha);
    QTest::newRow("roman lower") << 7 << int(QTextListFormat::ListLowerRoman);
    QTest::newRow("roman upper") << 8 << int(QTextListFormat::ListUpperRoman);
    // Indices past the eight styles fall back to a disc.
    QTest::newRow("out of range") << 12 << int(QTextListFormat::ListDisc);
}

void TestTextFormatting::list_styles()
{
    QFETCH(int, index);
    QTEST(int(list_style_for_index(index)), "style");
}

void TestTextFormatting::alignment_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < 4; ++i)
        QTest::addRow("%d", i) << i;
}

void TestTextFormatting::alignment()
{
    QFETCH(int, index);
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("one\ntwo"));
    editor.setAlignment(alignment_of_index(index));
    // The index survives a trip through the editor, and an alignment with no horizontal part, such
    // as AlignVCenter, maps to -1.
    QCOMPARE(alignment_index(editor.alignment()), index);
    QCOMPARE(alignment_index(Qt::AlignVCenter), -1);
}

QTEST_MAIN(TestTextFormatting)
#include "test_text_formatting.moc"
