#ifndef QUILLORY_VOCABULARY_LEARNINGTEXT_H
#define QUILLORY_VOCABULARY_LEARNINGTEXT_H

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The pieces of learning that need no learning object: the character classes
// that sort the words of a text, the count maps of words and phrases, and the
// apostrophe clean-up applied to every text before it is learned.

// A word or a phrase (lower case, words joined by single blanks) and how
// often it was met.
using CountMap = QHash<QString, qint32>;
// A set of words; learned and approved words are lower case.
using WordSet = QSet<QString>;

// Sets a missing key to 1, adds 1 to a present one (a count at the largest
// value stays there).
void increment_count(CountMap &map, const QString &key);
// Adds every entry of source to target (a missing key takes the source's
// count; a sum beyond the range of a count stops at its end).
void merge_counts(CountMap &target, const CountMap &source);
void clear_counts(CountMap &map);

// A separator that ends a phrase: ! ( ) . / ; < = > ? [ \ ] { | } ", the
// guillemets and the typographic quotes, primes and punctuation of the
// general punctuation block. Comma, colon, hyphen, apostrophe, blanks and
// line breaks do not end a phrase.
bool has_phrase_punctuation(const QString &s);
// Not empty, and every character an ASCII digit or (above U+007F) a number.
bool is_all_numbers(const QString &s);
// "1st", "2nd", digits followed by "c", "f" or "s", or by "rd".
bool is_number_with_suffix(const QString &s);
// Any character other than the ASCII letters and digits.
bool has_non_alphanumeric(const QString &s);
bool set_contains_lower(const WordSet &set, const QString &s);

// Adds a lower-cased word to the set and the list when the set lacks it;
// true when it was added.
bool add_new_word(WordSet &set, QStringList &list, const QString &word);

// The text as it is learned: typographic and garbled apostrophes and double
// quotes made straight, then lower-cased.
QString normalise_learning_text(const QString &text);

#endif
