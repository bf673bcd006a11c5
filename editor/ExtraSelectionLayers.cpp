/*
 * Keeps the editor's extra selections ordered by layer, storing each selection's layer as an
 * integer property of its format. set_selection_layer drops the given layer's old selections, tags
 * and appends the new ones, and sorts them all by layer, so lower layers are drawn first.
 */
#include "ExtraSelectionLayers.h"

#include <algorithm>

namespace {

// The layer a selection belongs to, kept in its format.
const int kLayerProperty = QTextFormat::UserProperty + 0x141;

int layer_of(const QTextEdit::ExtraSelection &selection)
{
    // A selection set by other code is drawn with reading's.
    return selection.format.hasProperty(kLayerProperty) ? selection.format.intProperty(kLayerProperty)
                                                        : int(SelectionLayer::Reading);
}

} // namespace

void set_selection_layer(QTextEdit *editor, SelectionLayer layer,
                         QList<QTextEdit::ExtraSelection> selections)
{
    const QList<QTextEdit::ExtraSelection> old = editor->extraSelections();
    QList<QTextEdit::ExtraSelection> kept;
    for (const QTextEdit::ExtraSelection &selection : old) {
        if (!selection.format.hasProperty(kLayerProperty)
            || selection.format.intProperty(kLayerProperty) != int(layer))
            kept.append(selection);
    }
    // Nothing was removed and nothing is added, so the editor is left untouched.
    if (kept.size() == old.size() && selections.isEmpty())
        return;
    for (QTextEdit::ExtraSelection &selection : selections) {
        selection.format.setProperty(kLayerProperty, int(layer));
        kept.append(selection);
    }
    // The stable sort keeps each layer's own order, and untagged selections sort among reading's.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const QTextEdit::ExtraSelection &a, const QTextEdit::ExtraSelection &b) {
                         return layer_of(a) < layer_of(b);
                     });
    editor->setExtraSelections(kept);
}
