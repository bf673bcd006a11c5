/*
 * Works out which tags a word may carry and ln P(word | tag) for each. The known-word handler
 * divides each lexicon count by its tag's unigram count. Words it lacks, even after lowering an
 * initial capital, go to the fallback handler given at construction. The suffix handler builds two
 * trees of reversed word endings from rare lexicon words: one for words starting with an ASCII
 * capital, one for the rest. Each node's tag distribution is blended with its parent's using
 * theta, and an answer is computed up front for every node, so a lookup only searches a table.
 */
#include "WordHandler.h"

#include <algorithm>
#include <cmath>

namespace tagging::tagger {

WordHandler::~WordHandler() = default;

// Default for handlers that implement only tagWord(): the std::map iterates in ascending TagId
// order, so the copy in scratch keeps the order TagLogProbs requires.
const TagLogProbs &WordHandler::wordTags(const std::string &word, TagLogProbs &scratch) const
{
    std::map<TagId, double> tags = tagWord(word);
    scratch.assign(tags.begin(), tags.end());
    return scratch;
}

// ---------------------------------------------------------------- suffix tree

WordSuffixTree::TreeNode::TreeNode(WordSuffixTree *tree) : tree_(tree), totalCount_(0) { }

// Every node on the path gets the word's counts, so a node counts all inserted words ending in its
// suffix. Inserting "cat" (reversed "tac") updates the root, then "t", "ta" and "tac"; each call
// consumes one character.
void WordSuffixTree::TreeNode::insertSuffix(const std::string &suffix,
                                            const std::map<TagId, std::uint32_t> &tags)
{
    for (const auto &[tag, count] : tags) {
        tagCounts_[tag] += count;
        totalCount_ += count;
    }
    if (suffix.empty())
        return;
    std::shared_ptr<TreeNode> &child = children_[suffix[0]];
    if (!child)
        child = std::make_shared<TreeNode>(tree_);
    child->insertSuffix(suffix.substr(1), tags);
}

std::unordered_map<TagId, double>
WordSuffixTree::TreeNode::lookupNode(const std::string &suffix,
                                     const std::unordered_map<TagId, double> &parent) const
{
    const bool isRoot = this == &tree_->root();
    const double theta = tree_->theta();
    std::unordered_map<TagId, double> probs;
    probs.reserve(tree_->root().tagCounts().size());
    // Iterating the root's tags gives every node the same tag set, with 0 for tags it never saw.
    for (const auto &rootTag : tree_->root().tagCounts()) {
        const TagId tag = rootTag.first;
        auto own = tagCounts_.find(tag);
        double p = own == tagCounts_.end() || totalCount_ == 0
                       ? 0.0
                       : static_cast<double>(own->second) / totalCount_;
        if (!isRoot) {
            auto up = parent.find(tag);
            double parentP = up == parent.end() ? 0.0 : up->second;
            p = (parentP * theta + p) / (theta + 1.0);
        }
        probs.emplace(tag, p);
    }
    // When the next character has no child, the walk stops here and the rest of the suffix is
    // ignored.
    if (!suffix.empty()) {
        auto child = children_.find(suffix[0]);
        if (child != children_.end())
            return child->second->lookupNode(suffix.substr(1), probs);
    }
    return nodeTagProbs(probs);
}

// Dividing P(tag | suffix) by the tag's unigram count gives a value proportional to P(suffix |
// tag), by Bayes' rule with P(suffix) dropped.
std::unordered_map<TagId, double>
WordSuffixTree::TreeNode::nodeTagProbs(const std::unordered_map<TagId, double> &probs) const
{
    std::unordered_map<TagId, double> result;
    result.reserve(probs.size());
    const UniGramCounts &uniGrams = tree_->uniGrams();
    for (const auto &[tag, p] : probs) {
        auto uni = uniGrams.find(UniGram{tag});
        double count = uni == uniGrams.end() ? 0.0 : uni->second;
        // A tag without a unigram count has no probability to divide.
        result.emplace(tag, count > 0.0 ? p / count : 0.0);
    }
    return result;
}

// The unigram counts are copied into the tree's own object. Nodes keep a raw pointer back to this
// tree. Until setTheta() is called theta is 0, and a child then ignores its parent: (0 + p) / 1.
WordSuffixTree::WordSuffixTree(const UniGramCounts &uniGrams, unsigned maxLength)
    : uniGrams_(std::make_shared<UniGramCounts>(uniGrams)), root_(std::make_shared<TreeNode>(this)),
      maxLength_(maxLength), theta_(0.0)
{
}

// With maxLength 3, "walking" becomes "gniklaw" and then "gni". An empty word gives "", which
// stands for the root.
std::string WordSuffixTree::reversedSuffix(const std::string &word) const
{
    std::string reversed(word.rbegin(), word.rend());
    if (reversed.size() > maxLength_)
        reversed.resize(maxLength_);
    return reversed;
}

void WordSuffixTree::insertWord(const std::string &word, const std::map<TagId, std::uint32_t> &tags)
{
    root_->insertSuffix(reversedSuffix(word), tags);
}

std::unordered_map<TagId, double> WordSuffixTree::lookupWord(const std::string &word) const
{
    return root_->lookupNode(reversedSuffix(word), {});
}

// ------------------------------------------------------------ suffix handler

SuffixWordHandler::SuffixWordHandler(const std::shared_ptr<Model> &model, unsigned maxSuffixLength,
                                     unsigned upperMaxFreq, unsigned lowerMaxFreq, unsigned maxTags)
    : upperSuffixTree_(std::make_shared<WordSuffixTree>(*model->uniGrams(), maxSuffixLength)),
      lowerSuffixTree_(std::make_shared<WordSuffixTree>(*model->uniGrams(), maxSuffixLength)),
      maxTags_(maxTags)
{
    // A word's frequency is the sum of its tag counts. Words whose first character is an ASCII
    // capital go to the upper tree only when the frequency is at most upperMaxFreq. All other
    // words, including "", go to the lower tree when it is at most lowerMaxFreq.
    for (const auto &[word, tags] : model->lexicon()) {
        std::uint64_t frequency = 0;
        for (const auto &tag : tags)
            frequency += tag.second;
        if (!word.empty() && isUpperAscii(word[0])) {
            if (frequency <= upperMaxFreq)
                upperSuffixTree_->insertWord(word, tags);
        } else if (frequency <= lowerMaxFreq) {
            lowerSuffixTree_->insertWord(word, tags);
        }
    }
    // Theta has to be set before fillAnswers(), because the answers come from lookupNode(), which
    // reads it.
    upperSuffixTree_->setTheta(computeTheta(upperSuffixTree_->uniGrams()));
    lowerSuffixTree_->setTheta(computeTheta(lowerSuffixTree_->uniGrams()));
    fillAnswers(*upperSuffixTree_, upperAnswers_);
    fillAnswers(*lowerSuffixTree_, lowerAnswers_);
}

// Two tags counted 3 and 1 give a total of 4 and probabilities 0.75 and 0.25. Each differs from
// 1/2 by 0.25, so the sum is 0.125; dividing by s - 1 = 1 and taking the root gives about 0.354.
// An empty model, one with a single tag, or one with zero total gives 0.
double SuffixWordHandler::computeTheta(const UniGramCounts &uniGrams)
{
    const double s = static_cast<double>(uniGrams.size());
    if (uniGrams.size() < 2)
        return 0.0;
    double total = 0.0;
    for (const auto &uni : uniGrams)
        total += uni.second;
    if (total <= 0.0)
        return 0.0;
    double sum = 0.0;
    for (const auto &uni : uniGrams) {
        double d = uni.second / total - 1.0 / s;
        sum += d * d;
    }
    return std::sqrt(sum / (s - 1.0));
}

// Ranks tags by probability, highest first, breaking ties by TagId so the cut to maxTags_ is
// deterministic. It then re-sorts the survivors by TagId for TagLogProbs order and turns each
// probability into its log.
TagLogProbs SuffixWordHandler::computeAnswer(const WordSuffixTree &tree, const std::string &word) const
{
    std::unordered_map<TagId, double> probs = tree.lookupWord(word);
    std::vector<std::pair<TagId, double>> ranked;
    ranked.reserve(probs.size());
    for (const auto &entry : probs) {
        // Only tags with some probability: ln(0) would stall the search.
        if (entry.second > 0.0 && std::isfinite(entry.second))
            ranked.push_back(entry);
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (ranked.size() > maxTags_)
        ranked.resize(maxTags_);
    // Pairs compare by TagId first, and TagIds come from a map, so the probability never decides.
    std::sort(ranked.begin(), ranked.end());
    for (auto &entry : ranked)
        entry.second = std::log(entry.second);
    return ranked;
}

// Walks the tree depth first with an explicit stack. Keys are reversed suffixes, "" for the root,
// matching what reversedSuffix() produces.
void SuffixWordHandler::fillAnswers(const WordSuffixTree &tree, AnswerTable &answers)
{
    // Every node of the tree is reached by exactly one reversed suffix; a
    // longer suffix stops at its deepest node, so these answers cover all words.
    std::vector<std::pair<std::string, const WordSuffixTree::TreeNode *>> pending{{"", &tree.root()}};
    while (!pending.empty()) {
        auto [path, node] = pending.back();
        pending.pop_back();
        // The suffix is reversed again into the word it stands for.
        answers.emplace(path, computeAnswer(tree, std::string(path.rbegin(), path.rend())));
        for (const auto &child : node->children())
            pending.emplace_back(path + child.first, child.second.get());
    }
}

// Drops characters from the end of the reversed suffix, which are the letters farthest from the
// word's end, until a key exists. This stops at the same deepest node lookupNode() would. If "gni"
// has no node but "gn" does, the answer is the one for "gn".
const TagLogProbs &SuffixWordHandler::answerFor(const std::string &word) const
{
    const bool upper = !word.empty() && isUpperAscii(word[0]);
    const WordSuffixTree &tree = upper ? *upperSuffixTree_ : *lowerSuffixTree_;
    const AnswerTable &answers = upper ? upperAnswers_ : lowerAnswers_;
    std::string suffix = tree.reversedSuffix(word);
    for (;;) {
        auto it = answers.find(suffix);
        if (it != answers.end())
            return it->second;
        if (suffix.empty())
            break;
        suffix.pop_back();
    }
    static const TagLogProbs none; // not reached: the root always has an answer
    return none;
}

std::map<TagId, double> SuffixWordHandler::tagWord(const std::string &word) const
{
    const TagLogProbs &tags = answerFor(word);
    return std::map<TagId, double>(tags.begin(), tags.end());
}

// Returns a reference into the answer table and leaves scratch untouched. The reference lives as
// long as the handler.
const TagLogProbs &SuffixWordHandler::wordTags(const std::string &word, TagLogProbs &) const
{
    return answerFor(word);
}

// ------------------------------------------------------------- known words

KnownWordHandler::KnownWordHandler(const std::shared_ptr<Model> &model, const WordHandler *fallback)
    : wordTagProbs_(std::make_shared<WordTagProbs>()), fallback_(fallback)
{
    computeWordTagProbs(*model);
}

// Each entry is ln(count(word, tag) / count(tag)). A word seen 3 times with a tag counted 300
// times gets ln 0.01, about -4.6.
void KnownWordHandler::computeWordTagProbs(const Model &model)
{
    const UniGramCounts &uniGrams = *model.uniGrams();
    // Sizing for the whole lexicon before filling keeps the table from rehashing while it is
    // built.
    wordTagProbs_->max_load_factor(1.0f);
    wordTagProbs_->reserve(model.lexicon().size());
    for (const auto &[word, tags] : model.lexicon()) {
        TagLogProbs &probs = (*wordTagProbs_)[word];
        probs.reserve(tags.size());
        for (const auto &[tag, count] : tags) {
            auto uni = uniGrams.find(UniGram{tag});
            if (uni == uniGrams.end() || uni->second == 0)
                continue; // a model that passed its check has none of these
            probs.emplace_back(tag, std::log(static_cast<double>(count) / uni->second));
        }
    }
}

// Lookup order: the exact word, then the word with only an ASCII capital first letter lowered
// ("Dog" becomes "dog"), then the fallback, and otherwise an empty list. Table hits return
// references into wordTagProbs_; scratch is used only by the fallback or the empty case.
const TagLogProbs &KnownWordHandler::wordTags(const std::string &word, TagLogProbs &scratch) const
{
    auto it = wordTagProbs_->find(word);
    if (it != wordTagProbs_->end())
        return it->second;
    if (!word.empty() && isUpperAscii(word[0])) {
        std::string lower = word;
        lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        it = wordTagProbs_->find(lower);
        if (it != wordTagProbs_->end())
            return it->second;
    }
    if (fallback_)
        return fallback_->wordTags(word, scratch);
    scratch.clear();
    return scratch;
}

std::map<TagId, double> KnownWordHandler::tagWord(const std::string &word) const
{
    TagLogProbs scratch;
    const TagLogProbs &tags = wordTags(word, scratch);
    return std::map<TagId, double>(tags.begin(), tags.end());
}

} // namespace tagging::tagger
