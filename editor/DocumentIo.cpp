/*
 * Loads, saves and exports the editor's document as plain functions over a QTextDocument and file
 * paths. A load checks the path and its size, reads at most one byte past the limit, lets
 * decode_document choose a codec, and only then replaces the document's content. Saves and DOC
 * exports write their bytes through write_bytes, which uses a QSaveFile. ODT is built in memory
 * and then goes through write_bytes as well. PDF is printed into a temporary file beside the
 * target, checked, and then renamed over the target. export_target settles the kind and the path
 * from the chosen name and the picked filter, and export_document then dispatches on the kind.
 */
#include "DocumentIo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <cerrno>
#include <cstdio>

namespace {

QString tr(const char *text)
{
    // Translations are looked up under the "TextEdit" context, not under a context of this file.
    return QCoreApplication::translate("TextEdit", text);
}

bool is_valid_utf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Both counts must be zero: bytes that end partway through a sequence, such as a lone lead
    // byte 0xC3, leave remainingChars at 1 and fall back to Windows-1252.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool has_suffix(const QString &name, const char *suffix)
{
    return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The reason a file operation failed: the device's own text, or the
// system's when the device only says "Unknown error" (a failed write).
QString failure_reason(const QFileDevice &file, int saved_errno)
{
    if (file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error"))
        return file.errorString();
    // With errno still 0, the device's text is returned even when it is "Unknown error".
    return saved_errno != 0 ? qt_error_string(saved_errno) : file.errorString();
}

// Writes bytes into a file atomically. Unbuffered, so that a write the
// system cuts short (a full disk, a size limit) is seen here: the buffered
// form reports such a failure only in commit(), which then still replaces
// the file with the part that was written.
bool write_bytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // errno is reset before each step so that a value left by an earlier call is never reported as
    // this step's cause.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = failure_reason(file, errno);
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        *error = failure_reason(file, errno);
        // Cancelling, and returning before commit(), leaves an existing target unreplaced.
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        *error = failure_reason(file, errno);
        return false;
    }
    return true;
}

QByteArray html_bytes(const QTextDocument &document)
{
    // The HTML names utf-8 as its charset, matching the encoding of the bytes returned.
    return document.toHtml(QByteArrayLiteral("utf-8")).toUtf8();
}

// The OpenDocument form (a zip archive). The writer closes its device, so it
// writes into memory first.
bool write_odf(const QTextDocument &document, const QString &path, QString *error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "odf");
    if (!writer.write(&document)) {
        *error = QStringLiteral("the OpenDocument writer failed");
        return false;
    }
    return write_bytes(path, buffer.data(), error);
}

// Whether a PDF file ends with its end-of-file marker.
bool ends_as_pdf(const QString &path)
{
    QFile file(path);
    // Only the last 64 bytes are read, or the whole file when it is shorter. trimmed() lets a
    // newline follow the marker.
    return file.open(QIODevice::ReadOnly) && file.seek(qMax<qint64>(0, file.size() - 64))
           && file.readAll().trimmed().endsWith("%%EOF");
}

const char *suffix_of(ExportKind kind)
{
    switch (kind) {
    case ExportKind::Pdf:
        return "pdf";
    case ExportKind::Odt:
        return "odt";
    case ExportKind::Doc:
        return "doc";
    case ExportKind::None:
        break;
    }
    // Reached only for None; export_target never builds a path from it.
    return "";
}

} // namespace

QString document_file_filter()
{
    return QStringLiteral("Text files (*.txt);;HTML-Files (*.htm *.html);;All Files (*)");
}

QString export_file_filter()
{
    return QStringLiteral("DOC (*.doc);;ODT (*.odt);;PDF (*.pdf)");
}

