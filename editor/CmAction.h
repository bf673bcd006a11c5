#pragma once

#include "EditorServices.h"

#include <QComboBox>
#include <QIcon>
#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <QWidgetAction>

class QFontMetrics;
class QFrame;
class QHBoxLayout;
class QMenu;
class QStyleOptionButton;
class QStyleOptionComboBox;
class QToolButton;
class SpeechClient;

// A button whose text, each line of it, ends in "…" where the button is too
// narrow for it; text() stays whole.
class ElidingButton : public QPushButton
{
    Q_OBJECT
public:
    ElidingButton(const QString &text, QWidget *parent);
    // Each line of text cut to width pixels in these metrics, ending in "…"
    // where it was cut.
    static QString elided_lines(const QString &text, const QFontMetrics &metrics, int width);
    // The text as the button draws it at its present width.
    QString shown_text();

protected:
    // Where the text is cut short, the whole of it is the tool tip.
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The button's style option, its text as drawn at the present width.
    void init_option(QStyleOptionButton &option);
};

// The text button of a suggestion row; the editor also measures menu texts
// with one.
class SuggestionButton : public ElidingButton
{
    Q_OBJECT
public:
    SuggestionButton(const QString &text, QWidget *parent);
};

// A read-only list of the meanings of a suggestion: it opens and can be read,
// but none of its items can be chosen. The meaning shown in the box ends in
// "…" where the box is too narrow for it.
class DescriptionsComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DescriptionsComboBox(QWidget *parent);
    void make_items_unselectable();
    // The current meaning as the box draws it at its present width.
    QString shown_text();
    // Opens the list; Escape closes just the list, and so do Left or Alt+Up.
    void showPopup() override;
    void hidePopup() override;

signals:
    // The list closed.
    void list_closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Where the meaning shown is cut short, the whole of it is the tool tip.
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void init_option(QStyleOptionComboBox &option);
};

// One row of the editor's suggestion menu: a speaker button, the text button
// and, for a suggestion, its meanings. Pressing the text button triggers the
// action; the speaker reads the row aloud ("<text>. The meaning is: <meanings>");
// hovering frames the row.
class CmAction : public QWidgetAction
{
    Q_OBJECT
public:
    // A plain row ("Ignore Suggestions", "Add to Dictionary"): the description
    // is shown beside the text only when show_description is set.
    CmAction(const QString &text, unsigned width, const QString &description,
             bool show_description, QMenu *menu, const EditorServices &services);
    // A suggestion row with its meanings.
    CmAction(const QString &text, unsigned width, const QStringList &descriptions, QMenu *menu,
             const EditorServices &services);
    ~CmAction() override;

    // Appends what the speaker reads to out.
    void spoken_text(QString &out) const;
    // Breaks a meaning into at most three lines of about width characters:
    // a line break (followed by one indenting blank) replaces a blank, or
    // follows a comma, full stop or hyphen, so no character of the meaning is
    // lost. The number of breaks made.
    static int break_lines(QString &text, int width);
    // Narrows the row to at most width pixels when it is wider: first its
    // meanings, down to kNarrowestMeaning, then its text button, down to
    // kNarrowestText. A meaning or text that no longer fits is cut short
    // on the screen and given whole in its tool tip. The row's width after.
    int fit_width(int width);
    static constexpr int kNarrowestMeaning = 80;
    static constexpr int kNarrowestText = 40;
    // A meaning longer than this many characters is broken into lines (at
    // most three), and its box is no wider than such a line: the menu is as
    // wide as its texts, not as its longest meaning.
    static constexpr int kMeaningLine = 40;
    // Fits the rows of a suggestion menu so that the whole menu, with its
    // frame and the gap it keeps from the screen's edges, is at most as wide
    // as `available` (the available area of the screen it opens on). Rows
    // that fit keep their sizes.
    static void fit_menu(QMenu *menu, const QRect &available);

    bool is_speaking() const { return speaking_; }
    bool is_hovered() const { return hovered_; }
    QFrame *frame() const { return frame_; }
    QToolButton *voice_button() const { return voice_button_; }
    SuggestionButton *suggestion_button() const { return suggestion_button_; }
    // The meanings: a "descButton" QPushButton or a DescriptionsComboBox; null
    // on a row without a meaning to show.
    QWidget *description_widget() const { return description_widget_; }

public slots:
    // The speaker button: speaks the row, or stops when it is speaking.
    void voice_text();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_common(const QString &text, unsigned width, bool suggestion_row,
                      const EditorServices &services);
    // The button showing one meaning; on a small screen indented and broken
    // into lines of about break_width characters (breaks: how many).
    QPushButton *description_button(const QString &description, int break_width,
                                    const char *large_style, int &breaks);
    // Caps the meaning's box at the width of a line of kMeaningLine
    // characters in its font, or of its broken lines.
    void limit_meaning_width();
    QHBoxLayout *start_layout();
    void finish(QHBoxLayout *layout);
    void highlight_row();
    void unhighlight_row();
    // Keeps the frame where it is, on every row of the menu, until the
    // pointer leaves where it rests now.
    void hold_frame();
    // Whether the pointer still rests where a frame was held; once it
    // moved, no row holds the frame any more.
    bool pointer_rests();
    void reset_other_rows();
    void speech_ended();
    bool small_diagonal() const;

    QToolButton *voice_button_ = nullptr;
    SuggestionButton *suggestion_button_ = nullptr;
    QWidget *description_widget_ = nullptr;
    bool has_combo_ = false;
    QHBoxLayout *layout_ = nullptr;
    QFrame *frame_ = nullptr;
    QMenu *menu_ = nullptr;
    QPalette normal_palette_;
    QPalette hover_palette_;
    bool hovered_ = false;
    // Since the menu opened or a list of meanings closed: the pointer's
    // place then, where resting it frames nothing.
    bool holding_ = false;
    QPoint held_at_;
    SpeechClient *speech_ = nullptr;
    bool speaking_ = false;
    QIcon voice_on_icon_;
    QIcon voice_off_icon_;
    bool small_screen_ = false;
    double diagonal_ = 0.0;
    int text_button_width_ = 0;  // before any fitting
    int widest_meaning_ = QWIDGETSIZE_MAX;
};
