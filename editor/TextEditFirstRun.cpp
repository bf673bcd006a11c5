// First run and notices of the main window.

#include "TextEdit.h"

#include "FirstRunPages.h"
#include "LoginDialog.h"
#include "OPreferences.h"
#include "Prompter.h"
#include "ReadingController.h"
#include "SpeechClient.h"
#include "TextEditCorrection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

void TextEdit::on_font_layout_and_color_timer()
{
    font_layout_timer_->stop();
    qDebug() << "TextEdit::on_font_layout_and_color_timer - entered";
    // A caret at the start of the text takes up the format of its first
    // letter, and the format controls show the font, size, colour and
    // alignment where the caret is. The caret stays: on a busy machine this
    // comes late, and the learner may have put it elsewhere and be typing.
    const QTextCursor caret = editor_->textCursor();
    if (caret.position() == 0 && !caret.hasSelection() && !editor_->document()->isEmpty()) {
        QTextCursor first(editor_->document());
        first.setPosition(1);
        editor_->setCurrentCharFormat(first.charFormat());
    }
    currentCharFormatChanged(editor_->currentCharFormat());
    cursorPositionChanged();
    qDebug() << "TextEdit::on_font_layout_and_color_timer - exited";
}

namespace {

const char *const kWelcomeText = "Welcome to Orvane.";

// The product's name as the voice should say it.
QString respelled(const QString &text)
{
    QString spoken = text;
    spoken.replace(QStringLiteral("Orvane"), QStringLiteral("or vane"));
    return spoken;
}

} // namespace

int TextEdit::run_first_run_dialog(QDialog *dialog)
{
    dialog->setWindowFlags(dialog->windowFlags() | Qt::Sheet);
    dialog->setWindowModality(Qt::WindowModal);
    editor_->set_busy(true);
    const int result = prompter_->dialog(dialog);
    editor_->set_busy(false);
    return result;
}

void TextEdit::speak_notice(const QString &text)
{
    if (!notice_voice_)
        notice_voice_ = new SpeechClient(speech_engine_, this);
    notice_voice_->stop();
    notice_voice_->speak(respelled(text));
}

void TextEdit::set_speech_started(bool started)
{
    speech_started_ = started;
    if (started && initial_configuration_waiting_) {
        initial_configuration_waiting_ = false;
        QTimer::singleShot(0, this, &TextEdit::initial_configuration);
    }
}

void TextEdit::initial_configuration()
{
    if (initial_config_timer_)
        initial_config_timer_->stop();
    if (!speech_started_) {
        initial_configuration_waiting_ = true;
        return;
    }
    if (!prefs_->is_ini_writable()) {
        // Said once, at start; the program goes on with the settings it has
        // (the first-run choices could not be kept either).
        qCritical().noquote() << "TextEdit::initial_configuration - bundle is not writable:"
                              << prefs_->data_dir();
        show_message_box(tr("Orvane Quillory cannot save its settings and learned words in\n%1\n\n"
                            "You can go on working; changes to the settings\n"
                            "last until Orvane Quillory ends.")
                             .arg(QDir::toNativeSeparators(prefs_->data_dir())));
        return;
    }
    qDebug() << "TextEdit::initial_configuration - bundle is writable";
    if (!first_run_pages_) {
        qDebug() << "TextEdit::initial_configuration - no first-run pages were given";
        return;
    }

    if (!prefs_->get_english_dict_configured()) {
        const QString first = tr("Welcome to Orvane Quillory");
        const QString second = tr("Before you can start using Quillory, you will need to configure:\n\n"
                                  "1. The English dictionary of your preference\n"
                                  "2. The text to speech voice.");
        const QString third = tr("You will be able to change the configuration\n"
                                 "at any time by going to Edit menu and selecting Preferences.");
        const auto welcome = first_run_pages_->notice_page(false, first, second, third, this);
        speak_notice(first + second + third);
        run_first_run_dialog(welcome.get());
        const auto english = first_run_pages_->english_page(this);
        run_first_run_dialog(english.get());
        prefs_->set_english_dict_configured(true);
        prefs_->sync();
        if (correction_)
            connection_manager()->set_language();
    }

    if (!prefs_->get_voice_configured()) {
        const auto speech = first_run_pages_->speech_page(this);
        run_first_run_dialog(speech.get());
        prefs_->set_voice_configured(true);
        prefs_->sync();
    }

    if (prefs_->get_credentials_configured())
        return;
    welcome_pending_ = false;
    if (!prefs_->get_username().isEmpty()) {
        prefs_->set_credentials_configured(true);
        prefs_->sync();
        return;
    }
    const QString first = tr("To finish setting up Orvane Quillory,");
    const QString second = tr("please enter the user name and password\nof your spelling service account.");
    const QString third = tr("Please check that you are connected to the Internet.");
    const auto credentials = first_run_pages_->notice_page(false, first, second, third, this);
    speak_notice(first + second + third);
    run_first_run_dialog(credentials.get());
    send_welcome();
}