LoadStatus decode_document(const QByteArray &bytes, DecodedDocument *decoded)
{
    // Non-null only when a byte-order mark is found, so the NUL test below covers just files
    // without one.
    QTextCodec *plain = QTextCodec::codecForUtfText(bytes, nullptr);
    if (!plain) {
        if (bytes.contains('\0'))
            return LoadStatus::NotText;
        plain = QTextCodec::codecForName(is_valid_utf8(bytes) ? "UTF-8" : "Windows-1252");
    }
    // A byte-order mark or a charset declaration in the HTML wins; otherwise the codec chosen
    // above is used.
    QTextCodec *html = QTextCodec::codecForHtml(bytes, plain);
    const QString as_html = html->toUnicode(bytes);
    if (Qt::mightBeRichText(as_html)) {
        decoded->html = true;
        decoded->text = strip_file_scheme(as_html);
    } else {
        decoded->html = false;
        // When both codecs are the same, the string already decoded is reused instead of decoding
        // twice.
        decoded->text = html == plain ? as_html : plain->toUnicode(bytes);
    }
    // A UTF-16 or UTF-32 file (with its byte-order mark) may still hold NULs.
    if (decoded->text.contains(QChar(0)))
        return LoadStatus::NotText;
    return LoadStatus::Ok;
}

