#ifndef QUILLORY_PREDICTION_GRAMMARRULES_H
#define QUILLORY_PREDICTION_GRAMMARRULES_H

#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <initializer_list>

// One context word as the grammar rules see it.
struct GrammarToken {
    QString word;   // lower-cased
    int index = -1; // position among the word tokens
    QString tag;    // part-of-speech tag; empty when none was given
    bool known = false;       // in the English variant or personal dictionary
    bool comma_after = false; // a comma follows the word
    bool future_time = false;
    bool future_aux = false;
    bool past_time = false;
    bool past_verb = false;
    int case_class = 0; // upper-case letters among the first two characters
};
using GrammarTokens = QVector<GrammarToken>;

// A list of tags; an entry matches a tag equal to it or, with its "contains"
// flag, a tag that contains it.
class WordListMatcher {
public:
    static constexpr int kMaxEntries = 32;
    WordListMatcher() = default;
    WordListMatcher(std::initializer_list<const char *> exact,
                    std::initializer_list<const char *> contained);
    void clear();
    bool add(const QString &entry, bool contained);
    bool empty() const { return count_ == 0; }
    bool matches(const QString &tag) const;

private:
    std::array<QString, kMaxEntries> entries_;
    std::array<bool, kMaxEntries> contained_{};
    int count_ = 0;
};

// Tells whether a lower-cased word is a known word (English variant
// dictionary or personal dictionary); the vocabulary layer has the program's
// check. Without one no word is known.
using KnownWordCheck = std::function<bool(const QString &word)>;

// Splits a context into word tokens with their case class, comma and
// dictionary facts (asked of `known`); empty for a text without words.
GrammarTokens build_grammar_tokens(const QString &text, const KnownWordCheck &known = KnownWordCheck());

// Sets the future time, future auxiliary, past time and past verb marks of
// tokens 0 to n-1 (tags must be set).
void mark_time_expressions(GrammarTokens &tokens, int n);

// Searches tokens n-1 down to 0 for one whose tag the matcher accepts: the
// first `skip` tokens visited are not tested, at most `window` are visited.
// A noun right after "of", "with", "from" or "by" is passed over. On success
// sets distance (1 for token n-1) and found (the token's position).
bool find_token_backwards(const GrammarTokens &tokens, int n,
                          const WordListMatcher &matcher, int skip,
                          int window, int &distance, int &found);

// Looks back from token `last` for a past-tense verb (1) or a past time
// expression (2) governing the clause being written; 0 for none.
int find_past_context(const GrammarTokens &tokens, int last, int &distance,
                      int window);

// Whether the word equals one of the entries.
bool is_one_of(const QString &word, std::initializer_list<const char *> list);

// Whether the token is one of the prepositions and relatives that start a
// phrase between a subject and its verb.
bool is_preposition_or_relative(const GrammarToken &token);

#endif
