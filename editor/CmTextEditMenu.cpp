// The suggestion menu of a marked word and its three choices.
#include "CmAction.h"
#include "CmTextEdit.h"

#include "ErrorMarks.h"
#include "OSpeech.h"
#include "Prompter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QtDebug>

#include <algorithm>

namespace {

// The punctuation of a sentence: a suggestion that ends in one of these
// replaces one of these that follows the word. Dashes, brackets, quotes and
// other marks are never taken away.
bool is_sentence_mark(QChar c)
{
    return QStringLiteral(".,;:!?").contains(c);
}

bool ends_sentence_mark(const QString &suggestion)
{
    return !suggestion.isEmpty() && is_sentence_mark(suggestion.at(suggestion.length() - 1));
}

const int kWordDescriptionsId = 42;  // a suggestion with this number describes the word itself

} // namespace

int CmTextEdit::row_text_width(const QStringList &texts)
{
    SuggestionButton measure(QString(), nullptr);
    measure.setStyleSheet(QStringLiteral("font-size: 13pt; text-align: left"));
    measure.ensurePolished();
    const QFontMetrics metrics = measure.fontMetrics();
    int width = 0;
    for (const QString &text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

void CmTextEdit::ctxMenu(const QPoint &pos)
{
    contextMenu(pos);
}

void CmTextEdit::contextMenu(const QPoint &pos)
{
    const std::optional<WordSuggestion> record = marked_word_at(pos);
    if (!record)
        return;
    menu_word_id_ = record->id;
    build_suggestion_menu(*record, menu_cursor_.selectedText());
    run_suggestion_menu(pos);
}

std::optional<WordSuggestion> CmTextEdit::marked_word_at(const QPoint &pos)
{
    menu_cursor_ = cursorForPosition(pos);
    const int p = menu_cursor_.position();
    menu_cursor_.clearSelection();

    if (!select_word(menu_cursor_)) {
        // Not on a word: a click on the gap after a word to be merged belongs
        // to that word, and so does a click exactly at the end of a word.
        QTextCursor hit = find_word_char(menu_cursor_, true);
        if (hit.isNull() || !select_word(hit))
            return std::nullopt;
        QString previous;
        QString next;
        neighbour_words(hit, previous, next);
        const std::optional<WordSuggestion> record = find_suggestion(hit.selectedText(), previous, next);
        if (!record)
            return std::nullopt;
        if (record->error_type != SpellErrorType::Merged && hit.selectionEnd() != p)
            return std::nullopt;
        menu_cursor_ = hit;
    }

    const QString word = menu_cursor_.selectedText();
    // The mark is looked for on the word's last character.
    if (word.isEmpty() || !error_marks()->is_marked(menu_cursor_.selectionEnd() - 1))
        return std::nullopt;

    QString previous;
    QString next;
    neighbour_words(menu_cursor_, previous, next);
    const std::optional<WordSuggestion> record = find_suggestion(word, previous, next);
    // The words themselves are the user's text and stay out of the log.
    if (!record)
        qCritical() << "CmTextEdit::marked_word_at - no record for a marked word of" << word.length()
                    << "characters";
    return record;
}

void CmTextEdit::build_suggestion_menu(const WordSuggestion &record, const QString &word)
{
    // The word's own descriptions come with the suggestion numbered 42, which
    // is no replacement.
    QStringList word_descriptions;
    QList<SuggestionItem> rows;
    for (const SuggestionItem &item : record.suggestions) {
        if (item.id == kWordDescriptionsId)
            word_descriptions = item.descriptions;
        else
            rows.append(item);
    }
    QString ignore_label = tr("Ignore Suggestions");
    if (record.error_type == SpellErrorType::Confused)
        ignore_label += tr(" for:  ") + word;

    QStringList texts{word, ignore_label};
    for (const SuggestionItem &item : record.suggestions)
        texts.append(item.text);
    const unsigned width = unsigned(row_text_width(texts));

    close_menu();
    QWidget *owner = parentWidget();
    menu_ = new QMenu(owner);
    menu_->setObjectName(QStringLiteral("suggestionMenu"));
    menu_->setAccessibleName(tr("Suggestions"));
    for (const SuggestionItem &item : qAsConst(rows)) {
        auto *row = new CmAction(item.text, width, item.descriptions, menu_, services_);
        const QString text = item.text;
        connect(row, &QAction::triggered, this, [this, text] { correction(text); });
        menu_->addAction(row);
    }
    const QString first_description = word_descriptions.isEmpty() ? QString() : word_descriptions.first();
    auto *ignore = new CmAction(ignore_label, width, first_description,
                                record.error_type == SpellErrorType::Confused, menu_, services_);
    ignore->setObjectName(QStringLiteral("ignoreRow"));
    connect(ignore, &QAction::triggered, this, &CmTextEdit::ignoreWord);
    menu_->addAction(ignore);
    if (record.error_type == SpellErrorType::Misspelled) {
        auto *add = new CmAction(tr("Add to Dictionary"), width, first_description, false, menu_,
                                 services_);
        add->setObjectName(QStringLiteral("addToDictionaryRow"));
        connect(add, &QAction::triggered, this, &CmTextEdit::addToDictionary);
        menu_->addAction(add);
    }
    menu_->setStyleSheet(QStringLiteral(".QMenu {background-color: rgb(221, 255, 215);}"));
    menu_->installEventFilter(this);
}

QPoint CmTextEdit::suggestion_menu_position(const QPoint &pos, const QSize &menu,
                                            const QRect &available) const
{
    // The word's line, from its first character to its last.
    QTextCursor start(document());
    start.setPosition(menu_cursor_.selectionStart());
    QTextCursor end(document());
    end.setPosition(menu_cursor_.selectionEnd());
    const QRect first = cursorRect(start);
    const QRect line = first.united(cursorRect(end));
    const QPoint top = viewport()->mapToGlobal(QPoint(pos.x(), line.top()));
    const QPoint bottom = viewport()->mapToGlobal(QPoint(pos.x(), line.bottom() + 1));
    // Below the line the word is on, where the pointer is; above the line
    // when the menu does not fit below it: the word stays in sight.
    QPoint at = bottom;
    if (bottom.y() + menu.height() > available.bottom() + 1
        && top.y() - menu.height() >= available.top())
        at.setY(top.y() - menu.height());
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - menu.width())));
    return at;
}

