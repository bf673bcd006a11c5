#pragma once

#include "CmTextEdit.h"
#include "EditorServices.h"
#include "FakePrompter.h"
#include "FakeSpeechEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"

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

// Settings without a file, a silent fast speech service and a prompter that
// answers at once: the services a window test builds the editor on.
struct EditorFixture
{
    explicit EditorFixture(double diagonal = 15.6)
    {
        prefs.set_screen_facts(diagonal, false);
        speech = std::make_unique<OSpeech>(std::make_unique<FakeSpeechEngine>(),
                                           silent_audio_sinks(50.0));
        speech->init_with_configuration(QString(), QString());
        services.prefs = &prefs;
        services.speech = speech.get();
        services.prompter = &prompter;
    }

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

    OPreferences prefs;
    std::unique_ptr<OSpeech> speech;
    FakePrompter prompter;
    EditorServices services;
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
inline void mark(QTextDocument *document, int start, int end, const QColor &color = Qt::red)
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(color);
    selection(document, start, end).mergeCharFormat(format);
}

// Whether the character at position carries the wavy mark.
inline bool marked_at(QTextDocument *document, int position)
{
    return CmTextEdit::is_marked(selection(document, position, position + 1).charFormat());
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
