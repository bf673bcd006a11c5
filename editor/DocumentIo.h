#pragma once

#include <QByteArray>
#include <QString>

class QPrinter;
class QTextDocument;

// Reading, saving and exporting the editor's document, without a window.
//
// Reading: a file with a byte-order mark is decoded with it; any other file
// holding a NUL byte is not text and is refused. HTML (by the toolkit's
// rich-text test) is decoded with its charset declaration, plain text as
// UTF-8 when the bytes are valid UTF-8, otherwise as Windows-1252.
// Saving: plain text or HTML in UTF-8, written atomically, so a failed save
// leaves the old file as it was. Export: PDF, ODT, and DOC (the HTML form
// under a ".doc" name).

enum class LoadStatus {
    Ok,
    Missing,     // no such file
    Unreadable,  // cannot be opened or read
    TooLarge,    // above kMaxDocumentBytes
    NotText,     // holds NUL bytes
};

enum class SaveFormat { PlainText, Html };

enum class ExportKind { None, Pdf, Odt, Doc };

struct DecodedDocument
{
    QString text;
    bool html = false;
};

struct ExportTarget
{
    ExportKind kind = ExportKind::None;
    QString path;  // the file to write
};

// Larger documents would freeze the window while the editor lays them out.
constexpr qint64 kMaxDocumentBytes = 8 * 1024 * 1024;

// The open and save dialogs' filter and the export dialog's filter.
QString document_file_filter();
QString export_file_filter();

LoadStatus decode_document(const QByteArray &bytes, DecodedDocument *decoded);
// Removes "file://" right after src=" (letters in any case), so that images
// of local HTML files load from their paths.
QString strip_file_scheme(const QString &html);
// Reads and decodes the file into the document (replacing its content);
// *html tells which form it was.
LoadStatus load_document(const QString &path, QTextDocument *document, bool *html);
// The message for a load that failed.
QString load_failure_message(LoadStatus status, const QString &path);

// The folder the file dialogs start in: the folder of the current file when
// there is one and it exists, else `fallback`.
QString dialog_start_folder(const QString &current_file, const QString &fallback);

// The save format of a file name: ".txt" plain text, ".htm" and ".html" HTML
// (letter case ignored); any other name keeps `other`.
SaveFormat save_format_for(const QString &file_name, SaveFormat other);
// A name chosen in the "Save as" dialog: unchanged when it ends with ".txt",
// ".htm" or ".html" (any case), else with ".html" appended when the HTML
// filter was picked, or ".txt".
QString with_save_suffix(const QString &file_name, const QString &selected_filter);
// Writes the document atomically; false with *error set on failure.
bool save_document(const QTextDocument &document, const QString &path, SaveFormat format,
                   QString *error);

// Where and how an export goes: a name without a suffix gets ".pdf"; a
// suffix "pdf", "odt" or "doc" (any case) chooses the format; otherwise the
// picked filter does, and the name's suffix becomes the format's; with
// neither the export is DOC.
ExportTarget export_target(const QString &chosen, const QString &selected_filter);
// Writes the export atomically; false with *error set on failure.
bool export_document(const QTextDocument &document, const ExportTarget &target, QString *error);
// Prints the document to a PDF file through a high-resolution printer.
bool print_to_pdf(const QTextDocument &document, const QString &path, QString *error);
