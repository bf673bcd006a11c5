#pragma once

#include <QWidget>

class ExamplesRepo;
class OPreferences;
class OSpeech;
class QTimer;
class QVBoxLayout;
class SpeechClient;
class WordFrame;

// The rows of the prediction window: up to eight candidates, each labelled
// with the function key that chooses it. A framed (hovered) row's word is
// spoken after a short pause when word speaking is on.
class WpWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRows = 8;
    static constexpr int kSpeakDelayMs = 400;

    // The rows show the meanings found in `descriptions` (may be null).
    WpWidget(OPreferences *preferences, OSpeech *speech, const ExamplesRepo *descriptions,
             QWidget *parent = nullptr);
    ~WpWidget() override;

    // Row setter of the editor: an empty text clears the row (it never keeps
    // an older candidate); for row 0 the rows are reset first (and speech
    // stopped when stop_speech is set).
    void set_row_text(const QString &text, int index, bool stop_speech);
    void clear_rows();
    // 1 to 8; -1 otherwise.
    int set_rows_number(int n);
    int rows_number() const { return rows_number_; }
    void set_free_room(int free_room, int window_x);
    int free_room() const { return free_room_; }
    int window_x() const { return window_x_; }
    // The candidate of a row in use; empty otherwise.
    QString row_text(int index) const;
    WordFrame *frame(int index) const;

    int active_index() const { return active_index_; }
    int spoken_index() const { return spoken_index_; }
    bool speaking() const { return speaking_; }

    // Called by the window.
    void reset_indices();
    void on_window_moved();
    void on_window_hidden();

    // Called by the rows.
    void prepare_activation(int index);
    void choose_candidate(int n);
    void hide_panels();
    void unframe_rows();
    void speak_text(const QString &text);

public slots:
    void speak_active_index_text();
    void stop_speech();

signals:
    // A candidate was chosen (click, or its function key in the window).
    void candidateChosen(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *layout_;
    WordFrame *frames_[kRows];
    int active_index_ = -1;
    int spoken_index_ = -1;
    QTimer *speak_timer_;
    SpeechClient *speech_;
    bool speaking_ = false;
    int free_room_ = 0;
    int window_x_ = 0;
    OPreferences *preferences_;
    int rows_number_ = kRows;
};
