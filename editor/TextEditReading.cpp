// Reading aloud in the main window: the Read Aloud button, the reading tool
// bar, the switch between editing and reading mode and the reading colours.
// The reading itself is the ReadingController's.

#include "TextEdit.h"

#include "OPreferences.h"
#include "PhraseSplit.h"
#include "ReadingController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

// The controller is made at first use, and every reading slot below goes through here, so any of
// them creates it. Its signals are connected once, in this branch.
ReadingController *TextEdit::reading_controller()
{
    if (!reading_) {
        reading_ = new ReadingController(editor_, speech_engine_, prefs_,
                                         abbreviation_words(services_.abbreviations), this);
        reading_->setObjectName(QStringLiteral("readingController"));
        connect(reading_, &ReadingController::speakingChanged, this, &TextEdit::show_speaking);
        connect(reading_, &ReadingController::statesChanged, this, &TextEdit::show_reading_states);
        connect(reading_, &ReadingController::message, this, &TextEdit::show_message_box);
        // The editor's tool windows are hidden before each utterance.
        connect(reading_, &ReadingController::aboutToSpeak, editor_, &CmTextEdit::hide_tool_windows);
    }
    return reading_;
}

void TextEdit::show_speaking(bool speaking)
{
    // Once closing_ is set, the controller's changes are no longer shown.
    if (!voice_button_ || closing_)
        return;
    // Both icons are dereferenced, so they must exist whenever voice_button_ does.
    voice_button_->setIcon(speaking ? *voice_off_icon_ : *voice_on_icon_);
    voice_button_->setToolTip(speaking ? tr("Stop Reading Aloud") : tr("Read Aloud"));
    voice_button_->setAccessibleName(voice_button_->toolTip());
}

// The checkable reading actions show the controller's states.
void TextEdit::show_reading_states()
{
    // reading_ is only read here, never created.
    if (!reading_ || closing_)
        return;
    // Reading actions that do not exist are skipped.
    auto show = [](QAction *action, bool on) {
        if (action)
            action->setChecked(on);
    };
    show(action_reading_play_, reading_->playing());
    show(action_reading_pause_, reading_->paused());
    show(action_reading_stop_, reading_->stopped());
    show(action_reading_backward_phrase_, reading_->phrase_backward());
    show(action_reading_forward_phrase_, reading_->phrase_forward());
}

void TextEdit::on_voice_text()
{
    reading_controller()->voice_text();
}

void TextEdit::on_reading_play()
{
    reading_controller()->play();
}

void TextEdit::on_reading_pause()
{
    reading_controller()->pause();
}

void TextEdit::on_reading_stop()
{
    reading_controller()->stop();
}

void TextEdit::on_reading_backward_phrase()
{
    reading_controller()->backward_phrase();
}

void TextEdit::on_reading_forward_phrase()
{
    reading_controller()->forward_phrase();
}

void TextEdit::on_to_reading_mode()
{
    to_reading_mode();
}

void TextEdit::on_to_editing_mode()
{
    to_editing_mode();
    // The descriptions stay open only when the preference keeps them standalone.
    if (!prefs_->get_descriptions_standalone())
        editor_->hide_descriptions();
    // An approve from now on gives nothing back to another application.
    if (platform_hook_)
        platform_hook_->clear_appl_handle();
}

