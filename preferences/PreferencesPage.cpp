/*
 * Implements the message boxes the pages use, the restart notices and the base page's answer to
 * tab changes. Both boxes are sheets shown through the prompter, and without a prompter nothing is
 * shown.
 */
#include "PreferencesPage.h"

#include "Prompter.h"

void information_message_box(Prompter *prompter, QWidget *page, const QString &text)
{
    if (!prompter)
        return;
    Prompter::Message message;
    message.text = text;
    message.sheet = true;
    prompter->message(page, message);
}

bool question_message_box(Prompter *prompter, QWidget *page, const QString &text)
{
    // With no prompter the question counts as No, so a caller never acts without an answer.
    if (!prompter)
        return false;
    Prompter::Message message;
    message.text = text;
    message.sheet = true;
    message.buttons = QMessageBox::Yes | QMessageBox::No;
    message.default_button = QMessageBox::Yes;
    return prompter->message(page, message) == QMessageBox::Yes;
}

QString restart_notice()
{
    return QStringLiteral("To put the changes made into effect,\nplease restart Orvane Quillory.");
}

QString restart_notice_this()
{
    return QStringLiteral("To put this changes made into effect,\nplease restart Orvane Quillory.");
}

PreferencesPage::PreferencesPage(const EditorServices &services, QWidget *parent)
    : QDialog(parent), services_(services)
{
}

void PreferencesPage::currentTabChanged(int index)
{
    // The index >= 0 test matters: a page whose index was never stored keeps -1, and a tab widget
    // with no current tab emits -1, which must not count as a match.
    if (index >= 0 && index == tab_index_)
        page_shown();
}