void TextEdit::send_welcome()
{
    // Still pending after a failed exchange: the first reply to come then
    // confirms the credentials.
    welcome_pending_ = true;
    sign_in(QString::fromLatin1(kWelcomeText));
}

bool TextEdit::is_untouched_document() const
{
    const QTextDocument *document = editor_->document();
    return file_name_.isEmpty() && document->isEmpty() && !document->isModified()
           && !document->isUndoAvailable() && !document->isRedoAvailable();
}

void TextEdit::presentLoginDialog()
{
    if (!prefs_->is_ini_writable()) {
        qCritical() << "TextEdit::presentLoginDialog - bundle is not writable and user cannot login";
        show_message_box(tr("Contact your Admin in order to change credentials\n"
                            "from a user with administrative privileges:\n"
                            "true for the folder %1.")
                             .arg(QDir::toNativeSeparators(prefs_->data_dir())));
        return;
    }
    if (!login_dialog_) {
        login_dialog_ = new LoginDialog(this);
        login_dialog_->setObjectName(QStringLiteral("loginDialog"));
        // An empty field is said at once, in the open dialog, with what was
        // typed kept: nothing is taken that the service would refuse.
        login_dialog_->set_both_required(true);
    }
    login_dialog_->clearFields();
    if (run_first_run_dialog(login_dialog_) != QDialog::Accepted) {
        // No credentials end the program, the ordinary way: a modified
        // document is offered for saving first, and Cancel keeps the window.
        close();
        return;
    }
    const QString username = login_dialog_->getUsername();
    const QString password = login_dialog_->getPassword();
    login_dialog_->clearFields();
    if (username.isEmpty() || password.isEmpty())
        return;
    prefs_->set_username(username);
    prefs_->set_password(password);
    prefs_->sync();
    connection_manager()->set_credentials(username, password);
    send_welcome();
}

void TextEdit::on_reply_hints()
{
    if (welcome_pending_) {
        welcome_pending_ = false;
        if (!prefs_->get_username().isEmpty()) {
            prefs_->set_credentials_configured(true);
            prefs_->sync();
        }
        const QString folder = QCoreApplication::applicationDirPath();
        const bool download_folder = folder.contains(QLatin1String("Downloads"))
                                     || folder.contains(QLatin1String("temp"));
        const QString text =
            download_folder
                ? tr("Welcome to Orvane.\nThe software seems to be downloaded to\n"
                     "the default or temporary browser location.\n"
                     "Therefore, move or re-download the software file to Desktop.\n\n"
                     "It is recommended to read the manual and follow the Best Practices.")
                : tr("Welcome to Orvane.\nIt is recommended to read the manual and follow the Best Practices.");
        if (!is_untouched_document()) {
            // The user's document, its name and its history stay as they are.
            speak_notice(text);
            show_message_box(text);
            return;
        }
        editor_->setPlainText(text);
        // Read from position 11 on; the learner's own caret waits at the
        // end, where the learner's keys go, not inside a word being read.
        editor_->moveCursor(QTextCursor::End);
        reading_controller()->read_from(11);
        return;
    }
    if (!apply_hint_pending_)
        return;
    apply_hint_pending_ = false;
    if (prefs_->get_apply_understood() || !first_run_pages_)
        return;
    const QString first = tr("Correct your text and apply the corrections\n");
    const QString second = tr("by clicking the Apply button:");
    const auto page = first_run_pages_->notice_page(true, first, second, QString(), this);
    speak_notice(first + second + tr("Select the checkbox: Don't show me this again."));
    if (correction_)
        connection_manager()->close_progress_dialog();
    run_first_run_dialog(page.get());
}
