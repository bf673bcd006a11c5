#pragma once

#include <QBrush>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextCursor>

class OPreferences;
class OSpeech;
class QTextDocument;
class QTextEdit;
class SpeechClient;

// Reading the editor's text aloud: what is read, the play / pause / stop /
// phrase-jump states, and the highlighting of the word being heard and, with
// dual highlighting, of its phrase.
//
// The highlights are extra selections of the editor, never formats of the
// document: reading adds no undo step, leaves the modified flag alone, is not
// saved and never touches the user's own backgrounds or the error marks.
// Extra selections that other code set on the editor are kept.
//
// An edit of the document while a text is being read (or waits paused) ends
// the reading; so does another client taking the speech service over.
//
// The caret follows the reading only until the learner moves it (a key, a
// click): from then on, and when an edit ends the reading, it stays where
// the learner put it, so the next key goes there. The caret the reader
// moved is only shown: the learner's own caret is kept, and the learner's
// first key after the reader took the caret (while reading or after it)
// goes where the learner's caret was, never into the word being read.
class ReadingController : public QObject
{
    Q_OBJECT
public:
    // Reads from `editor` with its own speech client on `speech`. The word
    // and phrase colours and the dual-highlighting switch come from `prefs`
    // (when given) at construction and at each word. A full stop after one
    // of `abbreviations` ends no phrase.
    ReadingController(QTextEdit *editor, OSpeech *speech, OPreferences *prefs,
                      const QSet<QString> &abbreviations, QObject *parent = nullptr);
    ~ReadingController() override;

    // --- Commands (the window's buttons and reading actions) ---

    // The Read Aloud button: stops the speech while speaking, otherwise
    // reads the selection (widened to whole words), else the text from the
    // caret's word to the end, else the whole document.
    void voice_text();
    // Reads from `position` to the end as voice_text does from the caret,
    // the learner's caret staying where it is for the learner's keys.
    void read_from(int position);
    // Puts the learner's own caret back where the reader took it from (a
    // paste from the menu, as the learner's keys do); nothing when the
    // caret is the learner's.
    void give_caret_back();
    void play();
    void pause();
    void stop();
    void backward_phrase();
    void forward_phrase();
    // Back to editing mode: speech stops, pause and stop are cleared and the
    // reading actions reset.
    void leave_reading_mode();
    // The window is closing: no notice is handled any more.
    void shut_down();

    // Colour names ("#FFFF00"); an invalid name leaves the colour as it was.
    void set_word_highlighting_color(const QString &name);
    void set_phrase_highlighting_color(const QString &name);
    QColor word_highlighting_color() const { return word_brush_.color(); }
    QColor phrase_highlighting_color() const { return phrase_brush_.color(); }

    // --- State ---

    bool speaking() const;
    // A text is being read or waits (paused, or after a phrase jump).
    bool reading() const { return read_start_ >= 0; }
    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    bool stopped() const { return stopped_; }
    bool phrase_forward() const { return phrase_forward_; }
    bool phrase_backward() const { return phrase_backward_; }

    // The text being read and its first character's document position (-1
    // when nothing is read).
    QString reading_text() const { return reading_text_; }
    int read_start() const { return read_start_; }
    int word_index() const { return word_index_; }
    // The highlighted word and phrase as document ranges (a null cursor when
    // none is painted).
    QTextCursor highlighted_word() const { return word_cursor_; }
    QTextCursor highlighted_phrase() const { return phrase_cursor_; }

    // The message when there is nothing to read.
    static QString nothing_to_read_message();

    // --- Speech notices (connected to the speech client) ---

    // A word of the reading text starts playing (UTF-16 offsets in it).
    void on_word(int position, int length);
    // The speech ended: played out, stopped or taken over.
    void on_finished();

signals:
    // true when a reading started (the button offers to stop), false when it
    // ended or waits.
    void speakingChanged(bool speaking);
    // One of the play, pause, stop or phrase-jump states changed, or a
    // command left them as they were: the checkable actions follow them.
    void statesChanged();
    // Nothing to read: the window shows this text.
    void message(const QString &text);
    // Just before speaking: the window hides its tool windows (prediction,
    // descriptions) unless they are stand-alone.
    void aboutToSpeak();

private:
    void reset_reading_actions();
    // Reads what the editor's caret or selection offers; false when nothing
    // is read (the message was given, or speech failed).
    bool start_reading();
    // Ends the reading at once: highlights off, caret at the last word.
    void finish_reading();
    // Keeps the text for a resume: the word stays highlighted.
    void wait_for_resume();
    // The document position of the word at word_index_.
    int word_position() const;
    bool dual_highlighting() const;
    void show_phrase(int start, int end);
    void clear_phrase();
    bool highlight_word(int position);
    void clear_word();
    void apply_highlights();
    // Puts the caret at `position` unless the learner has taken it.
    void move_caret(int position);
    // Sets the editor's caret as the reader's, keeping the learner's.
    void set_reader_caret(const QTextCursor &caret);
    void on_caret_moved();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether letters or digits of the text follow the last word heard.
    bool words_left() const;
    // Selects [start, end) and reads it as a phrase jump; false when nothing
    // was read.
    bool read_phrase(int start, int end, bool forward);
    void on_contents_change(int from, int removed, int added);
    void end_after_edit();
    void watch_document(bool on);

    QPointer<QTextEdit> editor_;
    SpeechClient *client_ = nullptr;
    OPreferences *prefs_ = nullptr;
    QSet<QString> abbreviations_;
    QPointer<QTextDocument> document_;  // the document being read, watched for edits
    bool shut_down_ = false;

    QBrush word_brush_;
    QBrush phrase_brush_;
    QTextCursor word_cursor_;
    QTextCursor phrase_cursor_;

    QString reading_text_;
    QString document_text_;  // the document's characters under reading_text_
    int read_start_ = -1;
    int word_index_ = 0;
    int heard_end_ = 0;  // offset just past the last word heard
    int phrase_start_ = -1;
    int phrase_end_ = -1;
    int highlighted_phrase_start_ = -1;
    int highlighted_phrase_end_ = -1;
    int pause_position_ = -1;
    int pause_count_ = 0;
    bool stop_requested_ = false;
    // The learner moved the caret while this text was read: the reader
    // leaves it alone until the next reading starts.
    bool caret_taken_ = false;
    bool moving_caret_ = false;  // the caret move under way is the reader's
    // Where the learner's caret was when the reader took it (it follows the
    // edits); null while the editor's caret is the learner's.
    QTextCursor learner_caret_;

    bool playing_ = false;
    bool paused_ = false;
    bool stopped_ = false;
    bool pause_pending_ = false;
    bool phrase_forward_ = false;
    bool phrase_backward_ = false;
};
