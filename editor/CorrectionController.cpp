/*
 * Runs one spelling check of the editor's text against a server and lays the results on the text
 * as marks. on_correct_text picks the text (the selection, the text from the caret's word to the
 * end, or the whole document, as CmTextEdit::action_area decides), keeps that span in
 * correction_area_, paints it and hands the text to send_text_to_server. exchange builds the
 * request elements and sends them, leaving the sender's outcome in last_outcome_; only a Corrected
 * outcome reaches apply_spelling_results, which finds each reported word among the region's tokens
 * and marks it. While on_correct_text runs, the correcting_ flag (set by Busy) turns away a second
 * call and any on_apply_approve.
 */
#include "CorrectionController.h"

#include "CmTextEdit.h"
#include "ErrorMarks.h"
#include "OPreferences.h"
#include "SpellingTokens.h"

#include <QDebug>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <optional>

namespace CorrectionMessages {
// Texts for the host's message boxes; they pass through QLatin1String, so each holds only Latin-1
// characters.
const char *const kSelectText = "\nSelect the text to correct.\n\nAlternatively, place the cursor\n"
                                "at the beginning of the text\nyou'd like to correct.";
const char *const kTooLong = "Please select less text\nwith up to 500 words and\npress ABC button again.";
const char *const kSelectSome = "\nSelect some text to correct.\n\nAlternatively, place the cursor\n"
                                "at the beginning of the text\nyou'd like to correct.";
const char *const kNoText = "There's no text.";
} // namespace CorrectionMessages

using namespace CorrectionMessages;

namespace {

// Sets correcting for as long as the object lives.
class Busy
{
public:
    // The flag is set here and cleared in the destructor, so every return path of the caller
    // clears it; the referenced bool must outlive the object.
    explicit Busy(bool &flag) : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }

private:
    bool &flag_;
};

} // namespace

// editor is dereferenced here, so it must not be null; correction_area_ starts at the document's
// start with no selection, and text_for_action resets it.
CorrectionController::CorrectionController(QTextEdit *editor, OPreferences *prefs,
                                           SpellingSender *sender, CorrectionHost *host,
                                           std::function<bool(const QString &)> in_personal_dictionary)
    : editor_(editor)
    , prefs_(prefs)
    , sender_(sender)
    , host_(host)
    , in_personal_dictionary_(std::move(in_personal_dictionary))
    , correction_area_(editor->document())
{
}

// Fills text and correction_area_ together, so the span marked later is the span whose text was
// sent.
int CorrectionController::text_for_action(QString &text)
{
    switch (CmTextEdit::action_area(editor_->textCursor(), correction_area_)) {
    case CmTextEdit::ActionArea::Selection:
        text = correction_area_.selection().toPlainText();
        break;
    case CmTextEdit::ActionArea::FromCaret:
        text = correction_area_.selection().toPlainText().trimmed();
        break;
    case CmTextEdit::ActionArea::Document:
        // correction_area_ then spans position 0 to the end, matching this text.
        text = editor_->toPlainText();
        break;
    }
    // The anchor is the area's first position: action_area sets the start before extending with
    // KeepAnchor.
    return correction_area_.anchor();
}

CorrectionController::Result CorrectionController::on_correct_text()
{
    // A call made during a running check returns at once, with no message.
    if (correcting_)
        return Result::Busy;
    const Busy busy(correcting_);

    QString text;
    text_for_action(text);
    // Trimmed again, so a selection of blanks alone counts as empty.
    text = text.trimmed();
    host_->hide_tool_windows();
    if (text.isEmpty()) {
        host_->show_message_box(QLatin1String(kSelectText));
        return Result::Empty;
    }
    // kMaxTextLength is compared with the trimmed text's length in characters.
    if (text.size() > kMaxTextLength) {
        host_->show_message_box(QLatin1String(kTooLong));
        return Result::TooLong;
    }
    qDebug() << "CorrectionController::on_correct_text - correcting" << text.size() << "characters";
    // Marks from an earlier check go before the area is painted, so only this reply's marks
    // remain.
    clear_error_marks();
    paint_text_background(correction_area_, prefs_->get_spell_area_background());
    return send_text_to_server(text, false);
}

CorrectionController::Result CorrectionController::exchange(const QString &text, bool fresh_credentials,
                                                            QByteArray &reply)
{
    QString elements;
    // A nonzero return means no request could be built; nothing is sent and last_outcome_ keeps
    // its earlier value.
    if (xml_builder_.text_to_spelling_xml(text, elements) != 0) {
        qDebug() << "CorrectionController::exchange - no request could be built";
        host_->show_message_box(QLatin1String(kSelectSome));
        return Result::NoWords;
    }
    last_outcome_ = sender_->send_text_to_server(elements, fresh_credentials, reply);
    return Result::Sent;
}

CorrectionController::Result CorrectionController::send_text_to_server(const QString &text,
                                                                       bool fresh_credentials)
{
    QByteArray reply;
    // Taken before the exchange, since the reply is awaited inside it and the document may change
    // meanwhile, emptying the area's selection.
    const bool region = correction_area_.hasSelection();
    const Result result = exchange(text, fresh_credentials, reply);
    if (result != Result::Sent)
        return result;
    switch (last_outcome_) {
    case SpellingSender::Outcome::Corrected:
        if (region && !correction_area_.hasSelection()) {
            // The whole region's text went while the reply was awaited (a
            // new or opened document, everything erased or pasted over):
            // its words would be marked on text they were never about.
            qDebug() << "CorrectionController::send_text_to_server - the corrected text is gone;"
                        " the reply is dropped";
            clear_error_marks();
        } else {
            apply_spelling_results(xml_builder_.on_spelling_suggestions_reply(reply));
        }
        break;
    case SpellingSender::Outcome::Cancelled:
        // The text is left as it was before, without the painted area.
        clear_error_marks();
        break;
    case SpellingSender::Outcome::Declined:
        // A declined request ends the session by closing the main window.
        host_->close_main_window();
        break;
    case SpellingSender::Outcome::Failed:
        // A failure leaves the painted area in place.
        break;
    }
    return Result::Sent;
}

