#include "PredictionTyping.h"

#include "ErrorMarks.h"
#include "OPreferences.h"
#include "PhraseSplit.h"
#include "ScreenPlacement.h"
#include "SpeechClient.h"
#include "WpAlgo.h"
#include "WpWidget.h"
#include "WpWindow.h"

#include <QDebug>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <utility>

namespace {

const QString kBlank = QStringLiteral(" ");

bool is_apostrophe_like(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QChar(0x2019);
}

QString with_apostrophes(QString text)
{
    text.replace(QLatin1Char('`'), QLatin1Char('\''));
    return text;
}

const QRegularExpression &sentence_end()
{
    static const QRegularExpression re(QStringLiteral("[.?!:;]"));
    return re;
}

// A Latin-1 key code that ends a word.
bool is_latin1_word_end(int key)
{
    return (key >= Qt::Key_nobreakspace && key <= Qt::Key_currency) || key == Qt::Key_notsign
           || key == Qt::Key_hyphen || key == Qt::Key_acute || key == Qt::Key_mu
           || key == Qt::Key_Agrave || key == Qt::Key_Aacute;
}

} // namespace

QStringList WpAlgoCandidates::predict(const PredictionRequest &r)
{
    QStringList out;
    if (algo_)
        algo_->predict(out, r.capitalise, r.prefix, r.w1, r.w2, r.w3, r.context);
    return out;
}

int WpAlgoCandidates::set_candidates_number(int n)
{
    return algo_ ? algo_->set_candidates_number(n) : -1;
}

PredictionTyping::PredictionTyping(CmTextEdit *editor, std::unique_ptr<CandidateSource> candidates,
                                   QWidget *main_window)
    : editor_(editor),
      preferences_(editor->services().prefs),
      candidates_(std::move(candidates))
{
    window_ = new WpWindow(main_window);
    widget_ = new WpWidget(preferences_, editor->services().speech, editor->services().examples);
    window_->set_widget(widget_);
    // Sized to its rows now: the first placement reads the window's width
    // before it was ever shown.
    window_->adjustSize();
    feedback_ = new SpeechClient(editor->services().speech, this);
    desktop_width_ = editor->desktop_width();
    small_screen_ = editor->is_small_screen();

    connect(widget_, &WpWidget::candidateChosen, this, &PredictionTyping::insert_candidate);
    connect(window_, &WpWindow::windowHidden, this, [this] {
        set_prediction_window_shown(false);
        if (keeping_candidates_)
            return;
        // Closed with its close button, or hidden: what it offered is not
        // offered any more, F1 to F8 insert nothing until the next
        // prediction shows it again.
        predicted_ahead_ = false;
        prediction_valid_ = false;
        widget_->clear_rows();
    });
    connect(editor_, &QTextEdit::cursorPositionChanged, this,
            &PredictionTyping::on_cursor_position_changed);
    if (main_window)
        main_window->installEventFilter(this);
    // A top-level editor moves by itself; inside a main window it moves and
    // is resized with its tool bars.
    if (editor_ != main_window)
        editor_->installEventFilter(this);
    follow_timer_.setParent(this);
    follow_timer_.setObjectName(QStringLiteral("follow_timer"));
    follow_timer_.setSingleShot(true);
    follow_timer_.setInterval(0);
    connect(&follow_timer_, &QTimer::timeout, this, &PredictionTyping::follow_caret_line);
    reshow_timer_.setParent(this);
    reshow_timer_.setObjectName(QStringLiteral("reshow_timer"));
    reshow_timer_.setSingleShot(true);
    reshow_timer_.setInterval(10);
    // The window hidden for a new number of rows comes back, unless what it
    // offered went meanwhile (prediction switched off, the candidates
    // dropped) or the main window was minimised: hide_prediction() and
    // follow_minimise() stop the timer.
    connect(&reshow_timer_, &QTimer::timeout, this, &PredictionTyping::show_window);
    // Scrolling moves the caret's line too (as the editor brings the caret
    // into view after a key).
    for (QScrollBar *bar : {editor_->verticalScrollBar(), editor_->horizontalScrollBar()})
        connect(bar, &QAbstractSlider::valueChanged, &follow_timer_,
                static_cast<void (QTimer::*)()>(&QTimer::start));
    connect(editor_, &QTextEdit::textChanged, this, &PredictionTyping::on_textChanged);
}

