#pragma once

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

// The runs of a document that carry a correction's wavy underline, in
// order; with_colour appends a blank and the underline's colour ("#FF0000").
inline QStringList marked_words(const QTextDocument *document, bool with_colour = false)
{
    QStringList marked;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().underlineStyle() != QTextCharFormat::WaveUnderline)
                continue;
            marked.append(with_colour ? f.text() + QLatin1Char(' ')
                                            + f.charFormat().underlineColor().name().toUpper()
                                      : f.text());
        }
    }
    return marked;
}
