/*
 * Tests for opening, saving and exporting documents through the free functions of DocumentIo:
 * decoding bytes into plain text or HTML, loading into a QTextDocument, choosing formats, suffixes
 * and export kinds from names and dialog filters, writing files, and reporting failures. init
 * gives every test function a new temporary folder, so tests can reuse file names and can check
 * that the folder holds nothing but the expected entries, which shows no temporary or partial file
 * was left behind. Write failures are forced by a missing folder, a file standing where a folder
 * should be, or a FileSizeLimit held in a scope around the call. The export test runs pdftotext
 * and unzip to check that the output really is PDF and ODT.
 */
#include "DocumentIo.h"
#include "FileSizeLimit.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// The output of a command-line tool, or an empty text when it failed.
QString run(const QString &program, const QStringList &arguments)
{
    // The wait is capped at 30 seconds. A timeout or a non-zero exit returns an empty string, so
    // the callers' contains and compare checks fail instead of hanging.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Words of random letters: the text stays large in a compressed form too.
QString random_words(int characters)
{
    // A fixed seed gives the same text on every run, so a failing row can be repeated.
    QRandomGenerator random(28);
    QString text;
    text.reserve(characters);
    while (text.size() < characters) {
        // bounded(8) yields 0 to 7, so words are 2 to 9 letters long. The loop may run past the
        // requested size by up to one word and its separator.
        const int length = 2 + random.bounded(8);
        for (int i = 0; i < length; ++i)
            text += QChar(QLatin1Char(char('a' + random.bounded(26))));
        // A word ending in the first 10 positions of an 80-character stretch gets a newline,
        // others a blank. For example, a size of 83 gives 83 % 80 = 3 and a newline, so lines run
        // to about 80 characters.
        text += text.size() % 80 < 10 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    return text;
}

} // namespace

// Reading, saving and exporting documents.
class TestDocumentIo : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so each starts with a new, empty temporary
    // folder.
    void init();

    void decoding_data();
    void decoding();
    void load_failures_data();
    void load_failures();
    void file_at_the_size_limit_opens();
    void load_replaces_the_content();

    void save_format_data();
    void save_format();
    void save_suffix_data();
    void save_suffix();
    void saves_utf8_plain_and_html();
    void save_replaces_the_whole_file();
    void failed_save_keeps_what_was_there();
    void write_failing_part_way_keeps_the_old_file_data();
    void write_failing_part_way_keeps_the_old_file();
    void failed_save_names_the_reason_data();
    void failed_save_names_the_reason();
    void dialogs_start_in_the_document_folder_data();
    void dialogs_start_in_the_document_folder();

    void export_targets_data();
    void export_targets();
    void exports_open_as_their_format();
    void doc_export_leaves_an_html_file_alone();
    void failed_pdf_export_is_reported();

private:
    // Replaced in every init; when the old QTemporaryDir is destroyed it removes its folder and
    // whatever the previous test left in it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString &name) const { return dir_->filePath(name); }
};

