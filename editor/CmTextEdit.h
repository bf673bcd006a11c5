#pragma once

#include "DescriptionsWindow.h"
#include "EditorServices.h"
#include "SpellingXml.h"

#include <QMap>
#include <QMultiMap>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVector>

#include <memory>
#include <optional>

class ErrorMarks;
class QMenu;
class QMimeData;
class SpeechClient;

// What the editor widget asks of the main window; TextEdit implements it.
// The widget finds it in its parent.
class CmTextEditHost
{
public:
    virtual ~CmTextEditHost() = default;
    // Hides the prediction-loading progress dialog (before the widget shows
    // a message of its own).
    virtual void hide_wp_progress_dialog() = 0;
    // Tells the function-key integration the stand-alone prediction window,
    // or null when none is shown.
    virtual void set_hook_prediction_window(QWidget *window) = 0;
    // "Add to Dictionary" of the suggestion menu: stores the word in the
    // personal dictionary through the English preference page, when the
    // window has one.
    virtual void add_word_from_context_menu(const QString &word) = 0;
};

// The typing triggers of word prediction and speech feedback, built by their
// own class and handed to the editor widget, which owns it.
class CmTextEditTyping
{
public:
    virtual ~CmTextEditTyping() = default;
    // Sees every key press before the text edit does; true when the key is
    // consumed and the text edit must not handle it.
    virtual bool handle_key(QKeyEvent *event) = 0;
    // The key handle_key saw has been handled (by the text edit or by it).
    virtual void key_done() {}
    // Clears the prediction rows, hides the prediction window, stops speech.
    virtual void hide_prediction() = 0;
    virtual bool prediction_window_shown() const = 0;
};

// The rich-text editing widget at the centre of the main window: error marks
// and their suggestion menu, the word operations that correction, reading and
// typing share, the description window for the word at the caret, refusal of
// pasted images, and the widget's own message box.
class CmTextEdit : public QTextEdit, public DescriptionsHost
{
    Q_OBJECT
public:
    // The parent is the main window (a CmTextEditHost).
    CmTextEdit(const EditorServices &services, QWidget *parent);
    ~CmTextEdit() override;

    // --- Words (also used without a widget, on any document) ---

    // The word around pos in text: sets start and end (end exclusive). True
    // for a plain word; false for the special runs (blanks, numbers, a
    // backslash pair, a mail-like word with "@", any other single character)
    // and when pos is outside the text.
    static bool find_word_bounds(const QString &text, int pos, int &start, int &end);
    // Selects the word around the cursor's selection start, within its
    // paragraph; false (and the cursor unchanged) when the cursor selects more
    // than one character or the paragraph is empty. On the special runs the
    // cursor selects the run and the result is false.
    static bool select_word(QTextCursor &cursor);
    // The text an action on the text (reading, correcting) works on, by the
    // caret: the selection widened to whole words; without a selection, from
    // the start of the caret's word to the end of the document when that
    // holds more than white space, else the whole document. `area` selects
    // it, anchored at its start; the result says which of the three it is.
    enum class ActionArea { Selection, FromCaret, Document };
    static ActionArea action_area(const QTextCursor &caret, QTextCursor &area);
    // The words after and before the cursor's selection, when there are such
    // words; the strings are left as they were otherwise.
    static void neighbour_words(const QTextCursor &at, QString &previous, QString &next);
    // The next word character forward from the selection end, or backward
    // from the selection start; a null cursor when there is none.
    static QTextCursor find_word_char(const QTextCursor &from, bool backward);

    // --- Error marks ---

    // The correction's marks on this widget (drawn over the text, never
    // part of it).
    ErrorMarks *error_marks();

    // --- The words of the last correction ---

    void set_suggestions(const QMap<int, WordSuggestion> &suggestions);
    // The record of a marked word; with several records of the same word the
    // one whose neighbours in the request are previous and next.
    std::optional<WordSuggestion> find_suggestion(const QString &word, const QString &previous,
                                                  const QString &next) const;
    const QMap<int, WordSuggestion> &suggestions_by_id() const { return suggestions_by_id_; }
    const QMultiMap<QString, WordSuggestion> &suggestions_by_word() const { return suggestions_by_word_; }

    // --- The suggestion menu ---

    // Opens the suggestion menu of the marked word at pos (viewport
    // coordinates); nothing when no marked word is there.
    void contextMenu(const QPoint &pos);
    // The word of the last menu and its record number (-1 before the first).
    QTextCursor menu_cursor() const { return menu_cursor_; }
    int menu_word_id() const { return menu_word_id_; }
    // The widest of the texts in pixels, on a menu row as the menu measures
    // them.
    static int row_text_width(const QStringList &texts);

    // --- Description window ---

    // Opens the description window for the word at the caret; 0, or -1 when
    // no word is there (the user is told). The caret stays where it is.
    int show_descriptions_for_cursor_word();
    // The word the caret stands in, else the one it stands right after;
    // empty when there is none.
    QString word_at_caret() const;
    void hide_descriptions() override;
    void set_descriptions_shown(bool shown) override { descriptions_shown_ = shown; }
    bool descriptions_shown() const { return descriptions_shown_; }

    // --- Messages ---

    // The widget's modal message box (text only; title unused). Dropped while
    // the widget is busy.
    void show_message_box(const QString &text, const QString &title = QString());
    // Shows the message 10 ms from now, outside the current event.
    void queue_message(const QString &text);
    // Set while one of the widget's message boxes is open, while the spelling
    // client waits for a reply, while a first-run page or the prediction data
    // load runs.
    bool is_busy() const { return busy_; }
    void set_busy(bool busy) { busy_ = busy; }

