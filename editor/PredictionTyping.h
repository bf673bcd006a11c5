#pragma once

#include "CmTextEdit.h"
#include "WpWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>

#include <memory>

class OPreferences;
class QKeyEvent;
class QTextDocument;
class SpeechClient;
class WpAlgo;
class WpWidget;

// What typing hands to the ranking engine for one prediction.
struct PredictionRequest
{
    bool capitalise = false; // a sentence ended between the caret and the word before it
    QString prefix;          // the word being typed, up to the caret
    QString w1, w2, w3;      // the words before it, nearest first
    QString context;         // the sentence before the prefix (with three words only)
};

// The ranking engine as typing sees it.
class CandidateSource
{
public:
    virtual ~CandidateSource() = default;
    // The ranked candidates, padded with " " entries as the engine does.
    virtual QStringList predict(const PredictionRequest &request) = 0;
    // 1 to 8; -1 otherwise.
    virtual int set_candidates_number(int n) = 0;
};

// The program's ranking engine.
class WpAlgoCandidates : public CandidateSource
{
public:
    explicit WpAlgoCandidates(WpAlgo *algo) : algo_(algo) {}
    QStringList predict(const PredictionRequest &request) override;
    int set_candidates_number(int n) override;

private:
    WpAlgo *algo_;
};

// How typing treats a key pressed in the editor (before the editor handles
// it).
enum class TypingKey {
    Backtick,      // typed as an apostrophe
    Modified,      // a modifier other than Shift: left to the editor
    Blank,         // ends a word; predicts ahead
    WordCharacter, // A to Z and the apostrophe
    Erase,         // Backspace and Delete
    WordEnd,       // punctuation, Tab, Return, ...: ends a word
    Digit,         // ends the prediction but continues the word for speech
    CandidateKey,  // F1 to F8
    ShiftOnly,
    Other,         // caret moves and the rest
};

// The typing triggers of word prediction in the editor widget: each key is
// examined before the text edit handles it; letters, the apostrophe,
// Backspace, Delete and (with predicting ahead) the blank ask the ranking
// engine for the word being typed and show the candidates in the prediction
// window; F1 to F8 and the window insert a candidate in place of the typed
// word. With speech feedback each finished word is spoken.
//
// The shown candidates belong to the caret position they were predicted for
// (`prediction_cursor_`, which follows the edits of the key being handled).
// When the caret moves away, the text changes elsewhere or text is added or
// removed by anything but the key they were predicted for (Undo, a paste,
// the whole text replaced), the candidates are dropped, so a candidate never
// replaces a word away from the caret nor stands for a word that is gone.
class PredictionTyping : public QObject, public CmTextEditTyping
{
    Q_OBJECT
public:
    struct Context
    {
        QString w1, w2, w3, context;
        bool capitalise = false;
    };

    static constexpr int kContextChars = 300;

    // Creates the prediction window (a tool window of main_window) and its
    // rows, with the meanings of the editor's description repository.
    PredictionTyping(CmTextEdit *editor, std::unique_ptr<CandidateSource> candidates,
                     QWidget *main_window);
    ~PredictionTyping() override;

    static TypingKey classify_key(int key, Qt::KeyboardModifiers modifiers);

    // Examines a key before the editor handles it; true when the key has
    // been handled here and the editor must not see it (the backtick).
    bool handle_key(QKeyEvent *event) override;
    void key_done() override;

    void on_word_key(QChar ch, bool shift);
    void word_completed();
    void on_erase_key(bool plain, bool is_delete);
    void speak_last_word();
    Context context_words(const QTextCursor &k, bool first_only) const;
    int sentence_start(int pos, const QString &text) const;
    bool has_sentence_end_between(int from, int to) const;
    void predict(const PredictionRequest &request, bool force, bool reset);
    void word_prediction_output_suggestions(bool force);
    void insert_candidate(int n);

    void set_prediction_on(bool on);
    bool prediction_on() const { return prediction_on_; }
    int set_candidates_number(int n);
    void hide_prediction() override;
    void set_prediction_window_shown(bool shown);
    bool prediction_window_shown() const override { return prediction_window_shown_; }
    void set_predicted_ahead(bool ahead) { predicted_ahead_ = ahead; }
    bool predicted_ahead() const { return predicted_ahead_; }
    // The main window's size, for placing a stand-alone window.
    void set_main_window_geometry(int height, int width);

    // The candidates shown belong to the caret as it is now.
    bool prediction_current() const;
    // The word being typed before the caret of `caret`: its text up to the
    // caret (backticks read as apostrophes); *word selects it (collapsed at
    // the caret when there is none).
    QString typed_word_before(const QTextCursor &caret, QTextCursor *word) const;

    WpWindow *window() const { return window_; }
    WpWidget *widget() const { return widget_; }

public slots:
    // Keeps an in-line window beside the caret after a line wrap.
    void on_textChanged();

protected:
    // Follows the moves and size changes of the main window and the editor.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The caret's line, global.
    QRect caret_line(const QTextCursor &caret) const;
    // The available area of the main window's screen.
    QRect standalone_area() const;
    // Where the in-line window's frame goes below the caret's `line`, moved
    // left to keep its distance from the screen's right edge (*moved tells
    // whether it was).
    QPoint wanted_beside(const QRect &line, bool *moved) const;
    // Places the in-line window at `wanted` beside `line`, wholly on the
    // screen and off the line; the frame's top-left as placed.
    QPoint place_beside(const QPoint &wanted, const QRect &line);
    // Places a shown in-line window beside the caret's line again after the
    // line moved on the screen (the main window moved, was resized,
    // maximised or restored, or the text scrolled).
    void follow_caret_line();
    // Hides the window as the main window is minimised, shows it again as
    // it is restored.
    void follow_minimise(bool minimised);
    // Hides the window for a moment: the candidates stay.
    void hide_window_keeping_candidates();
    void clear_or_hide();
    void drop_stale_prediction();
    void on_contents_change(int position, int removed, int added);
    void on_cursor_position_changed();
    bool standalone() const;
    bool speech_feedback() const;
    QString text_between(int from, int to) const;
    static bool find_word_backward(const QTextCursor &from, QTextCursor *word);
    void show_window();
    void tell_hook();

    CmTextEdit *editor_;
    OPreferences *preferences_;
    std::unique_ptr<CandidateSource> candidates_;
    QPointer<WpWindow> window_;
    WpWidget *widget_;
    SpeechClient *feedback_;

    bool prediction_on_ = false;
    bool prediction_window_shown_ = false;
    QTextCursor prediction_cursor_;
    // The text of the line of prediction_cursor_ as the candidates were
    // predicted for it.
    QString prediction_line_;
    bool prediction_valid_ = false;
    // A key is being handled; the candidates were predicted for its edit.
    bool handling_key_ = false;
    bool predicted_for_key_ = false;
    bool predicted_ahead_ = false;
    int desktop_width_ = 0;
    bool small_screen_ = false;
    int window_height_ = 0;
    int window_width_ = 0;
    bool keeping_candidates_ = false;
    bool shown_before_minimise_ = false;
    QPointer<QTextDocument> watched_document_;
    QTimer follow_timer_;
    QTimer reshow_timer_;
};
