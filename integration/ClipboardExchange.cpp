/*
 * Converts text and HTML between the editor and the clipboard formats of other applications.
 * Incoming data is cut to the limits by cut_utf8 and cut_utf16, turned into UTF-8 by html_as_utf8
 * and narrowed to its fragment. Outgoing HTML is narrowed by paste_fragment and has its font lists
 * requoted, then is wrapped both as an "HTML Format" block with byte offsets and as a small
 * text/html document. same_selected_text compares two offers of one selection.
 */
#include "ClipboardExchange.h"

#include <QTextCodec>

#include <cstdio>

namespace ClipboardExchange {

const char *const kHtmlFormat = "HTML Format";

QByteArray cut_utf8(const QByteArray &utf8, int max)
{
    if (max < 0)
        max = 0;
    if (utf8.size() <= max)
        return utf8;
    // utf8.at(max) exists because size > max. Example: max 4 on "ab" followed by a three-byte
    // sequence (size 5) finds continuation bytes at 4 and 3, stops at the lead byte at 2, and
    // returns "ab".
    int end = max;
    // Step back over continuation bytes (10xxxxxx) to the sequence's lead
    // byte; the sequence starting there is cut whole.
    while (end > 0 && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

QString cut_utf16(const QString &text, int max)
{
    if (max < 0)
        max = 0;
    if (text.size() <= max)
        return text;
    int end = max;
    // text.at(end) exists because size > max. Example: max 3 on "ab" plus a surrogate pair has a
    // high surrogate at 2 and a low one at 3, so end becomes 2 and "ab" is kept.
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

QByteArray fragment_between_markers(const QByteArray &html)
{
    static const QByteArray start_marker("<!--StartFragment-->");
    static const QByteArray end_marker("<!--EndFragment-->");
    const int start = html.indexOf(start_marker);
    if (start < 0)
        return QByteArray();
    const int from = start + start_marker.size();
    // The end marker is searched only after the start marker, so an end marker placed earlier is
    // ignored.
    const int end = html.indexOf(end_marker, from);
    if (end < 0)
        return QByteArray();
    return cut_utf8(html.mid(from, end - from), kMaxHtmlBytes);
}

QByteArray html_as_utf8(const QByteArray &html)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    // Without a byte-order mark the default UTF-8 codec comes back. Then the bytes are kept as
    // they are, minus a UTF-8 BOM. Any other detected encoding is decoded and re-encoded as UTF-8.
    QTextCodec *codec = QTextCodec::codecForUtfText(html, utf8);
    if (codec == utf8)
        return html.startsWith("\xEF\xBB\xBF") ? html.mid(3) : html;
    return codec->toUnicode(html).toUtf8();
}

QString quote_font_lists(const QString &fragment)
{
    static const QString key = QStringLiteral("font-family:'");
    QString out = fragment;
    int from = 0;
    for (;;) {
        const int at = out.indexOf(key, from);
        if (at < 0)
            break;
        const int open = at + key.size();
        const int apostrophe = out.indexOf(QLatin1Char('\''), open);
        const int semicolon = apostrophe < 0 ? -1 : out.indexOf(QLatin1Char(';'), apostrophe);
        const int comma = out.indexOf(QLatin1Char(','), open);
        // The list is left as it is when there is no comma inside the quotes or no semicolon after
        // them. The search resumes just past the key.
        if (comma < 0 || apostrophe < 0 || semicolon < 0 || comma > apostrophe) {
            from = open;
            continue;
        }
        // Each comma of the list closes one name and opens the next; blanks
        // after a comma are dropped.
        QString list = out.mid(open, apostrophe - open);
        QString quoted;
        const QStringList names = list.split(QLatin1Char(','));
        for (int i = 0; i < names.size(); ++i) {
            if (i > 0)
                quoted += QStringLiteral("','");
            quoted += i > 0 ? names.at(i).trimmed() : names.at(i);
        }
        out.replace(open, apostrophe - open, quoted);
        // Example: for font-family:'A, B'; the list "A, B" (4 chars) becomes A','B (5 chars),
        // which moves the semicolon one place right. from is then its old index + 1 + 1, just past
        // it, so the inserted quotes are not scanned again.
        from = semicolon + (quoted.size() - list.size()) + 1;
    }
    return out;
}

QString paste_fragment(const QString &document_html)
{
    const int cut = document_html.lastIndexOf(QStringLiteral("</body>"));
    if (cut < 0)
        return QString();
    const int p = document_html.indexOf(QStringLiteral("<p "));
    // p < 1 also rejects a "<p " at position 0, and a "<p " after the last "</body>" gives no
    // fragment.
    if (p < 1 || p > cut)
        return QString();
    return quote_font_lists(document_html.mid(p, cut - p));
}

namespace {

QString comparable_selection(QString text)
{
    // CRLF is replaced first, so that it does not turn into two line breaks when lone CRs become
    // LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int end = text.size();
    // Only trailing whitespace is dropped; leading blanks still count in the comparison.
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace

bool same_selected_text(const QString &a, const QString &b)
{
    return comparable_selection(a) == comparable_selection(b);
}

namespace {

// Writes n as eight decimal digits over the eight zeros after label.
void write_offset(QByteArray &block, const char *label, int n)
{
    // The label is expected in the block. The eight digits overwrite the eight zeros, so the
    // block's length, and with it every offset already measured, stays the same.
    const int at = block.indexOf(label) + int(qstrlen(label));
    char digits[9];
    // The 9-byte buffer leaves room for snprintf's terminator; only the first eight characters are
    // copied in.
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(n));
    block.replace(at, 8, digits, 8);
}

} // namespace

QByteArray html_format_block(const QByteArray &fragment_utf8)
{
    QByteArray block("Version:0.9\r\nStartHTML:00000000\r\nEndHTML:00000000\r\n"
                     "StartFragment:00000000\r\nEndFragment:00000000\r\n"
                     "<html><body>\r\n<!--StartFragment -->\r\n");
    block += fragment_utf8;
    block += "\r\n";
    block += "<!--EndFragment-->\r\n</body>\r\n</html>";
    // The offsets are filled in after the whole block is built. Each write keeps the length, so
    // offsets found before or after it stay valid.
    write_offset(block, "StartHTML:", block.indexOf("<html>"));
    write_offset(block, "EndHTML:", block.size());
    write_offset(block, "StartFragment:", block.indexOf("<!--StartFragment -->"));
    // lastIndexOf finds the closing marker added above, even if the fragment itself contains one.
    write_offset(block, "EndFragment:", block.lastIndexOf("<!--EndFragment-->"));
    return block;
}

QByteArray html_document(const QByteArray &fragment_utf8)
{
    // Uses the exact markers that fragment_between_markers looks for, so reading this document
    // back yields the fragment.
    return QByteArray("<html><head><meta charset=\"utf-8\"></head><body>\n<!--StartFragment-->")
        + fragment_utf8 + QByteArray("<!--EndFragment-->\n</body></html>");
}

} // namespace ClipboardExchange
