#pragma once

#include <QSet>
#include <QString>

// The marks that may end a phrase: ".", "?", "!", ":" and ";".
bool is_phrase_mark(QChar c);

// The phrase of `text` around the offset `pos`, as read aloud with dual
// highlighting: from just after the mark (".", "?", "!", ":" or ";") or line
// break that ends the phrase before it, to just after the mark that ends it
// (or to its line break, or to the end of the text). A full stop does not end
// a phrase inside a decimal number or a time ("3.50", "10:30"), in an
// ellipsis, after an initial or in "a.m."/"p.m.", nor after a word of
// `abbreviations` (case-sensitive, one to four letters).
//
// `start` and `end` (exclusive) are set only when they change; the result is
// true when they did. False without any change when `pos` is negative, the
// text is empty, `pos` is not below its length, or the phrase would start at
// the end of the text.
bool split_phrase_at(int pos, const QString &text, int &start, int &end,
                     const QSet<QString> &abbreviations);

class AbbreviationMap;

// The words of an abbreviation table; none without one.
const QSet<QString> &abbreviation_words(const AbbreviationMap *map);
