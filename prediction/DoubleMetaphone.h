// Double Metaphone phonetic encoder: turns a word or a typed prefix into a
// primary and, where a rule allows another pronunciation, a secondary code.
// Codes have no length limit; only the ASCII letters take part.
#pragma once

#include <initializer_list>
#include <string>

class DoubleMetaphone {
public:
    DoubleMetaphone();

    // Empties the word and both codes.
    void reset();
    // Computes the codes of `word`. The first output receives the primary
    // code; the second receives the secondary code only when a rule gave a
    // different one, and is left untouched otherwise. An empty word leaves
    // both outputs untouched.
    void encode(std::string &primaryOut, std::string &secondaryOut);

    // The caller stores the word here after a reset; while encoding it holds
    // the upper-cased word followed by five blanks.
    std::string word;

private:
    char char_at(int pos) const;
    void to_upper();
    bool is_vowel(int pos) const;
    bool is_slavic_or_germanic() const;
    bool matches_at(int start, int n, std::initializer_list<const char *> candidates) const;
    void add_code(const char *code);
    void add_code(const char *main, const char *alternative);

    int length = 0;
    int last = -1;
    bool alternate = false;
    std::string primary;
    std::string secondary;
};
