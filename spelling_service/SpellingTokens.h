#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// The word tokeniser of the spelling request, also used by the learning code
// and the grammar rules.

// True inside the Unicode punctuation, arrow and symbol blocks
// U+2000-U+206F, U+2190-U+21FF, U+27F0-U+27FF, U+2900-U+297F, U+2B00-U+2BFF.
bool is_punctuation_block_char(ushort unit);

// True for the ASCII letters and digits only (bytes 0x80 and above are false).
bool is_ascii_alnum(const char *byte);

// QChar::isLetterOrNumber: ASCII letters and digits and any code unit above
// U+007F that Unicode classes as a letter or number.
bool is_letter_or_digit(const QChar *c);
inline bool is_letter_or_digit(QChar c) { return is_letter_or_digit(&c); }

// Splits text into alternating word and separator tokens and appends them to
// tokens. The list begins with an empty separator when the text starts with
// a symbol that opens a word without being a letter or number ("$5").
// Always returns 0.
int split_text_to_tokens(const QString &text, QStringList &tokens);

// The word without its possessive ending "'" or "'s"; empty when it has none
// or is shorter than three bytes.
QString possessive_stem(const QString &word);
