/*
 * Applies character formats, list styles and alignment to a QTextEdit or its cursor, and maps the
 * index of a style combo entry or an alignment action to the matching Qt value. TextEdit calls
 * these from its format slots. alignment_index and alignment_of_index share one index order, so
 * the action that gets checked and the alignment applied stay in step.
 */
#include "TextFormatting.h"

#include <QTextBlockFormat>
#include <QTextEdit>
#include <QTextList>

void merge_format_on_selection(QTextEdit *editor, const QTextCharFormat &format)
{
    QTextCursor cursor = editor->textCursor();
    const int position = cursor.position();
    // At position 0 with no selection, nothing gets selected and only the format of text typed
    // next changes.
    const bool selected_one = !cursor.hasSelection() && position > 0;
    if (selected_one) {
        // For example, a cursor at 5 selects the character from 4 to 5.
        cursor.setPosition(position - 1);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        // The widened selection goes onto the editor, so mergeCurrentCharFormat sees it as well.
        editor->setTextCursor(cursor);
    }
    cursor.mergeCharFormat(format);
    editor->mergeCurrentCharFormat(format);
    if (selected_one) {
        // The cursor then returns to 5, with no selection.
        cursor.setPosition(position);
        editor->setTextCursor(cursor);
    }
}

QTextListFormat::Style list_style_for_index(int index)
{
    switch (index) {
    case 2:
        return QTextListFormat::ListCircle;
    case 3:
        return QTextListFormat::ListSquare;
    case 4:
        return QTextListFormat::ListDecimal;
    case 5:
        return QTextListFormat::ListLowerAlpha;
    case 6:
        return QTextListFormat::ListUpperAlpha;
    case 7:
        return QTextListFormat::ListLowerRoman;
    case 8:
        return QTextListFormat::ListUpperRoman;
    default:
        return QTextListFormat::ListDisc;
    }
}

void apply_list_style(QTextCursor cursor, int index)
{
    if (index == 0) {
        // Merging a block format with no list object changes nothing; the
        // list itself lets the paragraph go.
        if (QTextList *list = cursor.currentList())
            list->remove(cursor.block());
        return;
    }
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    QTextListFormat list;
    // A paragraph already in a list keeps that list's format, indent included, and only its style
    // changes.
    if (cursor.currentList()) {
        list = cursor.currentList()->format();
    } else {
        // A paragraph with indent 2 becomes a list at indent 3 and its own indent drops to 0, so
        // the text is not indented twice.
        list.setIndent(block.indent() + 1);
        block.setIndent(0);
        cursor.setBlockFormat(block);
    }
    list.setStyle(list_style_for_index(index));
    cursor.createList(list);
    cursor.endEditBlock();
}

int alignment_index(Qt::Alignment alignment)
{
    // Left is tested first, so AlignLeft combined with AlignAbsolute still gives 0.
    if (alignment & Qt::AlignLeft)
        return 0;
    if (alignment & Qt::AlignHCenter)
        return 1;
    if (alignment & Qt::AlignRight)
        return 2;
    if (alignment & Qt::AlignJustify)
        return 3;
    return -1;
}

Qt::Alignment alignment_of_index(int index)
{
    switch (index) {
    case 0:
        // AlignAbsolute keeps left and right as screen sides, also in right-to-left text.
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight | Qt::AlignAbsolute;
    default:
        return Qt::AlignJustify;
    }
}
