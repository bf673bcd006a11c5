/*
 * Manages the candidate rows of the prediction window and the speaking of a framed row's word. The
 * constructor builds all eight WordFrame rows in a vertical layout and then shows only the
 * configured number. When a row is framed it calls prepare_activation, which deactivates the other
 * rows and starts a single-shot timer; when the timer fires, the active row's text is spoken
 * through SpeechClient. speaking_ is true while speech runs and is cleared by SpeechClient's
 * finished signal or when speak fails. active_index_ and spoken_index_ keep a row from being
 * spoken again until the pointer leaves the widget or the window resets them.
 */
#include "WpWidget.h"

#include "ExamplesWidget.h"
#include "OPreferences.h"
#include "SpeechClient.h"
#include "WordFrame.h"

#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The text of an empty row. speak_text skips any text starting with it, so blank rows are never
// spoken.
const QString kBlank = QStringLiteral(" ");
}

WpWidget::WpWidget(OPreferences *preferences, OSpeech *speech, const ExamplesRepo *descriptions,
                   QWidget *parent)
    : QWidget(parent), preferences_(preferences)
{
    setObjectName(QStringLiteral("wpWidget"));
    setAccessibleName(tr("Word prediction candidates"));
    speech_ = new SpeechClient(speech, this);
    // Clearing the flag here lets the next framed row be spoken.
    connect(speech_, &SpeechClient::finished, this, [this] { speaking_ = false; });

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(2, 0, 2, 0);
    layout_->setSpacing(0);
    for (int i = 0; i < kRows; ++i) {
        frames_[i] = new WordFrame(i, this, preferences, descriptions);
        layout_->addWidget(frames_[i]);
    }
    speak_timer_ = new QTimer(this);
    speak_timer_->setObjectName(QStringLiteral("speakTimer"));
    speak_timer_->setSingleShot(true);
    speak_timer_->setInterval(kSpeakDelayMs);
    connect(speak_timer_, &QTimer::timeout, this,
            qOverload<>(&WpWidget::speak_active_index_text));

    // An out-of-range preference such as 0 or 9 makes set_rows_number return -1 without changing
    // anything, so the second call falls back to all eight rows.
    const int configured = preferences_ ? preferences_->get_candidates_number() : kRows;
    if (set_rows_number(configured) != 0)
        set_rows_number(kRows);
    // The widget filters its own events so it can see the Leave event handled in eventFilter.
    installEventFilter(this);
}

WpWidget::~WpWidget()
{
    if (speaking_)
        speech_->stop();
    speech_->release();
}

WordFrame *WpWidget::frame(int index) const
{
    return index >= 0 && index < kRows ? frames_[index] : nullptr;
}

void WpWidget::set_row_text(const QString &text, int index, bool stop_speech)
{
    // Rows beyond rows_number_ are hidden, so text aimed at them is dropped.
    if (index < 0 || index >= rows_number_)
        return;
    // Setting row 0 clears the panels and frames of every row, so none stays open for an older
    // candidate.
    if (index == 0) {
        if (stop_speech) {
            if (speaking_)
                speech_->stop();
            speaking_ = false;
        }
        hide_panels();
        unframe_rows();
    }
    frames_[index]->set_text(text.isEmpty() ? kBlank : text);
}

void WpWidget::clear_rows()
{
    for (int i = 0; i < rows_number_; ++i)
        frames_[i]->set_text(kBlank);
}

int WpWidget::set_rows_number(int n)
{
    if (n < 1 || n > kRows)
        return -1;
    rows_number_ = n;
    for (int i = 0; i < kRows; ++i) {
        if (i < n) {
            frames_[i]->show();
        } else {
            frames_[i]->examples_widget()->hide();
            frames_[i]->hide();
            // Hidden rows are blanked so they hold no old candidate if the row count grows again.
            frames_[i]->set_text(kBlank);
        }
    }
    return 0;
}

void WpWidget::set_free_room(int free_room, int window_x)
{
    free_room_ = free_room;
    window_x_ = window_x;
}

QString WpWidget::row_text(int index) const
{
    if (index < 0 || index >= rows_number_)
        return QString();
    return frames_[index]->text();
}

void WpWidget::reset_indices()
{
    active_index_ = -1;
    spoken_index_ = -1;
}

void WpWidget::on_window_moved()
{
    stop_speech();
    hide_panels();
    unframe_rows();
}

void WpWidget::on_window_hidden()
{
    hide_panels();
    speak_timer_->stop();
    if (speaking_)
        speech_->stop();
    speaking_ = false;
}

void WpWidget::prepare_activation(int index)
{
    for (int i = 0; i < kRows; ++i) {
        if (i == index)
            continue;
        frames_[i]->deactivate();
        frames_[i]->examples_widget()->hide();
    }
    // For example, framing row 2 again right after it was spoken starts no timer, because
    // spoken_index_ is still 2.
    if (preferences_ && preferences_->get_speak_words() && index != active_index_
        && index != spoken_index_) {
        speak_timer_->start();
        spoken_index_ = index;
    }
    active_index_ = index;
}

void WpWidget::choose_candidate(int n)
{
    if (n < 0 || n >= rows_number_)
        return;
    stop_speech();
    emit candidateChosen(n);
}

void WpWidget::hide_panels()
{
    for (WordFrame *frame : frames_)
        frame->examples_widget()->hide();
}

void WpWidget::unframe_rows()
{
    for (WordFrame *frame : frames_)
        frame->deactivate();
}

void WpWidget::stop_speech()
{
    if (speaking_)
        speech_->stop();
}

void WpWidget::speak_active_index_text()
{
    speak_timer_->stop();
    // The timer can fire after speech has already started, after the pointer has left (index -1),
    // or after the row count has shrunk.
    if (speaking_ || active_index_ < 0 || active_index_ >= rows_number_)
        return;
    speaking_ = true;
    speak_text(frames_[active_index_]->text());
}

void WpWidget::speak_text(const QString &text)
{
    // Clears the speaking_ flag that speak_active_index_text set, because there is nothing to say.
    if (text.isEmpty() || text.startsWith(kBlank)) {
        speaking_ = false;
        return;
    }
    speaking_ = true;
    if (speech_->speak(text) != 0) {
        qCritical() << "WpWidget::speak_active_index_text - speak_text() failed";
        speaking_ = false;
    }
}

bool WpWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Leave also arrives when the pointer moves onto a child row. The cursor check keeps the
    // indices while the pointer is still inside the widget.
    if (watched == this && event->type() == QEvent::Leave
        && !rect().contains(mapFromGlobal(QCursor::pos()))) {
        if (WordFrame *row = frame(active_index_))
            row->deactivate();
        active_index_ = -1;
        spoken_index_ = -1;
    }
    return QWidget::eventFilter(watched, event);
}
