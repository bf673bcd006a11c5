#pragma once

#include <QMap>
#include <QString>
#include <QTextCursor>

#include <functional>

#include "ConnectionManager.h"
#include "SpellingXml.h"

class OPreferences;
class QTextEdit;

// What a correction needs from the window around the editor.
class CorrectionHost
{
public:
    virtual ~CorrectionHost() = default;
    // The window's modal message box.
    virtual void show_message_box(const QString &text) = 0;
    // Hands the words and suggestions of a reply to the editor widget.
    virtual void set_suggestions(const QMap<int, WordSuggestion> &words) = 0;
    // Hides the prediction and description windows unless they stand alone.
    virtual void hide_tool_windows() {}
    // After the marks of a reply (the first-run hints).
    virtual void after_reply() {}
    // The user gave no credentials, which ends the program: the window
    // closes the ordinary way, asking to save a modified document first
    // (and staying open when the user cancels that).
    virtual void close_main_window() {}
};

// One correction of the editor's text: chooses the text, refuses an empty
// or too long one, paints the region under correction, sends it through
// the spelling client, then underlines every reported word in the colour
// of its error kind. Approving clears the marks. The paint and the marks
// are the editor's ErrorMarks: the document and its undo history never
// hold them.
class CorrectionController
{
public:
    // The longest text sent, in characters after trimming.
    static constexpr int kMaxTextLength = 3200;

    enum class Result { Sent, Busy, Empty, TooLong, NoWords };

    // in_personal_dictionary: words the user keeps (never marked); may be empty.
    CorrectionController(QTextEdit *editor, OPreferences *prefs, SpellingSender *sender,
                         CorrectionHost *host,
                         std::function<bool(const QString &)> in_personal_dictionary = {});

    // Chooses the text to correct and sets the correction area: the
    // selection widened to whole words, else from the word at the caret to
    // the end, else the whole document. Returns the area's start.
    int text_for_action(QString &text);
    // One correction; returns when the exchange with the service is over.
    Result on_correct_text();
    // Builds the request from text and hands it to the client; a reply
    // that comes after the whole region's text went marks nothing.
    Result send_text_to_server(const QString &text, bool fresh_credentials);
    // Signs in afresh with text as the request. The reply only reaches the
    // host (after_reply); neither the editor's text nor its marks, its
    // modified mark or its undo history change, whatever comes of it.
    Result sign_in(const QString &text);
    // Marks the reported words of the reply to the last request.
    void apply_spelling_results(const QMap<int, WordSuggestion> &words);
    // Removes every mark and background.
    void clear_error_marks();
    // Ends a correction: clears the marks and gives the trimmed text for
    // learning and for the application it came from. False (and nothing
    // done) while a correction runs or when there is no text.
    bool on_apply_approve(QString &text);

    bool is_correcting() const { return correcting_; }
    const QTextCursor &correction_area() const { return correction_area_; }
    SpellingXml *xml_builder() { return &xml_builder_; }
    // The outcome of the last exchange with the service.
    SpellingSender::Outcome last_outcome() const { return last_outcome_; }

    // Underlines (wavy) or paints the cursor's selection when the colour is
    // valid: marks of the editor (ErrorMarks), never formats of its text.
    void mark_error_word(const QTextCursor &cursor, const QString &color);
    void paint_text_background(const QTextCursor &cursor, const QString &color);

private:
    // Builds the request and waits for the client; Sent once it was posted.
    Result exchange(const QString &text, bool fresh_credentials, QByteArray &reply);

    QTextEdit *editor_;
    OPreferences *prefs_;
    SpellingSender *sender_;
    CorrectionHost *host_;
    std::function<bool(const QString &)> in_personal_dictionary_;
    SpellingXml xml_builder_;
    QTextCursor correction_area_;
    bool correcting_ = false;
    SpellingSender::Outcome last_outcome_ = SpellingSender::Outcome::Failed;
};

namespace CorrectionMessages {
extern const char *const kSelectText;
extern const char *const kTooLong;
extern const char *const kSelectSome;
extern const char *const kNoText;
}
