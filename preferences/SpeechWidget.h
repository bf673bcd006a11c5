#pragma once

#include "PreferencesPage.h"

#include <QColor>

class OPreferences;
class OSpeech;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;
class SpeechClient;

// The "Speech" page: voice, rate, speech feedback and the highlighting colours; in its first-run form, the voice step of the first start.
// Every change takes effect at once and is stored at once. The test sentence
// is spoken through the page's own speech client and stops with the page.
class SpeechWidget : public PreferencesPage
{
    Q_OBJECT
public:
    SpeechWidget(const EditorServices &services, bool first_run, QWidget *parent = nullptr);
    ~SpeechWidget() override;

    // Puts the stored voice and rate on the controls (each time the
    // preferences are opened); a stored voice the box lists is chosen.
    void load_voice_settings();

    // The sentence "Test Voice" speaks for a voice and rate.
    static QString test_sentence(const QString &voice, int rate);

    QComboBox *voice_box() const { return voice_box_; }
    QSlider *rate_slider() const { return rate_slider_; }
    QPushButton *test_button() const { return test_button_; }
    QCheckBox *feedback_box() const { return feedback_box_; }
    QCheckBox *dual_box() const { return dual_box_; }
    QToolButton *word_color_button() const { return word_color_button_; }
    QToolButton *phrase_color_button() const { return phrase_color_button_; }
    QColor word_color() const { return word_color_; }
    QColor phrase_color() const { return phrase_color_; }
    QPushButton *next_button() const { return next_button_; }
    SpeechClient *speech_client() const { return client_; }

signals:
    // A highlighting colour was chosen and stored ("#RRGGBB").
    void wordHighlightColorChosen(const QString &name);
    void phraseHighlightColorChosen(const QString &name);

public slots:
    void voice_selected(const QString &voiceName);
    void voice_rate_selected();
    void test_voice();
    void speechFeedbackChecked(int state);
    void doubleHighlightedTTSChecked(int state);
    void wordHighlightingColorDialog();
    void phraseHighlightingColorDialog();

private:
    // Construction: the controls and their layout (with Next on the first
    // run), the service's voice and the stored settings put on them, then
    // the controls connected to what they change.
    void build_controls(bool first_run);
    void load_settings();
    void connect_controls();
    // The first run stores the voice and rate the service started with.
    void keep_service_voice();
    static bool rate_in_range(int rate) { return rate >= 50 && rate <= 300; }
    // A colour picked in the page's colour dialog, as "#RRGGBB" in upper
    // case; empty when the dialog was cancelled.
    QString pick_color(const QColor &current, const QString &title);

    OPreferences *settings_ = nullptr;
    OSpeech *speech_ = nullptr;
    SpeechClient *client_ = nullptr;
    QGridLayout *grid_ = nullptr;
    QLabel *voice_label_ = nullptr;
    QComboBox *voice_box_ = nullptr;
    QLabel *rate_label_ = nullptr;
    QSlider *rate_slider_ = nullptr;
    QHBoxLayout *rate_legend_ = nullptr;
    QLabel *slow_label_ = nullptr;
    QLabel *fast_label_ = nullptr;
    QVBoxLayout *rate_column_ = nullptr;
    QPushButton *test_button_ = nullptr;
    QCheckBox *feedback_box_ = nullptr;
    QCheckBox *dual_box_ = nullptr;
    QLabel *word_color_label_ = nullptr;
    QToolButton *word_color_button_ = nullptr;
    QColor word_color_;
    QLabel *phrase_color_label_ = nullptr;
    QToolButton *phrase_color_button_ = nullptr;
    QColor phrase_color_;
    QFrame *separator_ = nullptr;
    QLabel *first_run_label_ = nullptr;
    QPushButton *next_button_ = nullptr;
};
