#ifndef QUILLORY_VOCABULARY_DESCRIPTIONSWINDOW_H
#define QUILLORY_VOCABULARY_DESCRIPTIONSWINDOW_H

#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>

class ExamplesRepo;
class OPreferences;
class OSpeech;
class QLabel;
class QVBoxLayout;
class SpeechClient;
struct Examples;

// What the description window asks of the editor widget that owns it.
class DescriptionsHost
{
public:
    virtual ~DescriptionsHost() = default;
    // Hides the description window with the editor's own bookkeeping.
    virtual void hide_descriptions() = 0;
    // The window closed or hid itself.
    virtual void set_descriptions_shown(bool shown) = 0;
};

// A small tool window showing the descriptions (meanings) of one word: the
// word as a title and up to three descriptions. It reads them aloud when the
// mouse pointer enters it and stops when the pointer leaves, unless
// descriptions are muted. It stops only its own speech.
class DescriptionsWindow : public QWidget
{
    Q_OBJECT
public:
    DescriptionsWindow(DescriptionsHost *editor, const ExamplesRepo *repo, OPreferences *prefs,
                       OSpeech *speech, QWidget *parent = nullptr);
    ~DescriptionsWindow() override;

    // Looks the word up and fills the labels.
    void update_for_word(const QString &word);
    // Speaks the shown descriptions (nothing when muted).
    void speak_active_index_text();
    // Stops this window's speech (nothing when muted).
    void stop_speaking();
    // What speak_active_index_text says.
    QString spoken_text() const;
    bool is_speaking() const;

    QLabel *title_label() const { return title_label_; }
    QLabel *description_label(int i) const { return description_labels_[i]; }

    static const QString kBlank;
    static const QString kNoResults;

public slots:
    // Asks the editor to hide the window.
    void on_cursor_position_changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fill_labels(const Examples *examples, bool possessive, const QString &word,
                     const QString &stem);
    bool muted() const;
    void gone();

    QLabel *title_label_ = nullptr;
    std::array<QLabel *, 3> description_labels_{};
    QVBoxLayout *layout_ = nullptr;
    SpeechClient *speech_ = nullptr;
    OPreferences *prefs_ = nullptr;
    const ExamplesRepo *repo_ = nullptr;
    DescriptionsHost *editor_ = nullptr;
};

// Breaks a description of more than `width` characters into at most three
// lines, at blanks near the width (or a comma, full stop or hyphen for the
// first break), each further line indented by one blank. True when a break
// was made.
bool wrap_text(QString &text, int width);

// Where the description window goes for a word at the caret: caret_corner
// is the global bottom-right corner of the caret rectangle, line_height the
// line's height, word_width the word's width, window_width the window's
// width, desktop_width the desktop's. The window goes under the word and
// stays on the desktop, with a margin of 50 (small screen) or 80.
QPoint descriptions_window_position(const QPoint &caret_corner, int line_height, int word_width,
                                    int window_width, int desktop_width, bool small_screen);

#endif
