#ifndef TAGGING_WORDHANDLER_H
#define TAGGING_WORDHANDLER_H

// Word handlers: which tags a word can have and ln P(word | tag) for each.
// The known-word handler answers from the lexicon and hands unknown words to
// the suffix handler, which guesses from the word's last letters.

#include "Model.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tagging::tagger {

// Tags of a word with their log probabilities, in ascending TagId order.
using TagLogProbs = std::vector<std::pair<TagId, double>>;

class WordHandler
{
public:
    // The word's tags -> ln P(word | tag).
    virtual std::map<TagId, double> tagWord(const std::string &word) const = 0;
    virtual ~WordHandler();

    // The same answer as tagWord() without building a map: a reference to the
    // handler's own table when it holds the word, otherwise `scratch` filled
    // with the answer.  Ascending TagId order.
    virtual const TagLogProbs &wordTags(const std::string &word, TagLogProbs &scratch) const;
};

class WordSuffixTree
{
public:
    class TreeNode
    {
    public:
        explicit TreeNode(WordSuffixTree *tree);

        void insertSuffix(const std::string &suffix, const std::map<TagId, std::uint32_t> &tags);
        std::unordered_map<TagId, double> lookupNode(const std::string &suffix,
                                                     const std::unordered_map<TagId, double> &parent) const;
        std::unordered_map<TagId, double> nodeTagProbs(const std::unordered_map<TagId, double> &probs) const;

        const std::unordered_map<TagId, std::uint64_t> &tagCounts() const { return tagCounts_; }
        const std::map<char, std::shared_ptr<TreeNode>> &children() const { return children_; }
        std::uint64_t totalCount() const { return totalCount_; }

    private:
        std::unordered_map<TagId, std::uint64_t> tagCounts_;
        WordSuffixTree *tree_;
        std::map<char, std::shared_ptr<TreeNode>> children_;
        std::uint64_t totalCount_;
    };

    WordSuffixTree(const UniGramCounts &uniGrams, unsigned maxLength);
    WordSuffixTree(const WordSuffixTree &) = delete;
    WordSuffixTree &operator=(const WordSuffixTree &) = delete;

    void insertWord(const std::string &word, const std::map<TagId, std::uint32_t> &tags);
    // P(suffix | tag) up to a constant factor, for every tag the root has.
    std::unordered_map<TagId, double> lookupWord(const std::string &word) const;

    // The word's last letters, last letter first, at most maxLength of them.
    std::string reversedSuffix(const std::string &word) const;

    void setTheta(double theta) { theta_ = theta; }
    double theta() const { return theta_; }
    const UniGramCounts &uniGrams() const { return *uniGrams_; }
    const TreeNode &root() const { return *root_; }

private:
    std::shared_ptr<UniGramCounts> uniGrams_;
    std::shared_ptr<TreeNode> root_;
    unsigned maxLength_;
    double theta_;
};

class SuffixWordHandler : public WordHandler
{
public:
    // Builds a tree of the rare upper-case words (frequency at most
    // upperMaxFreq) and one of the rare other words (at most lowerMaxFreq);
    // answers with at most maxTags tags.
    SuffixWordHandler(const std::shared_ptr<Model> &model, unsigned maxSuffixLength, unsigned upperMaxFreq,
                      unsigned lowerMaxFreq, unsigned maxTags);

    std::map<TagId, double> tagWord(const std::string &word) const override;
    const TagLogProbs &wordTags(const std::string &word, TagLogProbs &scratch) const override;

    // Standard deviation of the unconditioned tag probabilities; 0 for a model
    // of fewer than two tags.
    static double computeTheta(const UniGramCounts &uniGrams);

    const WordSuffixTree &upperTree() const { return *upperSuffixTree_; }
    const WordSuffixTree &lowerTree() const { return *lowerSuffixTree_; }

private:
    // The answer for one tree and one reversed suffix, computed once at
    // construction: an unknown word costs two small map lookups.
    using AnswerTable = std::unordered_map<std::string, TagLogProbs>;
    TagLogProbs computeAnswer(const WordSuffixTree &tree, const std::string &word) const;
    void fillAnswers(const WordSuffixTree &tree, AnswerTable &answers);
    const TagLogProbs &answerFor(const std::string &word) const;

    std::shared_ptr<WordSuffixTree> upperSuffixTree_;
    std::shared_ptr<WordSuffixTree> lowerSuffixTree_;
    unsigned maxTags_;
    AnswerTable upperAnswers_;
    AnswerTable lowerAnswers_;
};

class KnownWordHandler : public WordHandler
{
public:
    // fallback may be null (unknown words then get no tags); not owned.
    KnownWordHandler(const std::shared_ptr<Model> &model, const WordHandler *fallback);

    std::map<TagId, double> tagWord(const std::string &word) const override;
    const TagLogProbs &wordTags(const std::string &word, TagLogProbs &scratch) const override;

private:
    using WordTagProbs = std::unordered_map<std::string, TagLogProbs>;
    void computeWordTagProbs(const Model &model);

    std::shared_ptr<WordTagProbs> wordTagProbs_;
    const WordHandler *fallback_;
};

// True for an ASCII capital letter.
inline bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

} // namespace tagging::tagger

#endif
