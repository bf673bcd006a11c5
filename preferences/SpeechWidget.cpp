/*
 * Implements the Speech page: a grid of voice, rate, feedback and highlighting controls, filled
 * from the speech service and the stored preferences and then connected so that each change the
 * user makes applies at once. The voice and the rate go to the service first and are stored only
 * when it accepts them; colours come from the prompter's colour dialog and are stored and emitted
 * as upper-case "#RRGGBB" names. The first-run form adds a Next button that closes the page, and
 * it stores the service's starting voice and rate straight away.
 */
#include "SpeechWidget.h"

#include "OPreferences.h"
#include "PageControls.h"
#include "OSpeech.h"
#include "Prompter.h"
#include "SpeechClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

SpeechWidget::SpeechWidget(const EditorServices &services, bool first_run, QWidget *parent)
    : PreferencesPage(services, parent), settings_(services.prefs), speech_(services.speech)
{
    setObjectName(QStringLiteral("SpeechPreferences"));
    setAccessibleName(tr("Speech"));
    // The client is a child of the page, so Qt deletes it with the page after the destructor has
    // stopped its speech.
    client_ = new SpeechClient(speech_, this);
    build_controls(first_run);
    load_settings();
    connect_controls();
    // keep_service_voice writes the preferences directly rather than through the slots, so the
    // first run stores the voice and rate even though the slots are not triggered.
    if (first_run)
        keep_service_voice();
}

void SpeechWidget::build_controls(bool first_run)
{
    grid_ = new QGridLayout;
    // Column 2 holds the voice box and the rate slider; 150 pixels keeps it wide enough for them.
    grid_->setHorizontalSpacing(30);
    grid_->setColumnMinimumWidth(2, 150);

    voice_label_ = named(new QLabel(tr("System Voice:"), this), "voiceLabel", tr("System Voice"));
    voice_box_ = named(new QComboBox(this), "voiceBox", tr("System Voice"));
    voice_label_->setBuddy(voice_box_);
    // Empty rows with minimum heights (rows 0, 2, 5, 11 and, on the first run, 14 and 15) give the
    // vertical spacing between groups of controls.
    grid_->setRowMinimumHeight(0, 15);
    grid_->addWidget(voice_label_, 1, 1, Qt::AlignCenter);
    grid_->addWidget(voice_box_, 1, 2);

    grid_->setRowMinimumHeight(2, 15);
    rate_legend_ = new QHBoxLayout;
    rate_label_ = named(new QLabel(tr("Speaking Rate:"), this), "rateLabel", tr("Speaking Rate"));
    rate_slider_ = named(new QSlider(Qt::Horizontal, this), "rateSlider", tr("Speaking Rate"));
    // The range is the same as rate_in_range, so every slider position is a rate the page accepts;
    // ticks every 25 give 11 marks, from 50 to 300.
    rate_slider_->setMinimum(50);
    rate_slider_->setMaximum(300);
    rate_slider_->setTickInterval(25);
    rate_slider_->setTickPosition(QSlider::TicksBothSides);
    slow_label_ = named(new QLabel(tr("Slow"), this), "slowLabel", tr("Slow"));
    fast_label_ = named(new QLabel(tr("Fast"), this), "fastLabel", tr("Fast"));
    // The stretch of 1 on "Slow" pushes "Fast" to the right end, under the slider's maximum.
    rate_legend_->addWidget(slow_label_, 1);
    rate_legend_->addWidget(fast_label_);
    grid_->addWidget(rate_label_, 3, 1, Qt::AlignCenter);
    rate_column_ = new QVBoxLayout;
    rate_column_->addWidget(rate_slider_);
    rate_column_->addLayout(rate_legend_);
    grid_->addLayout(rate_column_, 3, 2);

    test_button_ = named(new QPushButton(tr("Test Voice"), this), "testVoiceButton", tr("Test Voice"));
    grid_->addWidget(test_button_, 3, 0);

    separator_ = named(new QFrame(this), "separator", tr("Separator"));
    separator_->setFrameShape(QFrame::HLine);
    // Starts at row 4, column 0 and spans 4 rows and all 3 columns.
    grid_->addWidget(separator_, 4, 0, 4, 3);
    grid_->setRowMinimumHeight(5, 25);

    feedback_box_ = named(new QCheckBox(tr("  Speech Feedback (Read words aloud as you write)"), this),
                          "speechFeedbackBox", tr("Speech Feedback"));
    grid_->addWidget(feedback_box_, 6, 0);
    dual_box_ = named(new QCheckBox(tr("  Dual Highlighted (Two Colors) Text to Speech"), this),
                      "dualHighlightingBox", tr("Dual Highlighted Text to Speech"));
    grid_->addWidget(dual_box_, 8, 0);

    word_color_label_ = named(new QLabel(tr("Word Highlighting Color:  "), this), "wordColorLabel",
                              tr("Word Highlighting Color"));
    word_color_button_ = named(new QToolButton(this), "wordColorButton", tr("Word Highlighting Color"));
    grid_->addWidget(word_color_label_, 9, 0, Qt::AlignRight);
    grid_->addWidget(word_color_button_, 9, 1, Qt::AlignLeft);
    phrase_color_label_ = named(new QLabel(tr("Phrase Highlighting Color:"), this), "phraseColorLabel",
                                tr("Phrase Highlighting Color"));
    phrase_color_button_ = named(new QToolButton(this), "phraseColorButton", tr("Phrase Highlighting Color"));
    grid_->addWidget(phrase_color_label_, 10, 0, Qt::AlignRight);
    grid_->addWidget(phrase_color_button_, 10, 1, Qt::AlignLeft);
    grid_->setRowMinimumHeight(11, 5);

    // The normal page ends here; Test Voice is the default button, so Enter tests the voice.
    // next_button_ stays null, which connect_controls checks.
    if (!first_run) {
        setLayout(grid_);
        test_button_->setDefault(true);
        return;
    }
    grid_->setRowMinimumHeight(14, 25);
    first_run_label_ = named(new QLabel(tr("Configure Voice and press Next:"), this), "firstRunLabel",
                             tr("Configure Voice and press Next"));
    grid_->addWidget(first_run_label_, 12, 2);
    grid_->setRowMinimumHeight(15, 5);
    next_button_ = named(new QPushButton(tr("Next >>>"), this), "nextButton", tr("Next"));
    grid_->addWidget(next_button_, 16, 2);
    setLayout(grid_);
    // On the first run Enter presses Next, which closes the page.
    next_button_->setDefault(true);
}