PredictionTyping::~PredictionTyping()
{
    // A window without a main window to own it goes with the typing.
    if (window_ && !window_->parent())
        delete window_.data();
}

void PredictionTyping::tell_hook()
{
    auto *host = dynamic_cast<CmTextEditHost *>(editor_->parentWidget());
    if (host)
        host->set_hook_prediction_window(prediction_window_shown_ ? window_.data() : nullptr);
}

bool PredictionTyping::standalone() const
{
    return preferences_ && preferences_->get_standalone_window();
}

bool PredictionTyping::speech_feedback() const
{
    return preferences_ && preferences_->get_speech_feedback();
}

TypingKey PredictionTyping::classify_key(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_QuoteLeft)
        return TypingKey::Backtick;
    // Keys of the number pad count as the keys they stand for.
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return TypingKey::Modified;
    if (key == Qt::Key_Space)
        return TypingKey::Blank;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_Apostrophe)
        return TypingKey::WordCharacter;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return TypingKey::Erase;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return TypingKey::Digit;
    const bool ascii_punctuation = key >= Qt::Key_Exclam && key <= Qt::Key_AsciiTilde
                                   && !(key >= Qt::Key_A && key <= Qt::Key_Z)
                                   && !(key >= 'a' && key <= 'z');
    if (ascii_punctuation || key == Qt::Key_Tab || key == Qt::Key_Backtab
        || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Insert
        || is_latin1_word_end(key) || key == Qt::Key_Dead_Circumflex)
        return TypingKey::WordEnd;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F8)
        return TypingKey::CandidateKey;
    if (key == Qt::Key_Shift)
        return TypingKey::ShiftOnly;
    return TypingKey::Other;
}

bool PredictionTyping::handle_key(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const TypingKey kind = classify_key(key, event->modifiers());
    handling_key_ = true;
    predicted_for_key_ = false;
    switch (kind) {
    case TypingKey::Backtick: {
        // Predicted as for the apostrophe it becomes, then typed as one.
        if (prediction_on_)
            on_word_key(QLatin1Char('\''), true);
        QTextCursor caret = editor_->textCursor();
        caret.insertText(QStringLiteral("'"));
        editor_->setTextCursor(caret);
        editor_->set_word_continues(true);
        return true;
    }
    case TypingKey::Modified:
        return false;
    case TypingKey::Blank:
        if (prediction_on_ || speech_feedback())
            word_completed();
        editor_->set_word_continues(false);
        return false;
    case TypingKey::WordCharacter:
        if (prediction_on_) {
            // The letter's case as typed (Shift and Caps Lock), else Shift.
            const QString text = event->text();
            const bool upper = text.size() == 1 && text.at(0).isLetter()
                                   ? text.at(0).isUpper()
                                   : modifiers == Qt::ShiftModifier;
            const QChar ch = key == Qt::Key_Apostrophe ? QLatin1Char('\'') : QChar(key);
            on_word_key(ch, upper);
        }
        editor_->set_word_continues(true);
        return false;
    case TypingKey::Erase:
        if (prediction_on_)
            on_erase_key(modifiers == Qt::NoModifier, key == Qt::Key_Delete);
        editor_->set_word_continues(false);
        return false;
    case TypingKey::WordEnd:
    case TypingKey::Digit:
        if (prediction_on_)
            clear_or_hide();
        if (speech_feedback())
            speak_last_word();
        editor_->set_word_continues(kind == TypingKey::Digit);
        return false;
    case TypingKey::CandidateKey:
        if (prediction_on_)
            insert_candidate(key - Qt::Key_F1);
        return false;
    case TypingKey::ShiftOnly:
        return false;
    case TypingKey::Other:
        editor_->set_word_continues(false);
        return false;
    }
    return false;
}

