#include "ReadingController.h"

#include "CmTextEdit.h"
#include "ExtraSelectionLayers.h"
#include "OPreferences.h"
#include "PhraseSplit.h"
#include "SpeechClient.h"
#include "SpellingTokens.h"

#include <QCoreApplication>
#include <QDebug>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <QTextEdit>

namespace {

const QString kDefaultWordColor = QStringLiteral("#FFFF00");
const QString kDefaultPhraseColor = QStringLiteral("#87CEEB");

// The last letter or digit before `pos`; -1 when there is none.
int last_letter_or_digit_before(const QString &text, int pos)
{
    for (int i = qMin(pos, text.size()) - 1; i >= 0; --i) {
        if (is_letter_or_digit(text.at(i)))
            return i;
    }
    return -1;
}

// The first letter or digit at or after `pos`; -1 when there is none.
int first_letter_or_digit_from(const QString &text, int pos)
{
    for (int i = qMax(pos, 0); i < text.size(); ++i) {
        if (is_letter_or_digit(text.at(i)))
            return i;
    }
    return -1;
}

// A cursor's selected text with one character per document position:
// paragraph and line separators become line feeds, no-break spaces blanks
// and embedded objects blanks.
QString plain_characters(const QString &selected)
{
    QString text = selected;
    for (QChar &c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
        case QChar::ObjectReplacementCharacter:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

// The whole document, one character per position.
QString document_characters(QTextDocument *document)
{
    QTextCursor all(document);
    all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    return plain_characters(all.selectedText());
}

} // namespace

ReadingController::ReadingController(QTextEdit *editor, OSpeech *speech, OPreferences *prefs,
                                     const QSet<QString> &abbreviations, QObject *parent)
    : QObject(parent),
      editor_(editor),
      client_(new SpeechClient(speech, this)),
      prefs_(prefs),
      abbreviations_(abbreviations),
      word_brush_(QColor(kDefaultWordColor)),
      phrase_brush_(QColor(kDefaultPhraseColor))
{
    if (prefs_) {
        set_word_highlighting_color(prefs_->get_word_highlighting_color());
        set_phrase_highlighting_color(prefs_->get_phrase_highlighting_color());
    }
    connect(client_, &SpeechClient::wordStarted, this, &ReadingController::on_word);
    connect(client_, &SpeechClient::finished, this, &ReadingController::on_finished);
    if (editor_) {
        connect(editor_, &QTextEdit::cursorPositionChanged, this, &ReadingController::on_caret_moved);
        // Select All where the caret already ends moves no caret, yet the
        // selection is the learner's.
        connect(editor_, &QTextEdit::selectionChanged, this, &ReadingController::on_caret_moved);
        // A click or Ctrl+End where the caret already is moves nothing, yet
        // puts the caret there as much as a move does.
        editor_->installEventFilter(this);
        editor_->viewport()->installEventFilter(this);
    }
}

ReadingController::~ReadingController()
{
    shut_down();
}

QString ReadingController::nothing_to_read_message()
{
    return QCoreApplication::translate("TextEdit",
                                       "There's no text selected.\n\nSelect some text or place the cursor\n"
                                       "before the text to read aloud.");
}

bool ReadingController::speaking() const
{
    return client_->speaking();
}

void ReadingController::set_word_highlighting_color(const QString &name)
{
    const QColor color(name);
    if (color.isValid())
        word_brush_ = QBrush(color);
    apply_highlights();
}

void ReadingController::set_phrase_highlighting_color(const QString &name)
{
    const QColor color(name);
    if (color.isValid())
        phrase_brush_ = QBrush(color);
    apply_highlights();
}

bool ReadingController::dual_highlighting() const
{
    return prefs_ && prefs_->get_dual_highlighting();
}

void ReadingController::shut_down()
{
    if (shut_down_)
        return;
    shut_down_ = true;
    watch_document(false);
    client_->stop();
    client_->release();
}

// --- Commands ---

void ReadingController::voice_text()
{
    if (shut_down_)
        return;
    if (speaking()) {
        stop_requested_ = true;
        client_->stop();  // the end of speech arrives as a notice
        return;
    }
    start_reading();
}

void ReadingController::read_from(int position)
{
    if (shut_down_ || !editor_ || speaking())
        return;
    caret_taken_ = false;
    move_caret(position);
    start_reading();
}

bool ReadingController::start_reading()
{
    if (!editor_)
        return false;
    // What is read: see CmTextEdit::action_area.
    QTextCursor area;
    CmTextEdit::action_area(editor_->textCursor(), area);
    const int start = area.anchor();
    const QString selected = area.selectedText();
    const QString characters = plain_characters(selected);
    int lead = 0;
    while (lead < characters.size() && characters.at(lead).isSpace())
        ++lead;
    int tail = characters.size();
    while (tail > lead && characters.at(tail - 1).isSpace())
        --tail;
    if (tail == lead) {
        emit message(nothing_to_read_message());
        return false;
    }

    // A text that ends while paused or after a phrase jump may still be
    // highlighted: it gives way to the new one. Read from anywhere but the
    // word the pause waits at, it is a new reading, not a resume.
    if (!reading() || start + lead != word_position()) {
        pause_pending_ = false;
        pause_position_ = -1;
        pause_count_ = 0;
    }
    clear_word();
    clear_phrase();
    reading_text_ = characters.mid(lead, tail - lead);
    reading_text_.replace(QLatin1Char('-'), QLatin1Char(' '));  // hyphens are read as blanks
    document_text_ = selected.mid(lead, tail - lead);
    read_start_ = start + lead;
    word_index_ = 0;
    heard_end_ = 0;
    phrase_start_ = -1;
    phrase_end_ = -1;
    stop_requested_ = false;
    caret_taken_ = false;
    move_caret(read_start_);
    emit speakingChanged(true);
    emit aboutToSpeak();
    watch_document(true);
    if (client_->speak(reading_text_) != 0) {
        qCritical() << "ReadingController::voice_text - the speech service did not take the text";
        watch_document(false);
        read_start_ = -1;
        reading_text_.clear();
        document_text_.clear();
        emit speakingChanged(false);
        return false;
    }
    return true;
}

void ReadingController::reset_reading_actions()
{
    playing_ = false;
    phrase_backward_ = false;
    phrase_forward_ = false;
}

void ReadingController::play()
{
    if (shut_down_ || playing_ || phrase_forward_ || phrase_backward_) {
        emit statesChanged();
        return;
    }
    playing_ = true;
    // Reading starts from the caret, which a pause has left at the paused word.
    start_reading();
    playing_ = speaking();
    if (playing_) {
        paused_ = false;
        stopped_ = false;
    }
    emit statesChanged();
}

void ReadingController::pause()
{
    if (!shut_down_ && !paused_ && !stopped_ && speaking()) {
        paused_ = true;
        stop_requested_ = true;
        client_->stop();  // the end of speech keeps the word for a resume
        reset_reading_actions();
    }
    emit statesChanged();
}

void ReadingController::stop()
{
    if (!shut_down_ && !stopped_) {
        stopped_ = true;
        reset_reading_actions();
        if (speaking()) {
            stop_requested_ = true;
            client_->stop();  // the end of speech ends the reading
        } else if (reading()) {
            // Paused, or waiting after a phrase jump: nothing is spoken that
            // could end the reading, so it ends here.
            paused_ = false;
            finish_reading();
            emit speakingChanged(false);
        }
    }
    emit statesChanged();
}

void ReadingController::leave_reading_mode()
{
    if (speaking()) {
        stop_requested_ = true;
        client_->stop();
    }
    stopped_ = false;
    paused_ = false;
    reset_reading_actions();
    if (!speaking() && reading()) {
        finish_reading();
        emit speakingChanged(false);
    }
    emit statesChanged();
}

bool ReadingController::read_phrase(int start, int end, bool forward)
{
    QTextCursor selection(editor_->document());
    selection.setPosition(start);
    selection.setPosition(end, QTextCursor::KeepAnchor);
    set_reader_caret(selection);
    start_reading();
    const bool speaking_now = speaking();
    (forward ? phrase_forward_ : phrase_backward_) = speaking_now;
    if (paused_) {
        paused_ = !speaking_now;
        if (!paused_)
            pause_count_ = 0;
    }
    if (stopped_)
        stopped_ = !speaking_now;
    return speaking_now;
}

void ReadingController::backward_phrase()
{
    // The jumps work while reading is paused or stopped, not while it plays.
    if (shut_down_ || !editor_ || phrase_backward_ || phrase_forward_ || playing_ || speaking()) {
        emit statesChanged();
        return;
    }
    const QTextCursor caret = editor_->textCursor();
    const QString text = document_characters(editor_->document());
    const int from = qMax(caret.selectionStart(), 0);
    int start = -1;
    int end = -1;
    bool found = false;
    if (from > 0 && !text.trimmed().isEmpty()) {
        // The phrase the caret is in, from a letter or digit inside it.
        const QChar before = text.at(from - 1);
        const bool after_mark = is_phrase_mark(before)
                                || ((before == QLatin1Char(' ') || before == QLatin1Char('\n')
                                     || before == QLatin1Char('\t'))
                                    && from >= 2 && is_phrase_mark(text.at(from - 2)));
        int target = -1;
        int next = after_mark ? -1 : first_letter_or_digit_from(text, from);
        if (next >= 0) {
            target = next + 1 < text.size() ? next + 1 : next;
        } else {
            const int last = last_letter_or_digit_before(text, from);
            if (last >= 0)
                target = last > 0 ? last - 1 : last;
        }
        if (target > 0 && split_phrase_at(target, text, start, end, abbreviations_) && start >= 1
            && end > start) {
            // The phrase before it.
            const int last = last_letter_or_digit_before(text, start);
            if (last >= 0) {
                start = -1;
                end = -1;
                found = split_phrase_at(qMax(last - 1, 0), text, start, end, abbreviations_) && start >= 0
                        && end > start;
            }
        }
    }
    if (!found || !read_phrase(start, end, false))
        phrase_backward_ = false;
    emit statesChanged();
}

void ReadingController::forward_phrase()
{
    if (shut_down_ || !editor_ || phrase_forward_ || phrase_backward_ || playing_ || speaking()) {
        emit statesChanged();
        return;
    }
    const QTextCursor caret = editor_->textCursor();
    const QString text = document_characters(editor_->document());
    int from = qMax(caret.selectionEnd(), 0);
    if (from > 0 && from < text.size() && !is_letter_or_digit(text.at(from))) {
        // Just after a phrase's last word: that phrase is the caret's.
        const int last = last_letter_or_digit_before(text, from);
        if (last > 0)
            from = last - 1;
    }
    // The caret's phrase runs from the start of its word to its end.
    QTextCursor word(editor_->document());
    word.setPosition(qMin(from, text.size()));
    if (CmTextEdit::select_word(word))
        from = word.selectionStart();
    bool found = false;
    int start = -1;
    int end = -1;
    const QString rest = text.mid(from);
    if (split_phrase_at(0, rest, start, end, abbreviations_) && start >= 0 && end > start) {
        const int next = first_letter_or_digit_from(rest, end);
        if (next >= 0) {
            start = -1;
            end = -1;
            found = split_phrase_at(next, rest, start, end, abbreviations_) && start >= 0 && end > start;
        }
    }
    if (!found || !read_phrase(from + start, from + end, true))
        phrase_forward_ = false;
    emit statesChanged();
}

// --- Speech notices ---

int ReadingController::word_position() const
{
    int position = read_start_ + word_index_;
    if (word_index_ >= 0 && word_index_ < reading_text_.size()
        && !is_letter_or_digit(reading_text_.at(word_index_)))
        ++position;
    return position;
}

void ReadingController::on_word(int position, int length)
{
    if (shut_down_ || read_start_ < 0 || !editor_)
        return;
    if (document_ != editor_->document()) {
        end_after_edit();  // the editor shows another document now
        return;
    }
    if (position < 0 || position >= reading_text_.size()) {
        qDebug() << "ReadingController::on_word - a word position outside the text was skipped";
        return;
    }
    if (length != 0) {
        word_index_ = position;
        int end = qMin(position + qMax(length, 0), reading_text_.size());
        while (end < reading_text_.size() && is_letter_or_digit(reading_text_.at(end)))
            ++end;
        heard_end_ = qMax(heard_end_, end);
    }
    clear_word();
    if (dual_highlighting()) {
        if (split_phrase_at(word_index_, reading_text_, phrase_start_, phrase_end_, abbreviations_)) {
            clear_phrase();
            int p = phrase_start_ >= 0 ? read_start_ + phrase_start_ : -1;
            if (pause_pending_ && p >= 0 && pause_position_ >= 0 && pause_position_ < p) {
                // The phrase resumed after a pause is painted from where it began.
                if (!phrase_forward_)
                    p = pause_position_;
                pause_pending_ = false;
                paused_ = false;
                emit statesChanged();
            }
            const int phrase_end = read_start_ + phrase_end_;
            if (highlighted_phrase_end_ != phrase_end) {
                pause_count_ = 0;
                pause_position_ = -1;
            }
            if (p >= 0 && phrase_end_ >= 0) {
                show_phrase(p, phrase_end);
                move_caret(phrase_end);
            }
        }
    } else {
        // Dual highlighting was switched off while reading.
        clear_phrase();
        phrase_start_ = -1;
        phrase_end_ = -1;
        move_caret(word_position());
    }
    highlight_word(word_position());
    apply_highlights();
}

bool ReadingController::words_left() const
{
    return first_letter_or_digit_from(reading_text_, heard_end_) >= 0;
}

void ReadingController::on_finished()
{
    if (shut_down_ || read_start_ < 0)
        return;
    // Ended without being asked to while words were left: another client
    // took the speech service over.
    const bool taken_over = !stop_requested_ && words_left();
    stop_requested_ = false;
    const bool resume = !taken_over && (paused_ || (!stopped_ && (phrase_forward_ || phrase_backward_)));
    if (resume) {
        wait_for_resume();
    } else {
        paused_ = false;
        finish_reading();
    }
    emit speakingChanged(false);
    reset_reading_actions();
    emit statesChanged();
}

void ReadingController::wait_for_resume()
{
    clear_word();
    const int position = word_position();
    highlight_word(position);
    apply_highlights();
    move_caret(position);
    if (paused_) {
        pause_pending_ = true;
        if (pause_count_ == 0 && phrase_start_ >= 0)
            pause_position_ = read_start_ + phrase_start_;
        ++pause_count_;
    }
}

void ReadingController::finish_reading()
{
    const bool same_document = editor_ && document_ == editor_->document();
    watch_document(false);
    clear_word();
    clear_phrase();
    apply_highlights();
    if (read_start_ >= 0 && same_document)
        move_caret(read_start_ + word_index_);
    read_start_ = -1;
    word_index_ = 0;
    heard_end_ = 0;
    reading_text_.clear();
    document_text_.clear();
    phrase_start_ = -1;
    phrase_end_ = -1;
    highlighted_phrase_start_ = -1;
    highlighted_phrase_end_ = -1;
    pause_pending_ = false;
    pause_position_ = -1;
    pause_count_ = 0;
    if (speaking()) {
        stop_requested_ = true;
        client_->stop();  // its end notice finds nothing being read
    }
}

// --- Highlights ---

void ReadingController::show_phrase(int start, int end)
{
    if (!editor_)
        return;
    const int last = editor_->document()->characterCount() - 1;
    start = qBound(0, start, last);
    end = qBound(start, end, last);
    phrase_cursor_ = QTextCursor(editor_->document());
    phrase_cursor_.setPosition(start);
    phrase_cursor_.setPosition(end, QTextCursor::KeepAnchor);
    highlighted_phrase_start_ = start;
    highlighted_phrase_end_ = end;
}

void ReadingController::clear_phrase()
{
    phrase_cursor_ = QTextCursor();
}

bool ReadingController::highlight_word(int position)
{
    if (!editor_ || position < 0 || position >= editor_->document()->characterCount() - 1)
        return false;
    QTextCursor word(editor_->document());
    word.setPosition(position);
    // No highlight for special runs such as mail addresses.
    if (!CmTextEdit::select_word(word))
        return false;
    word_cursor_ = word;
    return true;
}

void ReadingController::clear_word()
{
    word_cursor_ = QTextCursor();
}

void ReadingController::apply_highlights()
{
    if (!editor_)
        return;
    QList<QTextEdit::ExtraSelection> highlights;
    auto add = [&highlights](const QTextCursor &cursor, const QBrush &brush) {
        if (cursor.isNull() || !cursor.hasSelection())
            return;
        QTextEdit::ExtraSelection selection;
        selection.cursor = cursor;
        selection.format.setBackground(brush);
        highlights.append(selection);
    };
    add(phrase_cursor_, phrase_brush_);
    add(word_cursor_, word_brush_);
    set_selection_layer(editor_, SelectionLayer::Reading, highlights);
}

void ReadingController::move_caret(int position)
{
    if (!editor_ || caret_taken_)
        return;
    QTextCursor caret(editor_->document());
    caret.setPosition(qBound(0, position, editor_->document()->characterCount() - 1));
    set_reader_caret(caret);
    editor_->ensureCursorVisible();
}

void ReadingController::set_reader_caret(const QTextCursor &caret)
{
    if (learner_caret_.isNull())
        learner_caret_ = editor_->textCursor();
    moving_caret_ = true;
    editor_->setTextCursor(caret);
    moving_caret_ = false;
}

void ReadingController::give_caret_back()
{
    QTextCursor caret = learner_caret_;
    learner_caret_ = QTextCursor();
    if (!editor_ || caret.isNull() || caret.document() != editor_->document())
        return;
    // Where the learner's caret stood, without the selection that was read.
    caret.clearSelection();
    moving_caret_ = true;
    editor_->setTextCursor(caret);
    moving_caret_ = false;
}

void ReadingController::on_caret_moved()
{
    if (moving_caret_)
        return;
    // Moved by the learner or by an edit of the program: the caret is
    // nobody's to give back.
    learner_caret_ = QTextCursor();
    if (reading())
        caret_taken_ = true;
}

bool ReadingController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (reading())
            caret_taken_ = true;
        // The left and middle buttons put the caret where they press.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::RightButton)
            learner_caret_ = QTextCursor();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
            || key == Qt::Key_Meta || key == Qt::Key_AltGr)
            break;
        if (reading())
            caret_taken_ = true;
        // The key goes where the learner's caret is, not the reader's.
        give_caret_back();
        break;
    }
    case QEvent::InputMethod: {
        // Text composed by an input method, as a key's text.
        const auto *input = static_cast<QInputMethodEvent *>(event);
        if (input->commitString().isEmpty() && input->preeditString().isEmpty())
            break;
        if (reading())
            caret_taken_ = true;
        give_caret_back();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- Edits while reading ---

void ReadingController::watch_document(bool on)
{
    if (document_)
        disconnect(document_, &QTextDocument::contentsChange, this,
                   &ReadingController::on_contents_change);
    document_ = nullptr;
    if (on && editor_) {
        document_ = editor_->document();
        connect(document_, &QTextDocument::contentsChange, this,
                &ReadingController::on_contents_change);
    }
}

void ReadingController::on_contents_change(int from, int removed, int added)
{
    if (read_start_ < 0 || !document_)
        return;
    // Format changes (error marks, the user's formatting) keep the text.
    bool edited = removed != added;
    const int end = read_start_ + document_text_.size();
    for (int i = qMax(from, read_start_); !edited && i < qMin(from + added, end); ++i)
        edited = document_->characterAt(i) != document_text_.at(i - read_start_);
    if (!edited)
        return;
    qDebug() << "ReadingController - the document was edited while reading; reading ends";
    end_after_edit();
}

void ReadingController::end_after_edit()
{
    // The edit left the caret where its text went (the learner's key, a
    // paste, Undo): the next key goes there too.
    caret_taken_ = true;
    paused_ = false;
    finish_reading();
    emit speakingChanged(false);
    reset_reading_actions();
    emit statesChanged();
}