void TestDocumentIo::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// For plain text the expected column is the whole decoded text. For HTML it is only a piece that
// must occur in the decoded markup.
void TestDocumentIo::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("expected");  // the text, or a part of the HTML
    QTest::newRow("ascii") << QByteArray("plain words") << false << QStringLiteral("plain words");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 na\xc3\xafve") << false << QStringLiteral("café naïve");
    // Bytes that are not valid UTF-8 are read as windows-1252, where 0x93 and 0x94 are curly
    // quotes.
    QTest::newRow("windows-1252") << QByteArray("caf\xe9 \x93quoted\x94") << false
                                  << QStringLiteral("café “quoted”");
    // The last bytes of a file decide as much as the others.
    QTest::newRow("utf-8, accented last letter") << QByteArray("caf\xc3\xa9") << false << QStringLiteral("café");
    QTest::newRow("utf-8, 4-byte last character") << QByteArray("ok \xf0\x9f\x98\x80") << false
                                                  << QStringLiteral("ok \U0001F600");
    QTest::newRow("windows-1252, accented last letter") << QByteArray("caf\xe9") << false
                                                        << QStringLiteral("café");
    QTest::newRow("windows-1252, quote at the end") << QByteArray("he said \x93yes\x94") << false
                                                    << QStringLiteral("he said “yes”");
    QTest::newRow("windows-1252, two letters at the end") << QByteArray("na\xefve d\xe9j\xe0") << false
                                                          << QStringLiteral("naïve déjà");
    // A UTF-8 sequence cut off at the end of the file makes the file count as windows-1252, so the
    // lone 0xC3 becomes U+00C3.
    QTest::newRow("utf-8 cut after a lead byte") << QByteArray("caf\xc3") << false
                                                 << QStringLiteral("caf\u00c3");
    // The cut three-byte sequence decodes byte by byte as windows-1252: 0xE2 becomes U+00E2 and
    // 0x82 becomes U+201A.
    QTest::newRow("utf-8 cut inside a 3-byte character") << QByteArray("price \xe2\x82") << false
                                                         << QStringLiteral("price \u00e2\u201a");
    // One cut sequence at the end decides for the whole file, so even the valid é before it comes
    // out as two characters.
    QTest::newRow("utf-8 then a cut character") << QByteArray("caf\xc3\xa9 \xc3") << false
                                                << QStringLiteral("caf\u00c3\u00a9 \u00c3");
    // The byte order mark is dropped from the text.
    QTest::newRow("utf-8 with bom") << QByteArray("\xef\xbb\xbfh\xc3\xa9llo") << false << QStringLiteral("héllo");
    // The explicit size 6 is needed because the literal contains NUL bytes, which would end it
    // early otherwise.
    QTest::newRow("utf-16le with bom") << QByteArray("\xff\xfeh\0i\0", 6) << false << QStringLiteral("hi");
    // A charset given in a meta tag takes priority: 0xE9 is read as iso-8859-1 é.
    QTest::newRow("html, charset") << QByteArray("<html><head><meta http-equiv=\"Content-Type\" "
                                                 "content=\"text/html; charset=iso-8859-1\"></head>"
                                                 "<body>caf\xe9</body></html>")
                                   << true << QStringLiteral("café");
    QTest::newRow("html, utf-8 without charset") << QByteArray("<html><body>caf\xc3\xa9</body></html>") << true
                                                 << QStringLiteral("café");
    // Undeclared HTML gets the same UTF-8 or windows-1252 choice as plain text, decided up to its
    // last byte.
    QTest::newRow("html, windows-1252 at the end") << QByteArray("<b>caf\xe9") << true << QStringLiteral("café");
    QTest::newRow("html, utf-8 at the end") << QByteArray("<b>caf\xc3\xa9") << true << QStringLiteral("café");
    QTest::newRow("html, file scheme") << QByteArray("<html><body><img src=\"file:///C:/pic.png\"></body></html>")
                                       << true << QStringLiteral("src=\"/C:/pic.png\"");
    QTest::newRow("html, FILE scheme") << QByteArray("<html><body><IMG SRC=\"FILE:///tmp/a.png\"></body></html>")
                                       << true << QStringLiteral("SRC=\"/tmp/a.png\"");
    QTest::newRow("file scheme elsewhere stays") << QByteArray("<html><body><a href=\"file:///x\">x</a></body></html>")
                                                 << true << QStringLiteral("href=\"file:///x\"");
}

// decode_document returns a LoadStatus and fills the DecodedDocument with the text and whether it
// was taken as HTML.
void TestDocumentIo::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    DecodedDocument decoded;
    QCOMPARE(decode_document(bytes, &decoded), LoadStatus::Ok);
    QTEST(decoded.html, "html");
    if (decoded.html)
        QVERIFY2(decoded.text.contains(expected), qPrintable(decoded.text));
    else
        QCOMPARE(decoded.text, expected);
}