QString PredictionTyping::typed_word_before(const QTextCursor &caret, QTextCursor *word) const
{
    const int p = caret.position();
    const QTextBlock block = caret.block();
    const QString text = block.text();
    const int at = p - block.position(); // the caret within its block
    *word = caret;
    word->clearSelection();
    if (at <= 0)
        return QString();
    auto select_at = [&](int i, QTextCursor *out) {
        QTextCursor c(caret.document());
        c.setPosition(block.position() + i);
        const bool ok = CmTextEdit::select_word(c);
        *out = c;
        return ok;
    };
    QTextCursor found;
    int start = -1;
    if (select_at(at - 1, &found)) {
        start = found.selectionStart();
    } else if (at >= 2 && is_apostrophe_like(text.at(at - 1)) && select_at(at - 2, &found)
               && found.selectionEnd() >= p - 1) {
        start = found.selectionStart();
    }
    if (start < 0 || start >= p)
        return QString();
    word->setPosition(start);
    word->setPosition(p, QTextCursor::KeepAnchor);
    return with_apostrophes(text.mid(start - block.position(), p - start));
}

void PredictionTyping::on_word_key(QChar ch, bool shift)
{
    QTextCursor k;
    const QString prefix =
        typed_word_before(editor_->textCursor(), &k) + (shift ? ch.toUpper() : ch.toLower());
    const Context c = context_words(k, !prediction_on_);
    PredictionRequest request{c.capitalise, prefix, c.w1, c.w2, c.w3, c.context};
    predict(request, false, true);
    predicted_ahead_ = false;
}

void PredictionTyping::word_completed()
{
    const QTextCursor k = editor_->textCursor();
    const Context c = context_words(k, !prediction_on_);
    if (c.w1.isEmpty()) {
        if (prediction_on_)
            clear_or_hide();
        return;
    }
    if (speech_feedback() && editor_->word_continues()) {
        feedback_->speak(c.w1);
    }
    if (!prediction_on_)
        return;
    if (preferences_ && preferences_->get_predict_ahead()) {
        PredictionRequest request{c.capitalise, QString(), c.w1, c.w2, c.w3, c.context};
        predict(request, !standalone(), !speech_feedback());
        predicted_ahead_ = true;
    } else {
        widget_->clear_rows();
        prediction_valid_ = false;
        predicted_ahead_ = false;
        if (!standalone())
            word_prediction_output_suggestions(true);
    }
}

void PredictionTyping::on_erase_key(bool plain, bool is_delete)
{
    const QTextCursor caret = editor_->textCursor();
    if (!plain || caret.hasSelection())
        return;
    const int p = caret.position();
    if (p == 0 && !is_delete)
        return;
    // The character that goes and the word it belongs to.
    QTextCursor erased(editor_->document());
    erased.setPosition(is_delete ? p : p - 1);
    const bool in_word = CmTextEdit::select_word(erased);
    if (!in_word) {
        clear_or_hide();
        return;
    }
    if (editor_->error_marks()->is_marked(erased.selectionEnd() - 1)) {
        // A marked word being mended predicts nothing. Its mark follows the
        // edit as with prediction off: the rest of the word stays marked,
        // and Undo brings it back whole.
        clear_or_hide();
        return;
    }
    // The prefix is the word up to where the caret will be.
    QTextCursor after(editor_->document());
    after.setPosition(is_delete ? p : p - 1);
    QTextCursor k;
    const QString prefix = typed_word_before(after, &k);
    if (prefix.isEmpty()) {
        clear_or_hide();
        return;
    }
    const Context c = context_words(k, false);
    PredictionRequest request{c.capitalise, prefix, c.w1, c.w2, c.w3, c.context};
    predict(request, !standalone(), true);
    predicted_ahead_ = false;
}

void PredictionTyping::speak_last_word()
{
    if (!editor_->word_continues())
        return;
    const Context c = context_words(editor_->textCursor(), true);
    if (!c.w1.isEmpty())
        feedback_->speak(c.w1);
}

bool PredictionTyping::find_word_backward(const QTextCursor &from, QTextCursor *word)
{
    QTextCursor selected = CmTextEdit::find_word_char(from, true);
    if (selected.isNull() || !CmTextEdit::select_word(selected))
        return false;
    *word = selected;
    return true;
}

