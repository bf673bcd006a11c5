#include "CmTextEdit.h"

#include "EditorDocument.h"
#include "ErrorMarks.h"
#include "OPreferences.h"
#include "Prompter.h"
#include "ScreenPlacement.h"
#include "SpeechClient.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

CmTextEdit::CmTextEdit(const EditorServices &services, QWidget *parent)
    : QTextEdit(parent),
      services_(services),
      host_(dynamic_cast<CmTextEditHost *>(parent)),
      speech_client_(new SpeechClient(services.speech, this))
{
    // Before anything watches the document: every whole-text change then
    // reaches its listeners whole.
    auto *document = new EditorDocument(this);
    document->setDefaultFont(font());
    setDocument(document);
    setObjectName(QStringLiteral("textEditor"));
    setAccessibleName(tr("Text"));
    if (services_.prefs)
        small_screen_ = services_.prefs->is_small_screen() && services_.prefs->get_screen_diagonal() != 0.0;

    setTextInteractionFlags(textInteractionFlags() | Qt::TextSelectableByMouse
                            | Qt::TextSelectableByKeyboard);
    setInputMethodHints(inputMethodHints() | Qt::ImhNoPredictiveText | Qt::ImhMultiLine);

    QString background = services_.prefs ? services_.prefs->get_text_area_background() : QString();
    if (background.isEmpty())
        background = QStringLiteral("#FFFFFF");
    setStyleSheet(QStringLiteral("QTextEdit { background-color: ") + background + QStringLiteral(" }"));

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CmTextEdit::ctxMenu);

    const struct
    {
        QTimer *timer;
        int interval;
        void (CmTextEdit::*slot)();
    } timers[] = {
        {&descriptions_resize_timer_, 1, &CmTextEdit::descriptions_window_resize},
        {&descriptions_follow_timer_, 0, &CmTextEdit::follow_descriptions},
        {&message_box_timer_, 10, &CmTextEdit::on_message_box_timer},
    };
    for (const auto &t : timers) {
        t.timer->setInterval(t.interval);
        t.timer->setSingleShot(true);
        connect(t.timer, &QTimer::timeout, this, t.slot);
    }

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        desktop_width_ = available.width();
        desktop_height_ = available.height();
        portrait_ = desktop_width_ < desktop_height_;
    }

    connect(this, &QTextEdit::cursorPositionChanged, this, &CmTextEdit::on_cursorPositionChanged);
    connect(error_marks(), &ErrorMarks::undone, this, &CmTextEdit::restore_rewritten_records);
    connect(error_marks(), &ErrorMarks::redone, this, &CmTextEdit::rewrite_redone_records);
    // A new edit ends what Redo could make again.
    connect(document, &QTextDocument::undoCommandAdded, this, [this] { redoable_.clear(); });

    // The description window: a tool window the widget owns. Beside the
    // caret's line, it goes with the line wherever the line goes on the
    // screen: with the main window, the widget's own geometry and scrolling.
    if (services_.examples) {
        descriptions_window_ = new DescriptionsWindow(this, services_.examples, services_.prefs,
                                                      services_.speech, this);
        descriptions_follow_timer_.setParent(this);
        descriptions_follow_timer_.setObjectName(QStringLiteral("descriptions_follow_timer"));
        window()->installEventFilter(this);
        if (window() != this)
            installEventFilter(this);
        for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
            connect(bar, &QAbstractSlider::valueChanged, &descriptions_follow_timer_,
                    static_cast<void (QTimer::*)()>(&QTimer::start));
    }
}

CmTextEdit::~CmTextEdit()
{
    // The menu belongs to the main window; it must not outlive the rows' editor.
    delete menu_.data();
}

ErrorMarks *CmTextEdit::error_marks()
{
    return ErrorMarks::of(this);
}

bool CmTextEdit::event(QEvent *e)
{
    if (e->type() == QEvent::UpdateRequest)
        emit updateRequest(viewport()->rect(), 0);
    if (e->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(e)->reason() == QContextMenuEvent::Keyboard) {
        menu_from_keys_ = true;
        const bool handled = QTextEdit::event(e);
        menu_from_keys_ = false;
        return handled;
    }
    return QTextEdit::event(e);
}

void CmTextEdit::mousePressEvent(QMouseEvent *e)
{
    // Any press on a marked word other than the right button (which comes
    // through the context-menu request) opens its menu before the caret moves.
    if (e->buttons() != Qt::RightButton)
        contextMenu(e->pos());
    QTextEdit::mousePressEvent(e);
}

void CmTextEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    const Qt::KeyboardModifiers modifiers = e->modifiers();
    if (modifiers == Qt::ControlModifier)
        e->accept();
    else if (modifiers != Qt::NoModifier)
        QTextEdit::mouseDoubleClickEvent(e);
    else
        press_instead_of_double_click(e);
}

void CmTextEdit::press_instead_of_double_click(QMouseEvent *e)
{
    // No word selection by double click: the second click is a plain press.
    QMouseEvent press(QEvent::MouseButtonPress, e->localPos(), e->windowPos(), e->screenPos(),
                      e->button(), e->buttons(), e->modifiers(), e->source());
    mousePressEvent(&press);
    e->setAccepted(press.isAccepted());
}

void CmTextEdit::keyPressEvent(QKeyEvent *e)
{
    // Shift+F10 is the context-menu key of keyboards without a Menu key:
    // the request Qt makes of the Menu key, at the caret.
    if (e->key() == Qt::Key_F10 && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        const QPoint at = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, mapToGlobal(at), e->modifiers());
        QCoreApplication::sendEvent(this, &request);
        e->accept();
        return;
    }
    // Alt with a character is a menu's key. When the menu bar could not
    // take it (the window not yet active again after a dialog closed), it is
    // still no text: nothing lands in the learner's words.
    const Qt::KeyboardModifiers held = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (held == Qt::AltModifier && !e->text().isEmpty() && e->text().at(0).isPrint()) {
        e->ignore();
        return;
    }
    // The typing triggers see the key before the text edit inserts it.
    const bool taken = typing_ && typing_->handle_key(e);
    if (!taken)
        QTextEdit::keyPressEvent(e);
    if (typing_)
        typing_->key_done();
}

void CmTextEdit::set_typing(std::unique_ptr<CmTextEditTyping> typing)
{
    typing_ = std::move(typing);
}

void CmTextEdit::hide_prediction()
{
    if (typing_)
        typing_->hide_prediction();
}

void CmTextEdit::hide_tool_windows()
{
    const OPreferences *prefs = services_.prefs;
    if (!(prefs && prefs->get_standalone_window()))
        hide_prediction();
    if (!(prefs && prefs->get_descriptions_standalone()))
        hide_descriptions();
}

// --- Pasted and dropped data ---

bool CmTextEdit::refused_mime(const QMimeData *source)
{
    return source && (source->hasImage() || source->hasUrls());
}

bool CmTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Asked on every drag move and before pastes: no message here.
    if (refused_mime(source))
        return false;
    return QTextEdit::canInsertFromMimeData(source);
}

void CmTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source)
        return;
    if (refused_mime(source)) {
        show_message_box(tr("Images are not allowed."));
        return;
    }
    if (!source->hasText())
        return;
    QString text = source->text();
    text.replace(QChar(0x2019), QLatin1Char('\''));
    text.replace(QLatin1Char('`'), QLatin1Char('\''));
    textCursor().insertText(text);
}

bool CmTextEdit::take_refused_drag(QDragMoveEvent *e)
{
    // Images and files are let in as far as the drop, which tells the user
    // why nothing was inserted.
    if (!refused_mime(e->mimeData()))
        return false;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    return true;
}

void CmTextEdit::dragEnterEvent(QDragEnterEvent *e)
{
    if (!take_refused_drag(e))
        QTextEdit::dragEnterEvent(e);
}

void CmTextEdit::dragMoveEvent(QDragMoveEvent *e)
{
    if (!take_refused_drag(e))
        QTextEdit::dragMoveEvent(e);
}

void CmTextEdit::dropEvent(QDropEvent *e)
{
    if (refused_mime(e->mimeData())) {
        // Refused, so the source keeps its data; the message waits until the
        // drag has ended.
        e->ignore();
        queue_message(tr("Images are not allowed."));
        return;
    }
    QTextEdit::dropEvent(e);
}

// --- Messages ---

void CmTextEdit::show_message_box(const QString &text, const QString &)
{
    if (busy_ || !services_.prompter)
        return;
    busy_ = true;
    if (host_)
        host_->hide_wp_progress_dialog();
    hide_tool_windows();
    Prompter::Message message;
    message.text = text;
    message.sheet = true;
    services_.prompter->message(parentWidget(), message);
    busy_ = false;
}