QString strip_file_scheme(const QString &html)
{
    static const QRegularExpression scheme(QStringLiteral("(src=\")file://"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString result = html;
    result.replace(scheme, QStringLiteral("\\1"));
    return result;
}

LoadStatus load_document(const QString &path, QTextDocument *document, bool *html)
{
    const QFileInfo info(path);
    if (!info.exists())
        return LoadStatus::Missing;
    if (!info.isFile())
        return LoadStatus::Unreadable;
    // Checked before opening, so an oversized file is never read into memory.
    if (info.size() > kMaxDocumentBytes)
        return LoadStatus::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadStatus::Unreadable;
    // One byte more than the limit tells a file that grew since the check.
    const QByteArray bytes = file.read(kMaxDocumentBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return LoadStatus::Unreadable;
    if (bytes.size() > kMaxDocumentBytes)
        return LoadStatus::TooLarge;
    DecodedDocument decoded;
    const LoadStatus status = decode_document(bytes, &decoded);
    if (status != LoadStatus::Ok)
        return status;
    // The document and *html change only once decoding succeeded; every failure above leaves both
    // untouched.
    if (decoded.html)
        document->setHtml(decoded.text);
    else
        document->setPlainText(decoded.text);
    *html = decoded.html;
    return LoadStatus::Ok;
}

QString load_failure_message(LoadStatus status, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    switch (status) {
    case LoadStatus::Ok:
        break;
    case LoadStatus::Missing:
        return tr("The file %1 does not exist.").arg(name);
    case LoadStatus::Unreadable:
        return tr("The file %1 could not be read.").arg(name);
    case LoadStatus::TooLarge:
        return tr("The file %1 is too large to open.\nFiles of up to %2 MB can be opened.")
            .arg(name)
            .arg(kMaxDocumentBytes / (1024 * 1024));
    case LoadStatus::NotText:
        return tr("The file %1 does not hold text\nand cannot be opened.").arg(name);
    }
    return QString();
}

QString dialog_start_folder(const QString &current_file, const QString &fallback)
{
    if (!current_file.isEmpty()) {
        // For a relative name this resolves against the process's current directory.
        const QDir folder = QFileInfo(current_file).absoluteDir();
        if (folder.exists())
            return folder.absolutePath();
    }
    return fallback;
}

SaveFormat save_format_for(const QString &file_name, SaveFormat other)
{
    if (has_suffix(file_name, ".txt"))
        return SaveFormat::PlainText;
    if (has_suffix(file_name, ".htm") || has_suffix(file_name, ".html"))
        return SaveFormat::Html;
    return other;
}

QString with_save_suffix(const QString &file_name, const QString &selected_filter)
{
    if (has_suffix(file_name, ".txt") || has_suffix(file_name, ".htm")
        || has_suffix(file_name, ".html"))
        return file_name;
    // The HTML filter is recognised by ".html" in its text. For example, "notes.md" becomes
    // "notes.md.html" under that filter, and "notes.md.txt" under any other.
    if (selected_filter.contains(QLatin1String(".html")))
        return file_name + QStringLiteral(".html");
    return file_name + QStringLiteral(".txt");
}

bool save_document(const QTextDocument &document, const QString &path, SaveFormat format,
                   QString *error)
{
    // Plain text is written as UTF-8 with no byte-order mark.
    return write_bytes(path,
                       format == SaveFormat::Html ? html_bytes(document) : document.toPlainText().toUtf8(),
                       error);
}

ExportTarget export_target(const QString &chosen, const QString &selected_filter)
{
    ExportTarget target;
    const QFileInfo info(chosen);
    // A name with no file part, such as an empty string, leaves kind None, which export_document
    // reports as "no file name".
    if (info.fileName().isEmpty())
        return target;
    const QString suffix = info.suffix().toLower();
    if (suffix.isEmpty()) {
        // "report" becomes "report.pdf".
        target.kind = ExportKind::Pdf;
        target.path = chosen + QStringLiteral(".pdf");
        return target;
    }
    for (ExportKind kind : {ExportKind::Pdf, ExportKind::Odt, ExportKind::Doc}) {
        if (suffix == QLatin1String(suffix_of(kind))) {
            target.kind = kind;
            target.path = chosen;
            return target;
        }
    }
    // An unknown suffix defers to the filter, checked in the order pdf, odt, doc. For example,
    // "report.txt" with "ODT (*.odt)" picked becomes "report.odt"; with no match it becomes
    // "report.doc".
    target.kind = ExportKind::Doc;
    for (ExportKind kind : {ExportKind::Pdf, ExportKind::Odt, ExportKind::Doc}) {
        if (selected_filter.contains(QLatin1Char('.') + QLatin1String(suffix_of(kind)))) {
            target.kind = kind;
            break;
        }
    }
    const QString base = info.completeBaseName();
    // A name like ".txt" has an empty complete base name, so the whole name is kept as the stem:
    // ".txt.doc".
    const QString stem = base.isEmpty() ? info.fileName() : base;
    target.path = info.dir().filePath(stem + QLatin1Char('.') + QLatin1String(suffix_of(target.kind)));
    return target;
}

bool export_document(const QTextDocument &document, const ExportTarget &target, QString *error)
{
    switch (target.kind) {
    case ExportKind::Pdf:
        return print_to_pdf(document, target.path, error);
    case ExportKind::Odt:
        return write_odf(document, target.path, error);
    case ExportKind::Doc:
        // DOC is the HTML bytes written under the .doc name.
        return write_bytes(target.path, html_bytes(document), error);
    case ExportKind::None:
        break;
    }
    *error = QStringLiteral("no file name");
    return false;
}

bool print_to_pdf(const QTextDocument &document, const QString &path, QString *error)
{
    // The printer writes a new file beside the target, which then takes the
    // target's place, so a failed export leaves an existing file as it was.
    const QFileInfo info(path);
    // The dot prefix hides the temporary file, and XXXXXX is replaced with unique characters.
    // Keeping it in the target's folder keeps the rename on one file system.
    QTemporaryFile temporary(info.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    if (!temporary.open()) {
        *error = temporary.errorString();
        return false;
    }
    // Closed so that the printer can open the file by its name; the object still removes the file
    // when it goes out of scope.
    temporary.close();
    // An existing target's permissions carry over. A new file gets owner read-write and read for
    // the others, instead of the owner-only mode of a temporary file.
    temporary.setPermissions(info.exists() ? QFile::permissions(path)
                                           : QFile::ReadOwner | QFile::WriteOwner
                                                 | QFile::ReadGroup | QFile::ReadOther);
    {
        // The inner scope ends the printer's life before the file on disk is measured and checked.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary.fileName());
        document.print(&printer);
        if (printer.printerState() == QPrinter::Error) {
            *error = QStringLiteral("the printer failed");
            return false;
        }
    }
    if (QFileInfo(temporary.fileName()).size() == 0) {
        *error = QStringLiteral("nothing was printed");
        return false;
    }
    // The printer says nothing of a write that failed part-way (a full
    // disk): only a whole file ends with the end-of-file marker.
    if (!ends_as_pdf(temporary.fileName())) {
        *error = QStringLiteral("the file could not be written in full");
        return false;
    }
    // If the rename fails, the temporary file is still removed on return and the target stays as
    // it was.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(path).constData())
        != 0) {
        *error = QStringLiteral("the file could not be replaced");
        return false;
    }
    // The file now exists under the target's name, so the temporary object must not remove it.
    temporary.setAutoRemove(false);
    return true;
}