// The status is stored as an int because QTest columns compare it that way. Each message names the
// file by its base name only, although load_failure_message is given the full path.
void TestDocumentIo::load_failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.txt" << int(LoadStatus::Missing)
                             << "The file missing.txt does not exist.";
    QTest::newRow("directory") << "folder.txt" << int(LoadStatus::Unreadable)
                               << "The file folder.txt could not be read.";
    // A single NUL byte is enough to refuse a file as not text.
    QTest::newRow("nul byte") << "binary.txt" << int(LoadStatus::NotText)
                              << "The file binary.txt does not hold text\nand cannot be opened.";
    // A NUL character decoded from UTF-16 is refused too, even though the file starts with a valid
    // byte order mark.
    QTest::newRow("utf-16 with nul") << "nul16.txt" << int(LoadStatus::NotText)
                                     << "The file nul16.txt does not hold text\nand cannot be opened.";
    QTest::newRow("too large") << "large.txt" << int(LoadStatus::TooLarge)
                               << "The file large.txt is too large to open.\nFiles of up to 8 MB can be opened.";
}

void TestDocumentIo::load_failures()
{
    QFETCH(QString, name);
    // Every row builds all of the test files, then loads the one its name picks. A folder named
    // folder.txt gives Unreadable.
    QDir(dir_->path()).mkdir(QStringLiteral("folder.txt"));
    QVERIFY(write_all(path(QStringLiteral("binary.txt")), QByteArray("ab\0cd", 5)));
    // The literal is split in two so that the escape \xfe ends before the 'a'; written as one
    // literal, "\xfea" would be read as a single hex escape.
    QVERIFY(write_all(path(QStringLiteral("nul16.txt")), QByteArray("\xff\xfe" "a\0\0\0b\0", 8)));
    {
        QFile large(path(QStringLiteral("large.txt")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // resize grows the empty file to one byte over the limit without writing the bytes.
        QVERIFY(large.resize(kMaxDocumentBytes + 1));
    }
    QTextDocument document;
    // The document is filled first, so the comparison after the call shows that a failed load
    // leaves it untouched.
    document.setPlainText(QStringLiteral("kept"));
    bool html = true;
    const LoadStatus status = load_document(path(name), &document, &html);
    QTEST(int(status), "status");
    QCOMPARE(document.toPlainText(), QStringLiteral("kept"));
    QTEST(load_failure_message(status, path(name)), "message");
}

void TestDocumentIo::file_at_the_size_limit_opens()
{
    const QString name = path(QStringLiteral("limit.txt"));
    QVERIFY(write_all(name, QByteArray(int(kMaxDocumentBytes), 'a')));
    QTextDocument document;
    bool html = true;
    QCOMPARE(int(load_document(name, &document, &html)), int(LoadStatus::Ok));
    // QTextDocument::characterCount includes the final paragraph separator, hence the minus 1. A
    // file of exactly the limit loads in full.
    QCOMPARE(document.characterCount() - 1, int(kMaxDocumentBytes));
    QVERIFY(!html);
}

void TestDocumentIo::load_replaces_the_content()
{
    // The tags are in a .txt file, so they stay literal text and the document is not taken as
    // HTML.
    QVERIFY(write_all(path(QStringLiteral("a.txt")), QByteArray("first line\nsecond <b>line</b>")));
    QTextDocument document;
    document.setHtml(QStringLiteral("<b>old</b>"));
    bool html = true;
    QCOMPARE(load_document(path(QStringLiteral("a.txt")), &document, &html), LoadStatus::Ok);
    QVERIFY(!html);
    QCOMPARE(document.toPlainText(), QStringLiteral("first line\nsecond <b>line</b>"));
    // Loading replaces the old content without recording an undo step, so undo cannot bring back
    // the old text.
    QVERIFY(!document.isUndoAvailable());
}

void TestDocumentIo::save_format_data()
{
    QTest::addColumn<QString>("name");
    // "other" is the format to fall back on when the name's suffix is neither .txt nor .htm/.html.
    // Suffixes are matched without regard to case.
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("format");
    const int plain = int(SaveFormat::PlainText), html = int(SaveFormat::Html);
    QTest::newRow("txt") << "a.txt" << html << plain;
    QTest::newRow("TXT") << "a.TXT" << html << plain;
    QTest::newRow("htm") << "a.htm" << plain << html;
    QTest::newRow("HTML") << "report.HTML" << plain << html;
    // Only the file name's own suffix counts; a folder called x.html does not make the file HTML.
    QTest::newRow("html in a folder name") << "/x.html/a.txt" << html << plain;
    QTest::newRow("other name, plain") << "notes.md" << plain << plain;
    QTest::newRow("other name, html") << "notes.md" << html << html;
}

void TestDocumentIo::save_format()
{
    QFETCH(QString, name);
    QFETCH(int, other);
    QTEST(int(save_format_for(name, SaveFormat(other))), "format");
}

// The filter chosen in the dialog supplies the suffix only when the name lacks .txt, .htm or
// .html. Those are kept in any letter case, and any other suffix gets .txt or .html appended, as
// with "report.md.txt".
void TestDocumentIo::save_suffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("result");
    const QString text = QStringLiteral("Text files (*.txt)");
    const QString html = QStringLiteral("HTML-Files (*.htm *.html)");
    QTest::newRow("text filter") << "report" << text << "report.txt";
    QTest::newRow("html filter") << "report" << html << "report.html";
    // With no filter the suffix is .txt.
    QTest::newRow("no filter") << "report" << QString() << "report.txt";
    QTest::newRow("keeps HTML") << "report.HTML" << text << "report.HTML";
    QTest::newRow("keeps htm") << "report.htm" << text << "report.htm";
    QTest::newRow("keeps txt") << "report.txt" << html << "report.txt";
    QTest::newRow("other suffix") << "report.md" << text << "report.md.txt";
}

void TestDocumentIo::save_suffix()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QTEST(with_save_suffix(name, filter), "result");
}