void CmTextEdit::queue_message(const QString &text)
{
    queued_message_ = text;
    message_box_timer_.start();
}

void CmTextEdit::on_message_box_timer()
{
    message_box_timer_.stop();
    if (queued_message_.isEmpty())
        return;
    const QString text = queued_message_;
    queued_message_.clear();
    show_message_box(text);
}

// --- Description window ---

QString CmTextEdit::word_at_caret() const
{
    // Looked up with copies: the learner's caret and selection stay where
    // they are, so the next keys land where the learner left off. Right
    // after a word's last character, that word is the caret's.
    const int p = textCursor().position();
    for (const int at : {p, p - 1}) {
        if (at < 0)
            break;
        QTextCursor word(document());
        word.setPosition(at);
        if (select_word(word) && word.hasSelection())
            return word.selectedText();
    }
    return QString();
}

int CmTextEdit::show_descriptions_for_cursor_word()
{
    const QString word = word_at_caret();
    if (word.isEmpty()) {
        const QString message =
            tr("There's no word under the cursor.\nPlease, position the cursor within a\nword of "
               "your interest and try again.\n\nTo read aloud the text, move the mouse\ncursor to "
               "hover over the description window.");
        speech_client_->speak(message);
        show_message_box(message);
        return -1;
    }
    if (!descriptions_window_)
        return 0;

    descriptions_window_->update_for_word(word);
    descriptions_window_->repaint();
    const bool standalone = services_.prefs && services_.prefs->get_descriptions_standalone();
    descriptions_word_ = word;
    if (!standalone) {
        aim_descriptions_window();
        // The size it takes when it shows, or when the timer fits it to
        // the new descriptions.
        const QSize hint = descriptions_window_->sizeHint();
        place_descriptions_window(hint.height() != 0 ? hint : descriptions_window_->size());
        descriptions_resize_timer_.start();
    }
    if (!descriptions_window_->isVisible()) {
        if (!(services_.prefs && services_.prefs->get_standalone_window()))
            hide_prediction();
        descriptions_window_->show();
        if (!standalone)
            descriptions_selection_ = true;
        descriptions_shown_ = true;
    }
    return 0;
}

void CmTextEdit::descriptions_window_resize()
{
    descriptions_resize_timer_.stop();
    if (!descriptions_window_)
        return;
    const QSize hint = descriptions_window_->sizeHint();
    QSize size = descriptions_window_->size();
    if (hint.height() != 0) {
        descriptions_window_->resize(hint);
        size = hint;
    }
    if (!(services_.prefs && services_.prefs->get_descriptions_standalone()))
        place_descriptions_window(size);
    descriptions_window_->show();
}

void CmTextEdit::aim_descriptions_window()
{
    const QFontMetrics metrics(textCursor().charFormat().font());
    const QRect caret = cursorRect();
    descriptions_line_ = QRect(viewport()->mapToGlobal(caret.topLeft()), caret.size());
    descriptions_wanted_ = descriptions_window_position(
        descriptions_line_.bottomRight(), metrics.height(),
        metrics.horizontalAdvance(descriptions_word_), descriptions_window_->width(),
        desktop_width_, small_screen_);
}

void CmTextEdit::follow_descriptions()
{
    if (!descriptions_window_ || !descriptions_window_->isVisible()
        || (services_.prefs && services_.prefs->get_descriptions_standalone()))
        return;
    aim_descriptions_window();
    place_descriptions_window(descriptions_window_->size());
}

void CmTextEdit::place_descriptions_window(const QSize &size)
{
    // Below the word, or above its line when there is no room below: the
    // whole window, title bar included, stays off the line being written,
    // also when the window manager frames it only as it shows.
    descriptions_window_->resize(size);
    place_window(descriptions_window_, descriptions_wanted_,
                 available_area_at(descriptions_line_.center(), this), window(),
                 descriptions_line_);
}

void CmTextEdit::hide_descriptions()
{
    if (descriptions_window_) {
        descriptions_window_->hide();
        if (!(services_.prefs && services_.prefs->get_descriptions_standalone()))
            descriptions_selection_ = false;
    }
    descriptions_shown_ = false;
}

void CmTextEdit::on_cursorPositionChanged()
{
    if (!descriptions_selection_)
        return;
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    descriptions_selection_ = false;
    if (descriptions_window_ && descriptions_window_->isVisible())
        hide_descriptions();
}
