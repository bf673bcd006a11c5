#include "EditorDocument.h"

#include <QTextCursor>

EditorDocument::EditorDocument(QObject *parent) : QTextDocument(parent) {}

void EditorDocument::clear()
{
    // One edit block: the signals of the emptied text come when it ends,
    // after the document has its cursors back.
    QTextCursor block(this);
    block.beginEditBlock();
    QTextDocument::clear();
    block.endEditBlock();
}