void SpeechWidget::load_settings()
{
    // The voices; the service's own voice and rate are shown, not chosen.
    const QString voice = speech_ ? speech_->voice() : QString();
    // The rate is read only when there is a voice, so a missing service is never called. A rate of
    // -1 fails rate_in_range, and the slider keeps its minimum of 50.
    const int rate = voice.isEmpty() ? -1 : speech_->rate();
    int row_to_select = -1;
    if (speech_) {
        // Voices are matched by their shown name (second); if several entries share the current
        // voice's name, the last of them is chosen.
        for (const auto &token : speech_->list_voices()) {
            voice_box_->addItem(token.second);
            if (token.second == voice)
                row_to_select = voice_box_->count() - 1;
        }
    }
    // When nothing matched, the box still shows its first voice, because adding the first item to
    // an empty combo box makes that item current.
    if (row_to_select >= 0)
        voice_box_->setCurrentIndex(row_to_select);
    if (rate_in_range(rate))
        rate_slider_->setValue(rate);

    feedback_box_->setChecked(settings_->get_speech_feedback());
    const bool dual = settings_->get_dual_highlighting();
    dual_box_->setChecked(dual);

    QString word_color = settings_->get_word_highlighting_color();
    // Only the word colour falls back to yellow when nothing is stored; the phrase colour is taken
    // exactly as stored.
    if (word_color.isEmpty())
        word_color = QStringLiteral("yellow");
    word_color_.setNamedColor(word_color);
    word_color_button_->setIcon(color_swatch(word_color_));
    phrase_color_.setNamedColor(settings_->get_phrase_highlighting_color());
    phrase_color_button_->setIcon(color_swatch(phrase_color_));
    // The phrase colour matters only with dual highlighting, so its button follows the check box,
    // here and in doubleHighlightedTTSChecked.
    phrase_color_button_->setEnabled(dual);
}

void SpeechWidget::connect_controls()
{
    // After the settings are on the controls, so loading them chooses
    // nothing. The rate applies when the handle is let go, never while it
    // moves.
    connect(voice_box_, &QComboBox::currentTextChanged, this, &SpeechWidget::voice_selected);
    connect(rate_slider_, &QSlider::sliderReleased, this, &SpeechWidget::voice_rate_selected);
    connect(test_button_, &QPushButton::clicked, this, &SpeechWidget::test_voice);
    connect(feedback_box_, &QCheckBox::stateChanged, this, &SpeechWidget::speechFeedbackChecked);
    connect(dual_box_, &QCheckBox::stateChanged, this, &SpeechWidget::doubleHighlightedTTSChecked);
    connect(word_color_button_, &QToolButton::clicked, this, &SpeechWidget::wordHighlightingColorDialog);
    connect(phrase_color_button_, &QToolButton::clicked, this, &SpeechWidget::phraseHighlightingColorDialog);
    if (next_button_)
        connect(next_button_, &QPushButton::clicked, this, &QDialog::close);
}

void SpeechWidget::keep_service_voice()
{
    // The first start keeps the voice the service started with, even when
    // the user changes nothing.
    const QString voice = speech_ ? speech_->voice() : QString();
    // With no service or no current voice, nothing is stored.
    if (voice.isEmpty())
        return;
    settings_->set_voice(voice);
    const int rate = speech_->rate();
    // A negative rate is not stored, although the voice still is.
    if (rate >= 0)
        settings_->set_voice_rate(QString::number(rate));
    settings_->sync();
}

SpeechWidget::~SpeechWidget()
{
    // Silences the test sentence, never another client's speech.
    client_->stop();
}

