// The prediction switch of the main window: the prediction button loads the
// prediction data behind a progress dialog, or releases it; the typing
// triggers of the editor widget follow.
#include "TextEdit.h"

#include "OPreferences.h"
#include "PredictionTyping.h"
#include "WpLearning.h"

#include <QTimer>
#include <QToolButton>

void TextEdit::alloc_wp_progress_dialog()
{
    prediction_switch_ = new PredictionSwitch(services_, &stop_loading_, this);
    // Typing stops asking for candidates before any table is released.
    connect(prediction_switch_, &PredictionSwitch::stopping, this, [this] {
        editor_->hide_descriptions();
        prediction_typing()->set_prediction_on(false);
    });
    connect(prediction_switch_, &PredictionSwitch::busyChanged, editor_, &CmTextEdit::set_busy);
    connect(prediction_switch_, &PredictionSwitch::message, this, &TextEdit::show_message_box);
    connect(prediction_switch_, &PredictionSwitch::finished, this,
            &TextEdit::on_word_prediction_switched);
    // Loaded, or refused for want of memory: the function keys start now.
    connect(prediction_switch_, &PredictionSwitch::hookWanted, this, [this] {
        if (!platform_hook_)
            create_fkey_hook();
    });
}

PredictionTyping *TextEdit::prediction_typing()
{
    // The prediction window with its rows is not in the first frame: it is
    // made once that frame is shown, or at first use if that comes sooner.
    if (!prediction_typing_) {
        auto typing = std::make_unique<PredictionTyping>(
            editor_, std::make_unique<WpAlgoCandidates>(services_.wp_algo), this);
        prediction_typing_ = typing.get();
        editor_->set_typing(std::move(typing));
    }
    return prediction_typing_;
}

void TextEdit::on_word_prediction_start()
{
    if (prediction_start_timer_)
        prediction_start_timer_->stop();
    if (!prediction_switch_ || prediction_switch_->is_busy())
        return;
    editor_->hide_descriptions();
    if (word_prediction_button_)
        word_prediction_button_->setEnabled(false);
    prediction_switch_->toggle();
}

void TextEdit::on_word_prediction_switched(PredictionSwitch::Outcome outcome)
{
    word_prediction_on_ = outcome == PredictionSwitch::Outcome::On;
    if (word_prediction_on_) {
        // The freshly loaded maps know nothing of the user's topics yet: the
        // topics in use are fed in again after every load.
        if (services_.learning)
            services_.learning->push_topics_in_use_to_prediction();
        prediction_typing()->set_main_window_geometry(height(), width());
        prediction_typing()->set_prediction_on(true);
    }
    if (word_prediction_button_) {
        if (word_prediction_on_ && predict_off_icon_)
            word_prediction_button_->setIcon(*predict_off_icon_);
        else if (!word_prediction_on_ && predict_on_icon_)
            word_prediction_button_->setIcon(*predict_on_icon_);
        word_prediction_button_->setToolTip(word_prediction_on_ ? tr("Disable Word Prediction")
                                                                : tr("Enable Word Prediction"));
        // Where the switch stands, also after a load cancelled or refused.
        word_prediction_button_->setAccessibleName(word_prediction_button_->toolTip());
        word_prediction_button_->setAccessibleDescription(word_prediction_on_ ? tr("Word Prediction is on")
                                                                              : tr("Word Prediction is off"));
        word_prediction_button_->setEnabled(true);
    }
}

void TextEdit::set_prediction_spelling_variant()
{
    if (prediction_switch_)
        prediction_switch_->apply_spelling_variant();
}

void TextEdit::candidates_number_selected(int n)
{
    prediction_typing()->set_candidates_number(n);
}