void CmTextEdit::run_suggestion_menu(const QPoint &pos)
{
    if (typing_ && typing_->prediction_window_shown())
        hide_prediction();
    if (descriptions_shown_)
        hide_descriptions();

    // A menu too wide for the screen would be squeezed, its buttons pushed
    // off the edge: its rows are fitted to the screen first.
    const QPoint clicked = viewport()->mapToGlobal(pos);
    QScreen *screen = QGuiApplication::screenAt(clicked);
    if (!screen)
        screen = this->screen();
    QPoint at = clicked;
    if (screen) {
        CmAction::fit_menu(menu_, screen->availableGeometry());
        at = suggestion_menu_position(pos, menu_->sizeHint(), screen->availableGeometry());
    }

    QPointer<QMenu> shown = menu_;
    if (services_.prompter)
        services_.prompter->menu(shown, at);
    if (shown)
        shown->deleteLater();
    if (menu_ == shown)
        menu_ = nullptr;
}

void CmTextEdit::close_menu()
{
    if (!menu_)
        return;
    stop_speech();
    menu_->hide();
    menu_->deleteLater();
    menu_ = nullptr;
}

void CmTextEdit::hide_menu()
{
    if (menu_)
        menu_->hide();
}

void CmTextEdit::stop_speech()
{
    if (services_.speech)
        services_.speech->stop();
}

bool CmTextEdit::menu_key(QKeyEvent *e)
{
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    // Alt alone would close the menu, yet it begins Alt+Down.
    if (e->key() == Qt::Key_Alt)
        return true;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The row the learner sees framed is the one chosen; with none
        // framed nothing is chosen and the menu gives the keys back.
        const QList<QAction *> rows = menu_->actions();
        const auto framed = std::find_if(rows.begin(), rows.end(), [](QAction *action) {
            auto *row = qobject_cast<CmAction *>(action);
            return row && row->is_hovered();
        });
        if (framed == rows.end()) {
            menu_->hide();
            return true;
        }
        if (menu_->activeAction() != *framed)
            menu_->setActiveAction(*framed);
        return false;
    }
    const bool opens_list = (e->key() == Qt::Key_Right && modifiers == Qt::NoModifier)
                            || (e->key() == Qt::Key_Down && modifiers == Qt::AltModifier);
    auto *row = qobject_cast<CmAction *>(menu_->activeAction());
    auto *meanings = row ? qobject_cast<DescriptionsComboBox *>(row->description_widget()) : nullptr;
    if (!opens_list || !meanings)
        return false;
    meanings->showPopup();
    return true;
}

bool CmTextEdit::eventFilter(QObject *watched, QEvent *e)
{
    // The caret's line moved on the screen (the main window moved, was
    // resized, maximised or restored; the widget's own geometry changed):
    // the description window follows once the new geometry is settled.
    const QEvent::Type type = e->type();
    if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)
        && (watched == this || watched == window()))
        descriptions_follow_timer_.start();
    if (e->type() == QEvent::KeyPress && menu_ && watched == menu_.data()
        && menu_key(static_cast<QKeyEvent *>(e)))
        return true;
    // Shown (its rows first, which then frame none): asked for from the
    // keyboard, the menu frames its first row, whatever row the pointer
    // rests on.
    if (type == QEvent::Show && menu_ && watched == menu_.data() && menu_from_keys_
        && !menu_->actions().isEmpty())
        menu_->setActiveAction(menu_->actions().first());
    if (e->type() == QEvent::Leave && menu_ && watched == menu_.data()
        && !menu_->rect().contains(menu_->mapFromGlobal(QCursor::pos()))) {
        stop_speech();
        menu_->hide();
        repaint();
    }
    return QTextEdit::eventFilter(watched, e);
}

