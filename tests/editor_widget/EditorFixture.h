#pragma once

#include "CmTextEdit.h"
#include "ErrorMarks.h"
#include "TestServices.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <memory>

// The main window as the editor widget sees it, recording what it was asked.
class FakeHost : public QWidget, public CmTextEditHost
{
public:
    void hide_wp_progress_dialog() override { ++progress_hidden; }
    void set_hook_prediction_window(QWidget *window) override { hook_window = window; }
    void add_word_from_context_menu(const QString &word) override { added_words.append(word); }

    int progress_hidden = 0;
    QWidget *hook_window = nullptr;
    QStringList added_words;
};

// The services a window test builds the editor on (see TestServices), and
// the editor widget in a host window.
struct EditorFixture : TestServices
{
    explicit EditorFixture(double diagonal = 15.6) : TestServices(Options(diagonal)) {}

    // A host window with the editor widget inside, holding text.
    CmTextEdit *make_editor(const QString &text = QString())
    {
        host = std::make_unique<FakeHost>();
        auto *editor = new CmTextEdit(services, host.get());
        editor->setPlainText(text);
        editor->resize(600, 300);
        host->resize(600, 300);
        return editor;
    }

    std::unique_ptr<FakeHost> host;
};

// A cursor selecting [start, end) of the document.
inline QTextCursor selection(QTextDocument *document, int start, int end)
{
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

// Marks [start, end) the way a correction does: a wavy underline in a colour.
inline void mark(CmTextEdit *editor, int start, int end, const QColor &color = Qt::red)
{
    editor->error_marks()->mark(selection(editor->document(), start, end), color.name());
}

// Whether the character at position carries the wavy mark.
inline bool marked_at(CmTextEdit *editor, int position)
{
    return editor->error_marks()->is_marked(position);
}

inline WordSuggestion record(int id, const QString &word, SpellErrorType type,
                             const QList<SuggestionItem> &suggestions = {})
{
    WordSuggestion r(id, word);
    r.update(id, type, suggestions);
    return r;
}

inline SuggestionItem item(int id, const QString &text, const QStringList &descriptions = {})
{
    SuggestionItem s(id, text);
    s.descriptions = descriptions;
    return s;
}
