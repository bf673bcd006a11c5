#pragma once

#include <QByteArray>
#include <QString>

// What crosses the clipboard between the editor and other applications:
// the "HTML Format" block (the fragment with a header of byte offsets), the
// fragment inside another application's HTML, the fragment of the editor's
// document that goes back, and the size limits of what is taken in.
namespace ClipboardExchange {

// Limits of what is taken from the clipboard.
constexpr int kMaxHtmlBytes = 16380;  // HTML fragment, UTF-8 bytes
constexpr int kMaxTextUnits = 8190;   // text, UTF-16 code units
constexpr int kMax8BitBytes = 16383;  // text offered only as bytes

// The flavour name of the block on the clipboard.
extern const char *const kHtmlFormat;

// The first max bytes of utf8, shortened so that no UTF-8 sequence is split.
QByteArray cut_utf8(const QByteArray &utf8, int max);
// The first max code units of text, shortened so that no surrogate pair is
// split.
QString cut_utf16(const QString &text, int max);

// The part of an application's HTML between the first "<!--StartFragment-->"
// and the first "<!--EndFragment-->" after it, cut to kMaxHtmlBytes; empty
// when either marker is missing.
QByteArray fragment_between_markers(const QByteArray &html);
// HTML bytes from the clipboard as UTF-8 (some applications offer UTF-16
// with a byte-order mark).
QByteArray html_as_utf8(const QByteArray &html);

// Every font list written in one pair of quotes after "font-family:'"
// becomes separately quoted names: font-family:'A,B'; -> font-family:'A','B';
QString quote_font_lists(const QString &fragment);
// The fragment of the editor's whole document HTML that goes back: from the
// first "<p " to the last "</body>", font lists quoted; empty when the
// document HTML has no such part.
QString paste_fragment(const QString &document_html);

// Whether a and b are the same selected text as one application offers it
// in two ways (the clipboard and the X selection): equal apart from the kind
// of line breaks and from blanks and line breaks at the end.
bool same_selected_text(const QString &a, const QString &b);

// The "HTML Format" block of a UTF-8 fragment: a header whose four numbers
// are the byte offsets of "<html>", the block's end, and the start and end
// comments around the fragment.
QByteArray html_format_block(const QByteArray &fragment_utf8);
// The text/html flavour of the same fragment: a small document with the
// fragment markers, so that a reader finds the fragment again.
QByteArray html_document(const QByteArray &fragment_utf8);

} // namespace ClipboardExchange