void CmTextEdit::set_record_word(int id, const QString &word, bool listed)
{
    const auto it = suggestions_by_id_.find(id);
    if (it == suggestions_by_id_.end())
        return;
    for (auto entry = suggestions_by_word_.find(it->word);
         entry != suggestions_by_word_.end() && entry.key() == it->word;) {
        if (entry->id == id)
            entry = suggestions_by_word_.erase(entry);
        else
            ++entry;
    }
    if (!listed)
        rewritten_.append({id, it->word, -1, word});
    it->word = word;
    if (listed && it->error_type != SpellErrorType::NoError)
        suggestions_by_word_.insert(word, *it);
}

void CmTextEdit::restore_rewritten_records(int steps)
{
    while (!rewritten_.isEmpty() && rewritten_.last().steps > steps) {
        const RewrittenRecord old = rewritten_.takeLast();
        set_record_word(old.id, old.word, true);
        redoable_.append(old);
    }
}

void CmTextEdit::rewrite_redone_records(int steps)
{
    while (!redoable_.isEmpty() && redoable_.last().steps <= steps) {
        const RewrittenRecord redone = redoable_.takeLast();
        const int rewritten = rewritten_.size();
        set_record_word(redone.id, redone.chosen, false);
        if (rewritten_.size() > rewritten)
            rewritten_.last().steps = redone.steps;
    }
}

int CmTextEdit::following_mark_end() const
{
    const int at = menu_cursor_.selectionEnd();
    const QChar c = document()->characterAt(at);
    return c.isSpace() || c.isPunct() ? at + 1 : at;
}

void CmTextEdit::correction(const QString &suggestion)
{
    if (menu_cursor_.isNull() || !menu_cursor_.hasSelection())
        return;
    const auto it = suggestions_by_id_.constFind(menu_word_id_);
    const bool has_record = menu_word_id_ >= 0 && it != suggestions_by_id_.constEnd();
    // The replacement takes the word's mark; its Undo brings the mark back,
    // and the record with it.
    const bool dp = has_record && it->error_type == SpellErrorType::Dp;
    error_marks()->clear_marks_for_edit(menu_cursor_.selectionStart(),
                                        dp ? following_mark_end() : menu_cursor_.selectionEnd());
    const int rewritten = rewritten_.size();
    // One undo step for the whole replacement.
    menu_cursor_.beginEditBlock();

    if (has_record) {
        const int id = it->id;
        const SpellErrorType type = it->error_type;
        set_record_word(id, suggestion, false);
        QTextCursor gap(document());
        if (type == SpellErrorType::Merged) {
            // The suggestion replaces both words and the gap between them.
            set_record_word(id + 1, suggestion, false);
            QTextCursor hit = find_word_char(menu_cursor_, false);
            if (!hit.isNull() && select_word(hit)) {
                gap.setPosition(menu_cursor_.selectionEnd());
                gap.setPosition(hit.selectionEnd(), QTextCursor::KeepAnchor);
                gap.removeSelectedText();
            }
        } else if (type == SpellErrorType::MergedNext) {
            set_record_word(id - 1, suggestion, false);
            QTextCursor hit = find_word_char(menu_cursor_, true);
            if (!hit.isNull() && select_word(hit)) {
                gap.setPosition(hit.selectionStart());
                gap.setPosition(menu_cursor_.selectionStart(), QTextCursor::KeepAnchor);
                gap.removeSelectedText();
            }
        } else if (ends_sentence_mark(suggestion) || type == SpellErrorType::Dp) {
            // The suggestion brings its own mark: the one right after the
            // word, or after one more character (a quote, a blank), goes.
            int at = menu_cursor_.selectionEnd();
            if (!is_sentence_mark(document()->characterAt(at)))
                ++at;
            if (is_sentence_mark(document()->characterAt(at))) {
                gap.setPosition(at);
                gap.setPosition(at + 1, QTextCursor::KeepAnchor);
                gap.removeSelectedText();
            }
        }
    }

    menu_cursor_.insertText(suggestion);
    menu_cursor_.endEditBlock();
    for (int i = rewritten; i < rewritten_.size(); ++i)
        rewritten_[i].steps = document()->availableUndoSteps();
    word_continues_ = true;
    stop_speech();
    hide_menu();
}

void CmTextEdit::ignoreWord()
{
    error_marks()->clear_marks(menu_cursor_.selectionStart(), following_mark_end());
    emit rehighlight();
    stop_speech();
    hide_menu();
}

void CmTextEdit::addToDictionary()
{
    const QString word = menu_cursor_.selectedText();
    error_marks()->clear_marks(menu_cursor_);
    if (host_ && !word.isEmpty())
        host_->add_word_from_context_menu(word);
    emit rehighlight();
    stop_speech();
    hide_menu();
}