// Plain text is saved as UTF-8 with no byte order mark and without the bold markup. HTML keeps the
// bold as a font-weight, and either 600 or 700 is accepted.
void TestDocumentIo::saves_utf8_plain_and_html()
{
    QTextDocument document;
    document.setHtml(QStringLiteral("<p>caf\u00e9 <b>bold</b></p>"));
    QString error;
    QVERIFY(save_document(document, path(QStringLiteral("a.txt")), SaveFormat::PlainText, &error));
    QCOMPARE(read_all(path(QStringLiteral("a.txt"))), QByteArray("caf\xc3\xa9 bold"));
    QVERIFY(save_document(document, path(QStringLiteral("a.html")), SaveFormat::Html, &error));
    const QByteArray html = read_all(path(QStringLiteral("a.html")));
    QVERIFY(html.contains("caf\xc3\xa9"));
    QVERIFY(html.contains("font-weight:600") || html.contains("font-weight:700"));
    // The saved charset declaration lets the reload below decode the é correctly.
    QVERIFY(html.contains("charset=utf-8"));
    // What was saved opens again as the same text.
    QTextDocument again;
    bool is_html = false;
    QCOMPARE(load_document(path(QStringLiteral("a.html")), &again, &is_html), LoadStatus::Ok);
    QVERIFY(is_html);
    QCOMPARE(again.toPlainText(), QStringLiteral("caf\u00e9 bold"));
}