CorrectionController::Result CorrectionController::sign_in(const QString &text)
{
    QByteArray reply;
    const Result result = exchange(text, true, reply);
    if (result != Result::Sent)
        return result;
    switch (last_outcome_) {
    case SpellingSender::Outcome::Corrected:
        // Only the host's state is completed; nothing was painted and nothing is marked.
        host_->after_reply();
        break;
    case SpellingSender::Outcome::Declined:
        host_->close_main_window();
        break;
    case SpellingSender::Outcome::Cancelled:
    case SpellingSender::Outcome::Failed:
        break;
    }
    return Result::Sent;
}

void CorrectionController::apply_spelling_results(const QMap<int, WordSuggestion> &words)
{
    QTextDocument *document = editor_->document();
    // Without a selection the region runs from position 0 to the document's end.
    const bool area = correction_area_.hasSelection();
    const int region_start = area ? correction_area_.selectionStart() : 0;
    QTextCursor region(document);
    region.setPosition(region_start);
    if (area)
        region.setPosition(correction_area_.selectionEnd(), QTextCursor::KeepAnchor);
    else
        region.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);

    // The region cut into the tokens the request was made of: a reported
    // word is found as a whole token, with the request's own quotation
    // marks, in request order. selectedText keeps one character per position.
    QStringList tokens;
    split_text_to_tokens(normalise_quotes(region.selectedText()), tokens);
    QVector<int> offsets;
    offsets.reserve(tokens.size() + 1);
    // offsets holds each token's start in the region and then the region's length, so offsets.at(i
    // + 1) is token i's end. Tokens of lengths 3, 1 and 3 give offsets 0, 3, 4, 7.
    int offset = 0;
    for (const QString &token : qAsConst(tokens)) {
        offsets.append(offset);
        offset += token.size();
    }
    offsets.append(offset);

    // characterCount includes the closing paragraph separator, so this is the last position a
    // cursor can take.
    const int document_end = document->characterCount() - 1;
    int next_token = 0;
    int marked = 0;
    // The marks are drawn once, when the last is laid.
    std::optional<ErrorMarks::Hold> hold(std::in_place, ErrorMarks::of(editor_));
    // words is a QMap, so entries come in id order; the search resumes after the last matched
    // token, so a word reported twice matches two occurrences in turn.
    for (const WordSuggestion &word : words) {
        // Such words neither get a mark nor move the search on.
        if (word.word.isEmpty() || (in_personal_dictionary_ && in_personal_dictionary_(word.word)))
            continue;
        int found = -1;
        for (int i = next_token; i < tokens.size(); ++i) {
            if (tokens.at(i) == word.word) {
                found = i;
                break;
            }
        }
        // next_token stays put, so later words are still searched from the same place.
        if (found < 0) {
            qDebug() << "CorrectionController::apply_spelling_results - word" << word.id
                     << "not found, skipped";
            continue;
        }
        next_token = found + 1;
        // A correct word still moves the search past its token, though it gets no mark.
        if (word.error_type == SpellErrorType::NoError)
            continue;

        const int start = region_start + offsets.at(found);
        int end = region_start + offsets.at(found + 1);
        // Merged also covers the next token, the gap before the word it joins; the guard keeps
        // found + 2 within offsets, whose last index is tokens.size(). With offsets 0, 3, 4, 7 and
        // found 0 the mark spans region positions 0 to 4.
        if (word.error_type == SpellErrorType::Merged && found + 1 < tokens.size())
            end = region_start + offsets.at(found + 2); // the gap up to the next word
        else if (word.error_type == SpellErrorType::Dp)
            end = qMin(end + 1, document_end);
        QTextCursor mark(document);
        mark.setPosition(start);
        mark.setPosition(end, QTextCursor::KeepAnchor);
        mark_error_word(mark, prefs_->get_error_color(int(word.error_type)));
        ++marked;
    }
    // Releasing the hold draws all laid marks at once.
    hold.reset();
    qDebug() << "CorrectionController::apply_spelling_results -" << marked << "of" << words.size()
             << "words marked";

    // Every record is handed over, marked or not, so the menu can look up neighbours by id.
    host_->set_suggestions(words);
    host_->after_reply();
    // The caret moves to the end of the corrected area.
    if (area) {
        QTextCursor caret = editor_->textCursor();
        caret.setPosition(correction_area_.selectionEnd());
        editor_->setTextCursor(caret);
    }
}

void CorrectionController::clear_error_marks()
{
    ErrorMarks::of(editor_)->clear();
}

bool CorrectionController::on_apply_approve(QString &text)
{
    host_->hide_tool_windows();
    // Tool windows are hidden even when the call is refused.
    if (correcting_)
        return false;
    text = editor_->toPlainText().trimmed();
    if (text.isEmpty()) {
        host_->show_message_box(QLatin1String(kNoText));
        return false;
    }
    // Marks are cleared before the text is handed on.
    clear_error_marks();
    return true;
}

void CorrectionController::mark_error_word(const QTextCursor &cursor, const QString &color)
{
    ErrorMarks::of(editor_)->mark(cursor, color);
}

void CorrectionController::paint_text_background(const QTextCursor &cursor, const QString &color)
{
    ErrorMarks::of(editor_)->paint_area(cursor, color);
}
