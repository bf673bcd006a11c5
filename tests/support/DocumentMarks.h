#pragma once

#include "ErrorMarks.h"

#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>

// The runs of an editor's text that carry a correction's wavy underline, in
// order; with_colour appends a blank and the underline's colour ("#FF0000").
inline QStringList marked_words(QTextEdit *editor, bool with_colour = false)
{
    QStringList marked;
    const QTextDocument *document = editor->document();
    for (const ErrorMarks::Run &run : ErrorMarks::of(editor)->marks()) {
        QString text;
        for (int i = run.start; i < run.end; ++i)
            text += document->characterAt(i);
        marked.append(with_colour ? text + QLatin1Char(' ') + run.color.name().toUpper() : text);
    }
    return marked;
}