void TestDocumentIo::save_replaces_the_whole_file()
{
    // The old content is longer than the new one. The comparison shows nothing of the old bytes
    // stays at the end, and the listing shows no second file, such as a temporary one, is left
    // beside it.
    QVERIFY(write_all(path(QStringLiteral("a.txt")), QByteArray("a much longer old content")));
    QTextDocument document;
    document.setPlainText(QStringLiteral("new"));
    QString error;
    QVERIFY(save_document(document, path(QStringLiteral("a.txt")), SaveFormat::PlainText, &error));
    QCOMPARE(read_all(path(QStringLiteral("a.txt"))), QByteArray("new"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
}

void TestDocumentIo::failed_save_keeps_what_was_there()
{
    // A folder stands where the file should go: the save fails, says why and
    // touches nothing.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("a.txt")));
    QVERIFY(write_all(path(QStringLiteral("a.txt/inside")), QByteArray("old")));
    QTextDocument document;
    document.setPlainText(QStringLiteral("new"));
    QString error;
    // Saving to a path that is a folder fails and sets an error message.
    QVERIFY(!save_document(document, path(QStringLiteral("a.txt")), SaveFormat::PlainText, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(read_all(path(QStringLiteral("a.txt/inside"))), QByteArray("old"));
    // Hidden entries are listed too, so a leftover temporary file would show up even if its name
    // starts with a dot.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("a.txt")});
}

void TestDocumentIo::write_failing_part_way_keeps_the_old_file_data()
{
    QTest::addColumn<QString>("name");
    // None means save_document, with the format taken from the name; any other value is the export
    // kind passed to export_document.
    QTest::addColumn<int>("kind");  // an export kind; None: a save, in the name's format
    QTest::addColumn<int>("characters");
    const int none = int(ExportKind::None);
    // Written at once, or first kept whole in the file's buffer.
    QTest::newRow("save, plain text") << "a.txt" << none << 60000;
    QTest::newRow("save, plain text, small") << "a.txt" << none << 6000;
    QTest::newRow("save, HTML") << "a.html" << none << 60000;
    QTest::newRow("save, HTML, small") << "a.html" << none << 3000;
    QTest::newRow("export, DOC") << "a.doc" << int(ExportKind::Doc) << 60000;
    QTest::newRow("export, ODT") << "a.odt" << int(ExportKind::Odt) << 60000;
    QTest::newRow("export, PDF") << "a.pdf" << int(ExportKind::Pdf) << 60000;
}

void TestDocumentIo::write_failing_part_way_keeps_the_old_file()
{
    // The disk fills up after the first bytes of the new content: the write
    // fails, says so, and the file holds its old content, not a part of the
    // new one.
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(int, characters);
    const QByteArray old("the old content, which must survive\n");
    QVERIFY(write_all(path(name), old));
    QTextDocument document;
    document.setPlainText(random_words(characters));
    QString error;
    bool written = true;
    bool limited = false;
    {
        // The limit applies only inside this block. It is lifted when the block ends, before the
        // file is read back and the folder listed.
        FileSizeLimit limit(4096);
        // Whether the limit took effect is checked after the block, once the limit has been
        // lifted.
        limited = limit.active();
        // Names without a .txt or .htm/.html suffix would be saved as plain text.
        if (kind == int(ExportKind::None))
            written = save_document(document, path(name), save_format_for(name, SaveFormat::PlainText),
                                    &error);
        else
            written = export_document(document, ExportTarget{ExportKind(kind), path(name)}, &error);
    }
    QVERIFY(limited);
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    // The file holds the old content byte for byte, and the listing shows only that file, so no
    // partial copy or temporary file remains.
    QCOMPARE(read_all(path(name)), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

void TestDocumentIo::failed_save_names_the_reason_data()
{
    QTest::addColumn<QString>("name");
    // 0 means no size limit for that row. Each reason is the system's standard message for
    // ENOTDIR, ENOENT or EFBIG.
    QTest::addColumn<int>("size_limit");
    QTest::addColumn<QString>("reason");
    // Each fails for root too (unlike a read-only folder).
    QTest::newRow("folder is a file") << "plain/a.txt" << 0 << "Not a directory";
    QTest::newRow("no such folder") << "missing/a.txt" << 0 << "No such file or directory";
    // Cut short part-way, as on a full disk.
    QTest::newRow("file size limit") << "old.txt" << 4096 << "File too large";
}

void TestDocumentIo::failed_save_names_the_reason()
{
    QFETCH(QString, name);
    QFETCH(int, size_limit);
    // Written on every row: "plain" serves as the file in the way, and old.txt is the content that
    // must survive.
    QVERIFY(write_all(path(QStringLiteral("plain")), QByteArray("a file")));
    QVERIFY(write_all(path(QStringLiteral("old.txt")), QByteArray("the old text")));
    QTextDocument document;
    // 64 KiB of text is far above the 4096-byte limit of the last row.
    document.setPlainText(QString(64 * 1024, QLatin1Char('x')));
    QString error;
    bool saved = true;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (size_limit > 0) {
            // FileSizeLimit takes an rlim_t, the type of a POSIX resource limit.
            limit = std::make_unique<FileSizeLimit>(rlim_t(size_limit));
            QVERIFY(limit->active());
        }
        saved = save_document(document, path(name), SaveFormat::PlainText, &error);
    }
    QVERIFY(!saved);
    // The error is exactly the system's reason text, with nothing added.
    QTEST(error, "reason");
    // What was there stays whole, and nothing is left beside it.
    QCOMPARE(read_all(path(QStringLiteral("old.txt"))), QByteArray("the old text"));
    // entryList sorts by name, so the two expected entries are listed in that order.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{QStringLiteral("old.txt"), QStringLiteral("plain")}));
}

// The dialog starts in the current document's folder when there is a document and its folder
// exists, and in the fallback folder otherwise.
void TestDocumentIo::dialogs_start_in_the_document_folder_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("folder");
    QTest::newRow("new document") << QString() << "fallback";
    QTest::newRow("named document") << "docs/letter.txt" << "docs";
    QTest::newRow("its folder is gone") << "gone/letter.txt" << "fallback";
}

void TestDocumentIo::dialogs_start_in_the_document_folder()
{
    QFETCH(QString, current);
    QFETCH(QString, folder);
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("docs")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("fallback")));
    // An empty name stands for a new, unsaved document and is passed on as a null path.
    const QString file = current.isEmpty() ? QString() : path(current);
    QCOMPARE(dialog_start_folder(file, path(QStringLiteral("fallback"))), path(folder));
}

// A .pdf, .odt or .doc suffix decides the kind in any letter case, whatever the filter. A name
// with no suffix always becomes PDF, even under the ODT filter. Any other suffix is replaced by
// the filter's, and with no filter by .doc.
void TestDocumentIo::export_targets_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    const int pdf = int(ExportKind::Pdf), odt = int(ExportKind::Odt), doc = int(ExportKind::Doc);
    const QString doc_filter = QStringLiteral("DOC (*.doc)");
    const QString odt_filter = QStringLiteral("ODT (*.odt)");
    const QString pdf_filter = QStringLiteral("PDF (*.pdf)");
    QTest::newRow("no suffix") << "/d/letter" << QString() << pdf << "/d/letter.pdf";
    QTest::newRow("no suffix, odt filter") << "/d/letter" << odt_filter << pdf << "/d/letter.pdf";
    QTest::newRow("pdf") << "/d/letter.PDF" << doc_filter << pdf << "/d/letter.PDF";
    QTest::newRow("odt under the pdf filter") << "/d/letter.odt" << pdf_filter << odt << "/d/letter.odt";
    QTest::newRow("doc") << "/d/letter.doc" << QString() << doc << "/d/letter.doc";
    QTest::newRow("other suffix, doc filter") << "/d/letter.rtf" << doc_filter << doc << "/d/letter.doc";
    QTest::newRow("other suffix, odt filter") << "/d/letter.rtf" << odt_filter << odt << "/d/letter.odt";
    QTest::newRow("other suffix, pdf filter") << "/d/letter.rtf" << pdf_filter << pdf << "/d/letter.pdf";
    // Only the last suffix is replaced, so "report.v2.txt" becomes "report.v2.doc".
    QTest::newRow("other suffix, no filter") << "/d/report.v2.txt" << QString() << doc << "/d/report.v2.doc";
    // A dot in a folder name is not a suffix, so this name counts as having none and becomes PDF.
    QTest::newRow("dot in a folder") << "/d/a.b/letter" << doc_filter << pdf << "/d/a.b/letter.pdf";
    QTest::newRow("base from the file name") << "/d/a.b/letter.x" << doc_filter << doc << "/d/a.b/letter.doc";
    // A name starting with a dot is kept whole and .doc is appended, the kind following the DOC
    // filter.
    QTest::newRow("hidden name") << "/d/.notes" << doc_filter << doc << "/d/.notes.doc";
}

void TestDocumentIo::export_targets()
{
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    const ExportTarget target = export_target(chosen, filter);
    QTEST(int(target.kind), "kind");
    QTEST(target.path, "target");
}

void TestDocumentIo::exports_open_as_their_format()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // Both tools must be found on the PATH, otherwise the test fails with this message rather than
    // passing.
    QVERIFY2(!pdftotext.isEmpty() && !unzip.isEmpty(), "pdftotext and unzip are set-up packages");
    QTextDocument document;
    document.setHtml(QStringLiteral("<p>Quillory exports <b>this</b> text</p>"));
    QString error;

    const ExportTarget pdf = export_target(path(QStringLiteral("letter")), QString());
    QVERIFY2(export_document(document, pdf, &error), qPrintable(error));
    QCOMPARE(pdf.path, path(QStringLiteral("letter.pdf")));
    // pdftotext writes the extracted text to standard output when the output name is "-".
    QVERIFY(run(pdftotext, {pdf.path, QStringLiteral("-")}).contains(QLatin1String("Quillory exports this text")));

    const ExportTarget odt = export_target(path(QStringLiteral("letter.odt")), QString());
    QVERIFY2(export_document(document, odt, &error), qPrintable(error));
    // An ODT file is a zip archive. Its mimetype entry must hold the OpenDocument text type, and
    // content.xml the text.
    QCOMPARE(run(unzip, {QStringLiteral("-p"), odt.path, QStringLiteral("mimetype")}),
             QStringLiteral("application/vnd.oasis.opendocument.text"));
    const QString content = run(unzip, {QStringLiteral("-p"), odt.path, QStringLiteral("content.xml")});
    // The check stops before "this" because the bold word sits in its own element in the XML.
    QVERIFY2(content.contains(QLatin1String("Quillory exports ")), qPrintable(content));

    const ExportTarget doc = export_target(path(QStringLiteral("letter.doc")), QString());
    QVERIFY2(export_document(document, doc, &error), qPrintable(error));
    const QByteArray html = read_all(doc.path);
    // A DOC export is an HTML file that starts with a doctype.
    QVERIFY(html.startsWith("<!DOCTYPE HTML"));
    QVERIFY(html.contains("Quillory exports "));

    // Exactly the three exports remain, with no hidden or temporary files beside them.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("letter.doc"), QStringLiteral("letter.odt"), QStringLiteral("letter.pdf")}));
}