PredictionTyping::Context PredictionTyping::context_words(const QTextCursor &k,
                                                          bool first_only) const
{
    Context c;
    QTextCursor w1;
    if (!find_word_backward(k, &w1))
        return c;
    if (has_sentence_end_between(w1.selectionEnd(), k.selectionStart())) {
        c.capitalise = true;
        return c;
    }
    c.w1 = w1.selectedText();
    if (first_only)
        return c;
    QTextCursor w2;
    if (!find_word_backward(w1, &w2) || has_sentence_end_between(w2.selectionEnd(), w1.selectionStart()))
        return c;
    c.w2 = w2.selectedText();
    QTextCursor w3;
    if (!find_word_backward(w2, &w3) || has_sentence_end_between(w3.selectionEnd(), w2.selectionStart()))
        return c;
    c.w3 = w3.selectedText();

    // The sentence before the word being typed, at most 300 characters.
    const int q = k.selectionStart();
    QString t = text_between(qMax(0, q - kContextChars), q);
    if (t.isEmpty())
        return c;
    int i = t.size() - 1;
    while (i >= 0 && (t.at(i).isLetterOrNumber() || t.at(i) == QLatin1Char(',')))
        --i;
    if (i < 1)
        return c;
    const int s = sentence_start(i, t);
    t.truncate(i);
    if (!t.isEmpty())
        c.context = s < 0 ? t : t.mid(s);
    return c;
}

int PredictionTyping::sentence_start(int pos, const QString &text) const
{
    // The phrase rule of reading aloud: a full stop in "3.50", "a.m.", an
    // initial or "Mr." does not start a new sentence.
    int start = -1;
    int end = -1;
    split_phrase_at(pos, text, start, end, abbreviation_words(editor_->services().abbreviations));
    return start;
}

