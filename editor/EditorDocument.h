#pragma once

#include <QTextDocument>

// The editor's document. Clearing a QTextDocument takes every QTextCursor
// on it out of the document's own list, builds the empty text and puts the
// list back; the empty text's first block emits contentsChanged (and
// modificationChanged, contentsChange, cursorPositionChanged) in between.
// A cursor made or dropped by a slot there is missing from the list or
// left in it freed, and the next edit writes through it (the crash after
// File > New). This document holds those signals until the list is whole
// again, so every listener sees the cleared document as it is.
class EditorDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit EditorDocument(QObject *parent = nullptr);

    void clear() override;
};