// An .html file with the same base name must keep its content, while the existing .doc is
// overwritten with the new export.
void TestDocumentIo::doc_export_leaves_an_html_file_alone()
{
    QVERIFY(write_all(path(QStringLiteral("letter.html")), QByteArray("mine")));
    QVERIFY(write_all(path(QStringLiteral("letter.doc")), QByteArray("old export")));
    QTextDocument document;
    document.setPlainText(QStringLiteral("new export"));
    QString error;
    QVERIFY(export_document(document, export_target(path(QStringLiteral("letter.doc")), QString()), &error));
    QCOMPARE(read_all(path(QStringLiteral("letter.html"))), QByteArray("mine"));
    QVERIFY(read_all(path(QStringLiteral("letter.doc"))).contains("new export"));
}

void TestDocumentIo::failed_pdf_export_is_reported()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("text"));
    QString error;
    // Printing into a folder that does not exist fails and sets an error message.
    QVERIFY(!print_to_pdf(document, path(QStringLiteral("no-such-folder/letter.pdf")), &error));
    QVERIFY(!error.isEmpty());
    // A folder in the way: the old folder stays, no temporary file is left.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("letter.pdf")));
    error.clear();
    // A folder named letter.pdf blocks the target; the call fails and the folder is the only entry
    // left.
    QVERIFY(!print_to_pdf(document, path(QStringLiteral("letter.pdf")), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("letter.pdf")});
}

// Runs every private slot, calling init before each; the moc include is needed because the class
// is declared in this .cpp file.
QTEST_MAIN(TestDocumentIo)
#include "test_document_io.moc"
