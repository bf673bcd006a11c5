#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "SpellingTokens.h"

class QXmlStreamReader;

// What the spelling service reported for a word.
enum class SpellErrorType {
    NoError = 0,     // not reported
    Misspelled = 1,  // "m"
    Confused = 2,    // "c": a real word used in place of another
    Grammar = 3,     // "g"
    Merged = 4,      // "nm": to be merged with the next word
    MergedNext = 5,  // the word after a Merged word, sharing its suggestions
    Dp = 6           // "dp": shown like a grammar error, one character wider
};

// One suggested correction of a word.
class SuggestionItem
{
public:
    SuggestionItem() = default;
    SuggestionItem(int id, const QString &text);

    int id = 0;               // from the reply; 0 or below is stored as 0
    QString text;             // the replacement
    QStringList descriptions; // short meanings, possibly none
};

// One word of a spelling request and what the reply said about it.
class WordSuggestion
{
public:
    WordSuggestion() = default;
    WordSuggestion(int id, const QString &word);

    // Stores the error type and the suggestions; -1 and no change when id is
    // not this record's id.
    int update(int id, SpellErrorType error_type, const QList<SuggestionItem> &suggestions);

    int id = 0;                       // number in the request, from 1
    QString word;                     // as the (quote-normalised) text holds it
    SpellErrorType error_type = SpellErrorType::NoError;
    QList<SuggestionItem> suggestions;
};

// Builds the word and separator elements of a spelling request and parses
// the service's reply into one WordSuggestion per word.
class SpellingXml
{
public:
    // Appends the token elements of text to body. 0 success; -1 empty text or
    // a word that cannot be escaped (body and words keep what was done so
    // far); -2 the text holds no word.
    int text_to_spelling_xml(const QString &text, QString &body);

    // Parses a reply body into words() and returns them: the words of the
    // request, with what the reply reported about each.
    QMap<int, WordSuggestion> on_spelling_suggestions_reply(const QByteArray &reply);

    // Parses the "wd" element the reader stands on; sets merged on "nm".
    void parse_wd_element(QXmlStreamReader &xml, bool &merged);

    // The words of the last request by number (1, 2, 3 ... in text order).
    const QMap<int, WordSuggestion> &words() const { return words_; }

private:
    void give_merged_words_followers();

    QMap<int, WordSuggestion> words_;
};

// Wraps the token elements into the request body the service expects:
// window 702, the chunk number, the English variant code when not empty.
// The result is ASCII (every value is percent-escaped).
QByteArray spelling_request_envelope(const QString &elements, int chunk_id,
                                     const QString &language);

// The quotation marks a request sends plainly: U+2019 and the grave accent
// become the apostrophe, U+201C and U+201D the double quote. One character
// for one, so positions stay.
QString normalise_quotes(QString text);

// The text's bytes in the wire encoding, Windows-1252; characters that it
// lacks become "?".
QByteArray spelling_wire_bytes(const QString &text);

// Text from bytes in the wire encoding, Windows-1252.
QString spelling_wire_text(const QByteArray &bytes);

// Parses a "sugg" element the reader stands on and appends it to list when
// its id is above 0 and its value is not empty.
void parse_sugg_element(QXmlStreamReader &xml, QList<SuggestionItem> &list);

// Writes element as the "wd" element of a word's bytes; -1 when they cannot
// be escaped.
int on_word_token(const char *bytes, QString &element, int word_id);

// Appends one "sep" element per ASCII punctuation byte (except the
// apostrophe) and per 0x93 or 0x94 of the first 63 bytes; white space and
// other bytes send nothing. 0, or -1 when a byte cannot be escaped.
int on_separator_chars(const char *bytes, QString &out);

// Writes element as the "sep" element of one separator byte.
int on_separator_token(const char *byte, QString &element);

// Percent-escapes every byte except ASCII letters and digits ("%E9"). -1 when
// the input is empty or 63 bytes or longer.
int word_escape(const char *input, QString &out);
