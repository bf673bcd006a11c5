// Documents of the main window: new, open, save, save as, export to DOC, ODT
// and PDF, printing and the print preview. The reading and writing itself is
// in DocumentIo.

#include "TextEdit.h"

#include "DocumentIo.h"
#include "OPreferences.h"
#include "Prompter.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextEdit>

// Gives the document a new identity after New, a load, a save under another name or text brought
// in from another application: it stores the name, unmarks the document as modified and retitles
// the window. Callers that bring in another application's text set document_from_application_
// again after this call, because here it is always cleared.
void TextEdit::set_current_file_name(const QString &file_name)
{
    file_name_ = file_name;
    document_from_application_ = false;
    editor_->document()->setModified(false);
    // Clearing the editor reports a modification without taking it back.
    action_save_->setEnabled(false);
    // An empty name is shown as "untitled.txt". That shown name, not the full path, is what
    // save_format_for receives, so the title's format label follows the same rule that save_to
    // applies to a real name.
    const QString shown = file_name.isEmpty() ? QStringLiteral("untitled.txt") : QFileInfo(file_name).fileName();
    // The title names what a save writes: the learner sees whether bold,
    // colours and lists are kept before choosing to save.
    const bool rich = save_format_for(shown, loaded_as_html_ ? SaveFormat::Html : SaveFormat::PlainText)
                      == SaveFormat::Html;
    // "[*]" is the place where setWindowModified shows or hides the modified mark, so the title
    // itself never has to be rebuilt when the document changes.
    setWindowTitle(tr("%1[*] - %2").arg(shown, rich ? tr("Rich Text") : tr("Plain Text")));
    setWindowModified(false);
}

void TextEdit::set_program_title(const QString &program)
{
    // Until New, Open or Save as gives it a file's title, the program's name
    // carries the document's modified mark.
    setWindowTitle(program + QStringLiteral("[*]"));
}

// Returns true when the caller may go on and drop the current text: the text is unmodified, it was
// saved, or the user chose Don't Save. It returns false on Cancel, on closing the box and on a
// failed or cancelled save.
bool TextEdit::maybe_save()
{
    if (!editor_->document()->isModified())
        return true;
    Prompter::Message question;
    question.text = tr("The document has been modified.\nDo you want to save your changes?");
    question.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    question.default_button = QMessageBox::Save;
    question.button_texts = {{QMessageBox::Save, tr("Save")},
                             {QMessageBox::Discard, tr("Don't Save")},
                             {QMessageBox::Cancel, tr("Cancel")}};
    question.sheet = true;
    switch (prompter_->message(this, question)) {
    case QMessageBox::Save:
        // fileSave falls back to Save As for an unnamed document. A cancelled Save As or a failed
        // write gives false here, so the text is kept.
        return fileSave();
    case QMessageBox::Discard:
        return true;
    // Any other result, including Cancel and closing the box, keeps the document.
    default:
        return false;
    }
}

QString TextEdit::dialog_folder() const
{
    return dialog_start_folder(file_name_, default_directory_);
}

// Returns true at once when nothing exists at the name. Otherwise No is the default, so pressing
// Enter keeps the existing file.
bool TextEdit::confirm_replace(const QString &file_name)
{
    if (!QFileInfo::exists(file_name))
        return true;
    Prompter::Message question;
    question.text = tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(file_name).fileName());
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.default_button = QMessageBox::No;
    question.sheet = true;
    return prompter_->message(this, question) == QMessageBox::Yes;
}

void TextEdit::fileNew()
{
    if (!maybe_save())
        return;
    // The clear comes first on purpose: set_current_file_name then takes back the modification
    // that the clear reports.
    editor_->clear();
    set_current_file_name(QString());
}

void TextEdit::fileOpen()
{
    editor_->hide_tool_windows();
    // Unsaved changes are not replaced without the question.
    if (!maybe_save())
        return;
    const QString name = prompter_->open_file_name(this, tr("Open File..."), dialog_folder(),
                                                   document_file_filter());
    // An empty name means the dialog was cancelled. The loaded text and its name stay as they
    // were.
    if (!name.isEmpty())
        load_file(name);
}

// On failure the numeric status is logged, the user gets a message and false is returned. The
// stored name and loaded_as_html_ are left unchanged.
bool TextEdit::load_file(const QString &file_name)
{
    bool html = false;
    const LoadStatus status = load_document(file_name, editor_->document(), &html);
    if (status != LoadStatus::Ok) {
        qCritical() << "TextEdit::load_file - cannot open the file, status" << static_cast<int>(status);
        show_message_box(load_failure_message(status, file_name));
        return false;
    }
    // The format the file was read in becomes the default that later saves and the title pass to
    // save_format_for.
    loaded_as_html_ = html;
    editor_->moveCursor(QTextCursor::Start);
    set_current_file_name(file_name);
    return true;
}