void TextEdit::to_reading_mode()
{
    // A second call while already in reading mode does nothing. editing_mode_ turns false only
    // after every bar and menu has changed.
    if (!editing_mode_)
        return;
    // The layout is saved and synced before the bars are hidden, so the stored layout is the
    // editing one.
    save_window_layout();
    prefs_->sync();
    editor_->hide_prediction();
    auto hide = [](QWidget *widget) {
        if (widget)
            widget->hide();
    };
    hide(text_tool_bar_);
    if (action_style_)
        action_style_->setVisible(false);
    hide(left_tool_bar_);
    hide(left2_tool_bar_);
    hide(right_tool_bar_);
    hide(edit_tool_bar_);
    // The Format and File menus are taken off the menu bar, not deleted; to_editing_mode inserts
    // them again.
    if (format_menu_)
        menuBar()->removeAction(format_menu_->menuAction());
    if (edit_menu_) {
        // Only these five actions leave the Edit menu; its other entries stay.
        for (QAction *action : {action_undo_, action_redo_, action_cut_, action_copy_, action_paste_})
            edit_menu_->removeAction(action);
    }
    hide(file_tool_bar_);
    if (file_menu_)
        menuBar()->removeAction(file_menu_->menuAction());
    if (editing_mode_tool_bar_)
        editing_mode_tool_bar_->show();
    if (reading_tool_bar_)
        reading_tool_bar_->show();
    editing_mode_ = false;
}

void TextEdit::to_editing_mode()
{
    if (editing_mode_)
        return;
    auto show = [](QWidget *widget) {
        if (widget)
            widget->show();
    };
    if (editing_mode_tool_bar_)
        editing_mode_tool_bar_->hide();
    if (reading_tool_bar_)
        reading_tool_bar_->hide();
    // The text tool bar comes back only on a small screen or in one of the two landscape
    // orientations, so in portrait it stays hidden.
    if (text_tool_bar_ && (small_screen_ || screen_orientation_ == ScreenOrientation::Landscape
                           || screen_orientation_ == ScreenOrientation::InvertedLandscape))
        text_tool_bar_->show();
    if (action_style_)
        action_style_->setVisible(true);
    show(left_tool_bar_);
    show(left2_tool_bar_);
    show(right_tool_bar_);
    // Format goes before the account menu, or at the end of the menu bar when there is no account
    // menu.
    if (format_menu_)
        menuBar()->insertMenu(account_menu_ ? account_menu_->menuAction() : nullptr, format_menu_);
    show(edit_tool_bar_);
    if (edit_menu_) {
        // The Edit menu is cleared and rebuilt in a fixed order: undo and redo, a separator, the
        // three clipboard actions, then Preferences when it exists.
        edit_menu_->clear();
        edit_menu_->addAction(action_undo_);
        edit_menu_->addAction(action_redo_);
        edit_menu_->addSeparator();
        edit_menu_->addAction(action_cut_);
        edit_menu_->addAction(action_copy_);
        edit_menu_->addAction(action_paste_);
        if (action_preferences_)
            edit_menu_->addAction(action_preferences_);
    }
    show(file_tool_bar_);
    if (file_menu_)
        menuBar()->insertMenu(edit_menu_ ? edit_menu_->menuAction() : nullptr, file_menu_);
    // This creates the controller if reading mode is left before the controller was ever made.
    reading_controller()->leave_reading_mode();
    editing_mode_ = true;
}

void TextEdit::set_word_highlighting_color(const QString &name)
{
    reading_controller()->set_word_highlighting_color(name);
}

void TextEdit::set_phrase_highlighting_color(const QString &name)
{
    reading_controller()->set_phrase_highlighting_color(name);
}

void TextEdit::apply_text_background_color(const QString &name)
{
    // An empty name paints the editor white.
    const QString color = name.isEmpty() ? QStringLiteral("#FFFFFF") : name;
    editor_->setStyleSheet(QStringLiteral("QTextEdit { background-color: ") + color
                           + QStringLiteral(" }"));
    // The style sheet takes the name as given. Only a valid colour name also goes into the
    // characters' own background, and an empty name is not valid.
    if (!QColor::isValidColor(name))
        return;
    // The cursor starts at the beginning and keeps its anchor there while moving to End, so it
    // selects the whole document. Merging changes only the background and leaves the other
    // character formats.
    QTextCursor all(editor_->document());
    all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextCharFormat background;
    background.setBackground(QBrush(QColor(name), Qt::SolidPattern));
    all.mergeCharFormat(background);
}
