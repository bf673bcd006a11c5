#pragma once

#include <QList>
#include <QTextEdit>

// The editor's extra selections come in layers, drawn in this order, each
// over the one before: the region under correction, reading's highlights
// (and any selection other code sets), the correction's error underlines.
// The underlines come last because a highlighted word is drawn again with
// the highlight's format alone, which would hide an underline beneath it.
enum class SelectionLayer { CorrectionArea = 1, Reading = 2, ErrorMarks = 3 };

// Replaces the editor's selections of one layer by `selections`, keeping
// every other layer's; nothing is set when the layer was and stays empty.
void set_selection_layer(QTextEdit *editor, SelectionLayer layer,
                         QList<QTextEdit::ExtraSelection> selections);