QString PredictionTyping::text_between(int from, int to) const
{
    QTextCursor c(editor_->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

bool PredictionTyping::has_sentence_end_between(int from, int to) const
{
    if (from < 0 || to < 0 || from > to)
        return true;
    if (from == to) {
        from = qMax(0, from - 1);
        ++to;
    }
    to = qMin(to, editor_->document()->characterCount() - 1);
    if (from >= to)
        return false;
    return text_between(from, to).contains(sentence_end());
}

void PredictionTyping::predict(const PredictionRequest &request, bool force, bool reset)
{
    const QStringList list = candidates_ ? candidates_->predict(request) : QStringList();
    for (int i = 0; i < WpWidget::kRows; ++i)
        widget_->set_row_text(i < list.size() ? list.at(i) : QString(), i, reset && i == 0);
    // The candidates belong to the caret as it is now; the cursor follows
    // the edit of the key being handled.
    prediction_cursor_ = editor_->textCursor();
    prediction_cursor_.clearSelection();
    prediction_valid_ = true;
    predicted_for_key_ = handling_key_;
    prediction_line_ = prediction_cursor_.block().text();
    QTextDocument *document = editor_->document();
    if (watched_document_ != document) {
        if (watched_document_)
            disconnect(watched_document_, &QTextDocument::contentsChange, this,
                       &PredictionTyping::on_contents_change);
        watched_document_ = document;
        connect(document, &QTextDocument::contentsChange, this,
                &PredictionTyping::on_contents_change);
    }
    word_prediction_output_suggestions(force);
}

bool PredictionTyping::prediction_current() const
{
    if (!prediction_valid_ || prediction_cursor_.isNull()
        || prediction_cursor_.document() != editor_->document())
        return false;
    const QTextCursor caret = editor_->textCursor();
    return !caret.hasSelection() && caret.position() == prediction_cursor_.position();
}

void PredictionTyping::key_done()
{
    // The text the candidates belong to, with the key's own edit.
    if (predicted_for_key_ && prediction_valid_)
        prediction_line_ = prediction_cursor_.block().text();
    handling_key_ = false;
    predicted_for_key_ = false;
}

void PredictionTyping::on_contents_change(int position, int removed, int added)
{
    if (!prediction_valid_)
        return;
    // Text changed by anything but the key the candidates were predicted
    // for. A change of the same length may be one of formats alone, which
    // leaves the text of the caret's line as it was.
    const bool other_edit =
        !predicted_for_key_
        && (removed != added || prediction_cursor_.block().text() != prediction_line_);
    const int p = prediction_cursor_.position();
    if (other_edit || p < position || p > position + added)
        drop_stale_prediction();
}

void PredictionTyping::on_cursor_position_changed()
{
    if (prediction_valid_ && !prediction_current())
        drop_stale_prediction();
}

void PredictionTyping::drop_stale_prediction()
{
    prediction_valid_ = false;
    predicted_ahead_ = false;
    clear_or_hide();
}

void PredictionTyping::clear_or_hide()
{
    prediction_valid_ = false;
    if (standalone())
        widget_->clear_rows();
    else
        hide_prediction();
}

QPoint PredictionTyping::wanted_beside(const QRect &line, bool *moved) const
{
    const int h = QFontMetrics(editor_->textCursor().charFormat().font()).height();
    const QPoint corner = line.bottomRight();
    QPoint wanted = corner + QPoint(h / 2, h / 2);
    const int r = desktop_width_ - window_->width() - wanted.x() - 80;
    if (r < 0)
        wanted.rx() += r;
    if (moved)
        *moved = r < 0;
    return wanted;
}

QPoint PredictionTyping::place_beside(const QPoint &wanted, const QRect &line)
{
    // Before its first show the window manager has not framed the window
    // yet: the main window's frame stands in, and the window is placed again
    // with its own frame once it is on the screen.
    return place_window(window_, wanted, available_area_at(line.bottomRight(), editor_),
                        editor_->window(), line);
}

void PredictionTyping::word_prediction_output_suggestions(bool force)
{
    const QRect line = caret_line(editor_->textCursor());
    bool moved = false;
    const QPoint wanted = wanted_beside(line, &moved);
    int x = wanted.x();
    const int w = window_->width();
    if (!(prediction_window_shown_ && !moved && !force)) {
        editor_->hide_descriptions();
        widget_->update();
        window_->update();
        // The pointer stays where the user left it: the window is placed
        // without moving it.
        if (!standalone()) {
            x = place_beside(wanted, line).x();
            show_window();
        } else if (prediction_window_shown_) {
            show_window();
        } else if (window_width_ > window_height_ && small_screen_) {
            const QString notice = tr(
                "There is not enough screen space at your device in landscape mode to display "
                "standalone prediction window.\nTry portrait orientation or in-line prediction "
                "window");
            qDebug().noquote() << "PredictionTyping::word_prediction_output_suggestions: " + notice;
            editor_->queue_message(notice);
            return;
        } else {
            place_window(window_, QPoint(0, window_height_), standalone_area(),
                         editor_->window());
            show_window();
        }
    }
    widget_->set_free_room(desktop_width_ - w - x - 80, x);
}

void PredictionTyping::show_window()
{
    window_->show();
    prediction_window_shown_ = true;
    tell_hook();
}

void PredictionTyping::insert_candidate(int n)
{
    QString candidate = widget_->row_text(n);
    if (candidate.isEmpty() || candidate.startsWith(kBlank)) {
        predicted_ahead_ = false;
        return;
    }
    if (!prediction_current()) {
        // The caret moved or the text changed since these candidates were
        // predicted: they are not offered any more.
        drop_stale_prediction();
        return;
    }
    const bool space_insert = preferences_ && preferences_->get_space_insert();
    if (space_insert)
        candidate += kBlank;
    prediction_valid_ = false;
    QTextCursor target = editor_->textCursor();
    if (predicted_ahead_) {
        predicted_ahead_ = false;
    } else {
        // The word that touches the caret: the one holding the character
        // before it, else the one ending right at it (after an apostrophe).
        const int p = target.position();
        if (p == 0)
            return;
        QTextCursor word(editor_->document());
        word.setPosition(p - 1);
        bool found = CmTextEdit::select_word(word);
        if (!found) {
            QTextCursor hit;
            found = find_word_backward(word, &hit) && hit.selectionEnd() == p;
            word = hit;
        }
        if (!found)
            return;
        target = word;
    }
    target.insertText(candidate);
    editor_->setTextCursor(target);
    widget_->clear_rows();
    editor_->set_word_continues(true);
    if (space_insert)
        word_completed();
}

void PredictionTyping::set_prediction_on(bool on)
{
    prediction_on_ = on;
    if (!on) {
        predicted_ahead_ = false;
        hide_prediction();
    }
}

int PredictionTyping::set_candidates_number(int n)
{
    if (candidates_)
        candidates_->set_candidates_number(n);
    widget_->set_rows_number(n);
    if (prediction_window_shown_) {
        widget_->adjustSize();
        window_->adjustSize();
        hide_window_keeping_candidates();
        prediction_window_shown_ = false;
        tell_hook();
        reshow_timer_.start();
    }
    return 0;
}

void PredictionTyping::hide_window_keeping_candidates()
{
    keeping_candidates_ = true;
    window_->hide();
    keeping_candidates_ = false;
}

void PredictionTyping::hide_prediction()
{
    reshow_timer_.stop();
    widget_->clear_rows();
    prediction_valid_ = false;
    if (window_) {
        window_->hide();
        prediction_window_shown_ = false;
        tell_hook();
    }
    widget_->stop_speech();
    feedback_->stop();
}

void PredictionTyping::set_prediction_window_shown(bool shown)
{
    prediction_window_shown_ = shown;
    tell_hook();
}

void PredictionTyping::set_main_window_geometry(int height, int width)
{
    window_height_ = height;
    window_width_ = width;
}

void PredictionTyping::on_textChanged()
{
    if (!prediction_on_ || !prediction_window_shown_ || standalone())
        return;
    const QTextCursor caret = editor_->textCursor();
    if (caret.position() < 0)
        return;
    const int h = QFontMetrics(caret.charFormat().font()).height();
    const QRect line = caret_line(caret);
    const QPoint g = line.bottomRight();
    const QPoint wpos = window_->pos();
    const int threshold = small_screen_ ? 50 : 125;
    if (wpos.x() - g.x() > threshold && g.y() - wpos.y() >= h / 2) {
        widget_->update();
        place_beside(QPoint(g.x() + h / 2, g.y() + h / 2), line);
    }
}

void PredictionTyping::follow_caret_line()
{
    if (!window_ || !window_->isVisible() || !prediction_on_ || !prediction_window_shown_
        || standalone())
        return;
    const QRect line = caret_line(editor_->textCursor());
    const int x = place_beside(wanted_beside(line, nullptr), line).x();
    widget_->set_free_room(desktop_width_ - window_->width() - x - 80, x);
}

void PredictionTyping::follow_minimise(bool minimised)
{
    // Out of sight with the main window, back with it: the candidates stay
    // for the caret they were predicted for.
    if (minimised) {
        // One hidden for a moment (a new number of rows) comes back with
        // the main window too.
        shown_before_minimise_ =
            shown_before_minimise_ || prediction_window_shown_ || reshow_timer_.isActive();
        reshow_timer_.stop();
        if (prediction_window_shown_)
            hide_window_keeping_candidates();
        return;
    }
    if (!std::exchange(shown_before_minimise_, false))
        return;
    if (prediction_on_ && prediction_current())
        show_window(); // and beside the caret's line once the window is settled
}

QRect PredictionTyping::caret_line(const QTextCursor &caret) const
{
    const QRect rect = editor_->cursorRect(caret);
    return QRect(editor_->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

QRect PredictionTyping::standalone_area() const
{
    const QWidget *main_window = window_->parentWidget();
    const QPoint probe = main_window ? main_window->frameGeometry().center() : window_->pos();
    return available_area_at(probe, main_window ? main_window : editor_);
}

bool PredictionTyping::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!window_
        || !(type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange))
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // The main window moved, was resized, maximised or restored: a
    // stand-alone window it left off the screen comes back in.
    if (widget == window_->parentWidget()) {
        if (type == QEvent::Resize)
            set_main_window_geometry(widget->height(), widget->width());
        if (type == QEvent::WindowStateChange)
            follow_minimise(widget->isMinimized());
        if (standalone() && window_->isVisible())
            place_window(window_, window_->pos(), standalone_area(), editor_->window());
    }
    // The caret's line went elsewhere on the screen with the window or the
    // editor: an in-line window goes with it once the new geometry is
    // settled (the editor lays out its text after its own resize).
    follow_timer_.start();
    return QObject::eventFilter(watched, event);
}
