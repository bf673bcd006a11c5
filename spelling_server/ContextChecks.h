#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class LanguageData;

// Real words in the wrong place, judged by their neighbours with the word
// pair and triple counts: a word of a set that learners mix up ("their",
// "there", "they're") where another of its set fits the words around it far
// better ("c"), and a verb that does not agree with its subject pronoun ("he
// go") or an "a" or "an" that does not suit the next word ("g"). Only clear
// cases are reported: a learner who sees a correct word marked stops
// trusting the marks.
class ContextChecks
{
public:
    explicit ContextChecks(const LanguageData &data);

    struct Flag
    {
        int index;              // in the stretch
        const char *code;       // "c" or "g"
        std::string suggestion; // lower case
    };
    // One stretch of words with no punctuation between them, lower case; an
    // empty entry (a misspelled word, a number) is not judged and gives no
    // context. At most one flag per word, in word order.
    std::vector<Flag> check(const std::vector<std::string> &words) const;

    // How much better (natural log of the ratio) the words around index fit
    // with `word` there than with the word in place; for tests and tuning.
    double advantage(const std::vector<std::string> &words, size_t index,
                     const std::string &word) const;

    // The word of the set of the word at index that fits best (better) and
    // its advantage; a large negative number when none may stand there.
    double best_alternative(const std::vector<std::string> &words, size_t index,
                            std::string &better) const;

private:
    double log_probability(const std::string &word, const std::string &previous,
                           const std::string &before_previous) const;
    double window_score(const std::vector<std::string> &words, size_t index,
                        const std::string &word) const;
    bool confused(const std::vector<std::string> &words, size_t i, std::string &better) const;
    bool agreement(const std::vector<std::string> &words, size_t i, std::string &better) const;
    bool article(const std::vector<std::string> &words, size_t i, std::string &better) const;
    std::string third_person(const std::string &base) const;
    std::string base_form(const std::string &third) const;

    const LanguageData &data_;
    std::unordered_map<std::string, std::vector<std::string>> sets_;
};
