// Function keys in other applications: the window's end of them. A key
// pressed in another application brings that application's selection here
// to be corrected or read aloud; approving a correction gives the text back.

#include "TextEdit.h"

#include "ConnectionManager.h"
#include "CorrectionController.h"
#include "OPreferences.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

bool key_in_use(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String("Disabled");
}

} // namespace

void TextEdit::close_spelling_progress()
{
    if (ConnectionManager *client = connection_manager())
        client->close_progress_dialog();
}

void TextEdit::create_fkey_hook()
{
    platform_hook_.reset();
    if (!services_.fkeys)
        return;
    FKeyHookHost host;
    host.callback = &TextEdit::fkey_text_callback;
    host.user_data = this;
    host.main_window = winId();
    host.minimise = [this] { showMinimized(); };
    host.message = [this](const QString &text) {
        bring_to_front();
        show_message_box(text);
    };
    platform_hook_ = services_.fkeys->create_hook(host);
    if (!platform_hook_)
        return;
    const QString spelling = prefs_->get_f_key_spelling();
    const QString reading = prefs_->get_f_key_reading();
    if (key_in_use(spelling) || key_in_use(reading))
        platform_hook_->set_fkeys(spelling, reading);
}

void TextEdit::set_hook_prediction_window(QWidget *window)
{
    if (platform_hook_)
        platform_hook_->set_prediction_window(window ? quint64(window->winId()) : 0);
}

void TextEdit::fkey_text_callback(const QString &text, void *user_data, const QString &html,
                                  bool spelling, bool /*digit*/)
{
    auto *window = static_cast<TextEdit *>(user_data);
    if (!window)
        return;
    if (spelling)
        window->to_editing_mode();
    else
        window->to_reading_mode();
    window->copy_text_and_spellcheck(text, html, !spelling);
}

void TextEdit::copy_text_and_spellcheck(const QString &text, const QString &html, bool reading)
{
    bring_to_front();
    if (editor_->is_busy()) {
        qDebug() << "TextEdit::copy_text_and_spellcheck - the editor is busy; the text is left";
        return;
    }
    if (!reading && text.size() > CorrectionController::kMaxTextLength) {
        close_spelling_progress();
        show_message_box(tr("Please select less text\nwith up to 500 words and\npress F-key again."));
        return;
    }
    // The user's own unsaved text is never replaced without the question;
    // text from another application that only got marks since is.
    const bool only_marked = document_from_application_
        && editor_->toPlainText() == application_text_;
    if (!only_marked && !maybe_save()) {
        if (platform_hook_)
            platform_hook_->clear_appl_handle();
        return;
    }

    QTextCursor all(editor_->document());
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    qDebug() << "TextEdit::copy_text_and_spellcheck:" << text.size() << "characters";
    if (!html.isEmpty()) {
        qDebug() << "TextEdit::copy_text_and_spellcheck: inserting HTML";
        QString cleaned = html;
        cleaned.replace(QChar(0x2018), QLatin1Char('\'')).replace(QChar(0x2019), QLatin1Char('\''));
        cleaned.replace(QRegularExpression(QStringLiteral("&rsquo;"),
                                           QRegularExpression::CaseInsensitiveOption),
                        QStringLiteral("&#39;"));
        editor_->setHtml(cleaned);
    } else {
        qDebug() << "TextEdit::copy_text_and_spellcheck: - EMPTY HTML, inserting text-only.";
        QString cleaned = text;
        for (const QChar c : {QChar(0x2018), QChar(0x2019), QChar('`')})
            cleaned.replace(c, QLatin1Char('\''));
        cleaned.replace(QChar(0x201C), QLatin1Char('"')).replace(QChar(0x201D), QLatin1Char('"'));
        editor_->insertPlainText(cleaned);
    }
    // A new untitled document: saving never writes it over the file that
    // was open before.
    set_current_file_name(QString());
    document_from_application_ = true;
    application_text_ = editor_->toPlainText();
    QTextCursor start = editor_->textCursor();
    start.setPosition(0);
    editor_->setTextCursor(start);

    if (reading) {
        on_reading_play();
    } else {
        close_spelling_progress();
        on_correct_text();
    }
}

void TextEdit::give_back_corrected_text(const QString &text)
{
    if (!platform_hook_)
        return;
    platform_hook_->back_corrected_text(text, editor_->document()->toHtml());
    platform_hook_->reconnect_keyboard();
    // The text went back to its application (or waits on the clipboard):
    // the next key's text may replace it without the save question.
    if (document_from_application_)
        editor_->document()->setModified(false);
}
