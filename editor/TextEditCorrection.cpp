// Correction in the main window: "Correct Text", the marks and "Approve and
// Apply Corrections". The work is done by CorrectionController and the
// spelling service client; the window lends them its message box, its
// correction button and its editor widget.
#include "TextEdit.h"
#include "TextEditCorrection.h"

#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "WpLearning.h"

#include <QCoreApplication>
#include <QDebug>
#include <QToolButton>

TextEditCorrection::TextEditCorrection(TextEdit *window)
    : QObject(window)
    , window_(window)
    , client_(window->services().spelling)
    , controller_(window->editor(), window->services().prefs, client_, this,
                  [personal = window->services().personal](const QString &word) {
                      return personal && personal->contains(word);
                  })
{
    setObjectName(QStringLiteral("correction"));
    client_->set_host(this);
}

TextEditCorrection::~TextEditCorrection()
{
    client_->set_host(nullptr);
}

QWidget *TextEditCorrection::dialog_parent()
{
    return window_;
}

void TextEditCorrection::set_waiting(bool waiting)
{
    // Busy before the button is painted disabled; enabled before busy ends.
    if (waiting)
        window_->editor()->set_busy(true);
    window_->set_correction_button_enabled(!waiting);
    if (!waiting)
        window_->editor()->set_busy(false);
}

void TextEditCorrection::close_main_window()
{
    // The ordinary close: a modified document is offered for saving first.
    window_->close();
}

void TextEditCorrection::show_message_box(const QString &text)
{
    window_->show_message_box(text);
}

void TextEditCorrection::set_suggestions(const QMap<int, WordSuggestion> &words)
{
    window_->editor()->set_suggestions(words);
}

void TextEditCorrection::hide_tool_windows()
{
    window_->editor()->hide_tool_windows();
}

void TextEditCorrection::after_reply()
{
    window_->on_reply_hints();
}

// ---- TextEdit --------------------------------------------------------------

TextEditCorrection *TextEdit::correction()
{
    if (!correction_)
        correction_ = new TextEditCorrection(this);
    return correction_;
}

ConnectionManager *TextEdit::connection_manager()
{
    return correction()->client();
}

void TextEdit::on_correct_text()
{
    correction()->controller()->on_correct_text();
}

void TextEdit::sign_in(const QString &text)
{
    correction()->controller()->sign_in(text);
}

void TextEdit::clear_error_marks()
{
    correction()->controller()->clear_error_marks();
}

void TextEdit::on_apply_approve()
{
    QString text;
    if (!correction()->controller()->on_apply_approve(text))
        return;
    if (prefs_->get_learn_from_writing() && services_.learning && services_.prediction_map)
        services_.learning->approve_text(services_.prediction_map, text);
    give_back_corrected_text(text);
}

void TextEdit::set_correction_button_enabled(bool on)
{
    if (!correction_button_)
        return;
    correction_button_->setEnabled(on);
    if (!on) // painted disabled before the wait begins
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