bool TextEdit::fileSave()
{
    // A new document, or text from another application, has no name yet, so saving it goes through
    // the Save As dialog.
    if (file_name_.isEmpty())
        return fileSaveAs();
    return save_to(file_name_);
}

bool TextEdit::save_to(const QString &file_name)
{
    const SaveFormat format =
        save_format_for(file_name, loaded_as_html_ ? SaveFormat::Html : SaveFormat::PlainText);
    QString error;
    if (!save_document(*editor_->document(), file_name, format, &error)) {
        // The document keeps its name and stays modified, so nothing that
        // asks before discarding it lets it go.
        qCritical().noquote() << "TextEdit::fileSave - failed output to file:" << error;
        show_detailed_message_box(
            tr("Output to file error."),
            output_failure_details(file_name, error, tr("The document was not saved.")));
        return false;
    }
    // After a successful write the document counts as being in the written format, so later saves
    // and the title follow that format.
    loaded_as_html_ = format == SaveFormat::Html;
    // Under the same name only the modified mark is cleared. A new name goes through
    // set_current_file_name, which also retitles the window.
    if (file_name == file_name_)
        editor_->document()->setModified(false);
    else
        set_current_file_name(file_name);
    return true;
}

bool TextEdit::fileSaveAs()
{
    editor_->hide_tool_windows();
    // The filter is worked on as a copy: a cancelled dialog leaves the remembered save_filter_
    // untouched.
    QString filter = save_filter_;
    const QString chosen = prompter_->save_file_name(this, tr("Save as..."), dialog_folder(),
                                                     document_file_filter(), &filter);
    if (chosen.isEmpty())
        return false;
    save_filter_ = filter;
    const QString name = with_save_suffix(chosen, filter);
    // The dialog asked about the name it was given, not about the one with
    // the added suffix.
    if (name != chosen && !confirm_replace(name))
        return false;
    // The new name becomes the document's only once the text is in it.
    return save_to(name);
}

void TextEdit::filePrintPdf()
{
    editor_->hide_tool_windows();
    // Unlike Save As, the export filter starts empty every time and is not remembered.
    QString filter;
    const QString chosen = prompter_->save_file_name(this, tr("Export to DOC, ODT or PDF"),
                                                     dialog_folder(), export_file_filter(), &filter);
    if (chosen.isEmpty())
        return;
    const ExportTarget target = export_target(chosen, filter);
    if (target.path != chosen && !confirm_replace(target.path))
        return;
    QString error;
    // A successful export changes neither the document's name nor its modified state.
    if (export_document(*editor_->document(), target, &error))
        return;
    const QString details =
        output_failure_details(target.path, error, tr("The document was not exported."));
    switch (target.kind) {
    case ExportKind::Pdf:
        qCritical() << "TextEdit::filePrintPdf - output to pdf-file failed:" << error;
        show_detailed_message_box(tr("Output to pdf file error."), details);
        break;
    case ExportKind::Odt:
        qCritical() << "TextEdit::filePrintPdf - output to odt-file failed:" << error;
        show_detailed_message_box(tr("Output to odt file error."), details);
        break;
    // DOC and an unknown kind share the generic error title.
    case ExportKind::Doc:
    case ExportKind::None:
        qCritical() << "TextEdit::filePrintPdf - output to doc-file failed:" << error;
        show_detailed_message_box(tr("Output to file error."), details);
        break;
    }
}

// Builds the body of the error box line by line. For example, path "/tmp/a.pdf", an empty reason
// and the outcome "The document was not exported." give two lines: "File: /tmp/a.pdf" and the
// outcome.
QString TextEdit::output_failure_details(const QString &path, const QString &reason,
                                         const QString &outcome) const
{
    QStringList lines{tr("File: %1").arg(QDir::toNativeSeparators(path))};
    if (!reason.isEmpty())
        lines.append(tr("Reason: %1").arg(reason));
    lines.append(outcome);
    return lines.join(QLatin1Char('\n'));
}

void TextEdit::filePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // "Print selection" is offered only while text is selected.
    if (editor_->textCursor().hasSelection())
        dialog.addEnabledOption(QAbstractPrintDialog::PrintSelection);
    dialog.setWindowTitle(tr("Print Document"));
    if (prompter_->dialog(&dialog) != QDialog::Accepted)
        return;
    editor_->print(&printer);
    // The printer's state is checked only after printing, so a failure shows up as a message after
    // the print dialog has closed.
    if (printer.printerState() == QPrinter::Error) {
        qCritical() << "TextEdit::filePrint - the printer reported an error";
        show_message_box(tr("Printing failed."));
    }
}

void TextEdit::filePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("printPreviewDialog"));
    // The preview emits paintRequested each time it needs its pages. printPreview then renders the
    // whole editor into the printer it is handed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &TextEdit::printPreview);
    prompter_->dialog(&preview);
}

void TextEdit::printPreview(QPrinter *printer)
{
    editor_->print(printer);
}