    // --- Typing and prediction ---

    void set_typing(std::unique_ptr<CmTextEditTyping> typing);
    CmTextEditTyping *typing() const { return typing_.get(); }
    void hide_prediction();
    // Hides the prediction and description windows unless they stand alone
    // (before a message, a dialog or reading aloud).
    void hide_tool_windows();
    // The last key continued a word (speech feedback reads it).
    bool word_continues() const { return word_continues_; }
    void set_word_continues(bool continues) { word_continues_ = continues; }

    // --- Screen ---

    int desktop_width() const { return desktop_width_; }
    int desktop_height() const { return desktop_height_; }
    bool is_portrait() const { return portrait_; }
    bool is_small_screen() const { return small_screen_; }

    const EditorServices &services() const { return services_; }
    // The main window as the widget sees it; null when the parent is none.
    CmTextEditHost *host() const { return host_; }

public slots:
    void ctxMenu(const QPoint &pos);
    void correction(const QString &suggestion);
    void ignoreWord();
    void addToDictionary();

signals:
    // The suggestion menu removed a mark.
    void rehighlight();
    // Before every update request: the viewport's rectangle and 0.
    void updateRequest(const QRect &rect, int dy);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private slots:
    void descriptions_window_resize();
    // Places a shown description window beside the caret's line again.
    void follow_descriptions();
    void on_message_box_timer();
    void on_cursorPositionChanged();

private:
    static bool refused_mime(const QMimeData *source);
    static bool take_refused_drag(QDragMoveEvent *e);
    void press_instead_of_double_click(QMouseEvent *e);
    // Where the description window goes for the word at the caret
    // (descriptions_word_): descriptions_line_ and descriptions_wanted_.
    void aim_descriptions_window();
    // Moves the description window, of this size without its frame, beside
    // the word and clear of its line.
    void place_descriptions_window(const QSize &size);
    // The suggestion menu: the marked word at pos (selected by
    // menu_cursor_) and its record, the menu of its suggestions, then the
    // menu shown below the click until it closes.
    std::optional<WordSuggestion> marked_word_at(const QPoint &pos);
    void build_suggestion_menu(const WordSuggestion &record, const QString &word);
    void run_suggestion_menu(const QPoint &pos);
    // Where a menu of this size opens for the word of menu_cursor_ asked for
    // at pos (in the viewport): the global point of its top-left corner.
    QPoint suggestion_menu_position(const QPoint &pos, const QSize &menu, const QRect &available) const;
    void close_menu();
    void hide_menu();
    // Keys in the open menu: Right or Alt+Down open the framed row's list
    // of meanings; Return chooses the framed row, and closes a menu with
    // none framed; true when the key was taken.
    bool menu_key(QKeyEvent *e);
    void stop_speech();
    // Gives record id the word: its entry under the old word goes, and one
    // under the new word comes when it is listed. A record the menu
    // rewrote to the chosen suggestion is not listed; its old word is kept
    // in rewritten_ for Undo.
    void set_record_word(int id, const QString &word, bool listed);
    // Undo took back the edits after `steps`: the records the menu rewrote
    // in them get their words back.
    void restore_rewritten_records(int steps);
    // Redo made the edits up to `steps` again: the records Undo gave their
    // words back in them take the chosen suggestions again.
    void rewrite_redone_records(int steps);
    // Where the mark of the menu word may end: one character after it when
    // that is white space or punctuation (the mark of a punctuation error
    // covers it), else at its end.
    int following_mark_end() const;

    EditorServices services_;
    CmTextEditHost *host_ = nullptr;
    SpeechClient *speech_client_ = nullptr;  // the widget's own spoken messages

    QTextCursor menu_cursor_;
    int menu_word_id_ = -1;
    QPointer<QMenu> menu_;
    // The menu being opened was asked for from the keyboard (the Menu key,
    // Shift+F10): it opens with its first row framed.
    bool menu_from_keys_ = false;
    QMap<int, WordSuggestion> suggestions_by_id_;
    QMultiMap<QString, WordSuggestion> suggestions_by_word_;
    // A record the menu rewrote to the chosen suggestion: its word before,
    // the document's undo steps after the replacement, and the suggestion.
    struct RewrittenRecord
    {
        int id = 0;
        QString word;
        int steps = 0;
        QString chosen;
    };
    QVector<RewrittenRecord> rewritten_;
    // Rewritten records Undo gave their words back, for Redo: the latest
    // replacement first, until a new edit.
    QVector<RewrittenRecord> redoable_;
    bool busy_ = false;

    std::unique_ptr<CmTextEditTyping> typing_;
    bool word_continues_ = false;

    QTimer descriptions_resize_timer_;
    QTimer descriptions_follow_timer_;
    QTimer message_box_timer_;
    QString queued_message_;

    // The description window (vocabulary); made when the word descriptions
    // are among the services.
    DescriptionsWindow *descriptions_window_ = nullptr;
    // Where the window was wanted below the word, and the caret's line it
    // keeps clear of (global).
    QString descriptions_word_;
    QPoint descriptions_wanted_;
    QRect descriptions_line_;
    bool descriptions_shown_ = false;
    bool descriptions_selection_ = false;

    int desktop_width_ = 0;
    int desktop_height_ = 0;
    bool portrait_ = false;
    bool small_screen_ = false;
};
