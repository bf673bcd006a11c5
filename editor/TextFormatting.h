#pragma once

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextListFormat>

class QTextEdit;

// Character and paragraph formatting of an editor, without a window.

// Merges the format into the selection; without a selection into the
// character just before the cursor (none at the start) and into the format of
// the text typed next.
void merge_format_on_selection(QTextEdit *editor, const QTextCharFormat &format);

// The list style of an entry of the style combo box: 1 disc, 2 circle,
// 3 square, 4 decimal, 5 and 6 lower and upper letters, 7 and 8 lower and
// upper Roman; any other index disc. Index 0 ("Standard") is no list.
QTextListFormat::Style list_style_for_index(int index);
// Index 0 takes the cursor's paragraph out of its list; any other index puts
// it into a list of that style (one undo step), starting from the paragraph's
// list when it has one, else one level deeper than the paragraph's indent,
// which then becomes 0.
void apply_list_style(QTextCursor cursor, int index);

// Which of the four alignment actions matches: 0 left, 1 centre, 2 right,
// 3 justify, -1 none; tested in this order.
int alignment_index(Qt::Alignment alignment);
// The alignment of the four actions, in the same order.
Qt::Alignment alignment_of_index(int index);