void SpeechWidget::load_voice_settings()
{
    const QString voice = settings_->get_voice();
    const QString rate_text = settings_->get_voice_rate();
    if (!voice.isEmpty()) {
        // Matching is exact and case-sensitive; a stored voice the box does not list leaves the
        // current choice alone.
        const int row = voice_box_->findText(voice, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row >= 0)
            voice_box_->setCurrentIndex(row);
    }
    bool ok = false;
    // "120" sets the slider to 120; text that is not a number ("abc") or a rate outside 50..300
    // ("400") leaves the slider where it is.
    const int rate = rate_text.toInt(&ok, 10);
    if (ok && rate_in_range(rate))
        rate_slider_->setValue(rate);
}

void SpeechWidget::voice_selected(const QString &voiceName)
{
    if (voiceName.isEmpty() || !speech_)
        return;
    // A return of -1 means the service refused the voice; nothing is stored and the box is put
    // back.
    if (speech_->set_voice(voiceName) == -1) {
        qDebug().noquote() << "SpeechWidget::voice_selected - the voice could not be selected: " + voiceName;
        // The box shows the voice that is still speaking.
        const int row = voice_box_->findText(speech_->voice(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row >= 0) {
            // Blocking the box's signals keeps this reset from calling voice_selected again with
            // the old voice.
            const QSignalBlocker blocker(voice_box_);
            voice_box_->setCurrentIndex(row);
        }
        return;
    }
    settings_->set_voice(voiceName);
    settings_->sync();
    // A new voice can bring its own rate, so the slider and the stored rate follow it. setValue
    // does not emit sliderReleased, so the rate is not applied a second time.
    const int rate = speech_->rate();
    if (rate_in_range(rate)) {
        rate_slider_->setValue(rate);
        settings_->set_voice_rate(QString::number(rate));
        settings_->sync();
    }
}

void SpeechWidget::voice_rate_selected()
{
    const int rate = rate_slider_->value();
    if (!rate_in_range(rate) || !speech_)
        return;
    // Any nonzero result means the service kept its old rate; nothing is stored, even though the
    // slider stays where the user let it go.
    if (speech_->set_speech_rate(rate) != 0)
        return;
    settings_->set_voice_rate(QString::number(rate));
    settings_->sync();
}

QString SpeechWidget::test_sentence(const QString &voice, int rate)
{
    // Underscores become spaces, so test_sentence("a_b", 150) gives "This is a test of system
    // voice named:  a b, when speaking it at the rate 150 words per minute." The two spaces come
    // from the literal's trailing space plus the added one.
    QString name = voice;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return QStringLiteral("This is a test of system voice named: ") + QLatin1Char(' ') + name
           + QStringLiteral(", when speaking it at the rate") + QLatin1Char(' ') + QString::number(rate)
           + QStringLiteral(" words per minute.");
}

void SpeechWidget::test_voice()
{
    if (!speech_)
        return;
    // The sentence uses the voice and rate the service has now, not the values on the controls.
    const QString voice = speech_->voice();
    const int rate = speech_->rate();
    if (voice.isEmpty() || !rate_in_range(rate))
        return;
    // Speaking through the page's own client is what lets the destructor stop this sentence alone.
    client_->speak(test_sentence(voice, rate));
}

void SpeechWidget::speechFeedbackChecked(int state)
{
    // Any state other than Unchecked (0) counts as on; Checked is 2.
    settings_->set_speech_feedback(state != 0);
    settings_->sync();
}

void SpeechWidget::doubleHighlightedTTSChecked(int state)
{
    settings_->set_dual_highlighting(state != 0);
    settings_->sync();
    phrase_color_button_->setEnabled(state != 0);
}

QString SpeechWidget::pick_color(const QColor &current, const QString &title)
{
    // Without a prompter the result is empty, the same as a cancelled dialog, and the caller
    // changes nothing.
    if (!services_.prompter)
        return QString();
    const QColor color = services_.prompter->color(this, current, title);
    if (!color.isValid())
        return QString();
    // QColor::name() gives "#ff0000" for pure red; toUpper turns this into "#FF0000".
    return color.name().toUpper();
}

void SpeechWidget::wordHighlightingColorDialog()
{
    const QString name = pick_color(word_color_, tr("Select Word Highlighting Color"));
    if (name.isEmpty())
        return;
    word_color_.setNamedColor(name);
    word_color_button_->setIcon(color_swatch(word_color_));
    // The colour is stored, then emitted; connect_page forwards the signal to the main window,
    // which applies it to its highlighting.
    settings_->set_word_highlighting_color(name);
    emit wordHighlightColorChosen(name);
}

void SpeechWidget::phraseHighlightingColorDialog()
{
    const QString name = pick_color(phrase_color_, tr("Select Phrase Highlighting Color"));
    if (name.isEmpty())
        return;
    // The same steps as for the word colour, but the result is forwarded to the window's phrase
    // highlighting.
    phrase_color_.setNamedColor(name);
    phrase_color_button_->setIcon(color_swatch(phrase_color_));
    settings_->set_phrase_highlighting_color(name);
    emit phraseHighlightColorChosen(name);
}
