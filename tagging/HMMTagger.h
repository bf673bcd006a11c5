#ifndef TAGGING_HMMTAGGER_H
#define TAGGING_HMMTAGGER_H

// Trigram transition smoothing and the beam-pruned Viterbi search.

#include "Model.h"
#include "WordHandler.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tagging::tagger {

class Smoothing
{
public:
    // ln P(t3 | t1, t2).
    virtual double trigramLogProb(const TriGram &triGram) const = 0;
    virtual ~Smoothing();
};

// Linear interpolation of unigram, bigram and trigram estimates, with the
// weights found by deleted interpolation over the model's trigrams.
class LinearInterpolationSmoothing : public Smoothing
{
public:
    explicit LinearInterpolationSmoothing(const std::shared_ptr<Model> &model);

    double trigramLogProb(const TriGram &triGram) const override;

    double lambda1() const { return l1_; }
    double lambda2() const { return l2_; }
    double lambda3() const { return l3_; }
    // Sum of all unigram counts.
    std::uint64_t corpusSize() const { return corpusSize_; }

private:
    void computeLambdas();
    double mix(std::uint32_t c3, double p2, double p3) const;
    double slowLogProb(const TriGram &triGram) const;

    std::shared_ptr<UniGramCounts> uniGrams_;
    std::shared_ptr<BiGramCounts> biGrams_;
    std::shared_ptr<TriGramCounts> triGrams_;
    std::uint64_t corpusSize_;
    double l1_;
    double l2_;
    double l3_;

    // Precomputed answers: every trigram with a count, and for all other
    // trigrams the value that depends on (t2, t3) only.
    std::size_t tagCount_;
    std::unordered_map<std::uint64_t, double> seenTriGrams_;
    std::vector<double> unseenTriGrams_; // index t2 * tagCount_ + t3
};

} // namespace tagging::tagger

// Viterbi search over states of the last two tags, pruned by a beam.
//
// Incremental use.  The columns of the search depend only on the words
// before them, so a shared sentence start can be searched once and extended
// with different endings:
//
//   auto context = tagger.tagContext({"<START>", "<START>", "the", "old"});
//   for (candidate ...)
//     tags = tagger.tagContinuation(*context, {candidate, "<END>"});
//
// tagContinuation(c, rest) returns exactly what tagSentence(context tokens +
// rest) returns: one tag per token of the whole sentence, markers included.
// A context is read-only after tagContext(), may be kept as long as the
// tagger lives, and is shared freely between calls.
class HMMTagger
{
public:
    struct Context;

    // beamFactor: a state is expanded only when its probability is at least
    // 1/beamFactor of the best state of its column.  The handler and the
    // smoothing are not owned and must outlive the tagger.
    HMMTagger(std::shared_ptr<tagging::tagger::Model> model, const tagging::tagger::WordHandler *wordHandler,
              const tagging::tagger::Smoothing *smoothing, double beamFactor);

    // sentence must begin with "<START>", "<START>" and end with "<END>".
    // Returns one tag per token; a sentence of fewer than two tokens, or one
    // that cannot be tagged, gives empty tags.
    std::vector<std::string> tagSentence(const std::vector<std::string> &sentence) const;

    // Searches a sentence start: "<START>", "<START>", then words, without the
    // end marker.
    std::shared_ptr<const Context> tagContext(const std::vector<std::string> &start) const;
    // Extends a searched start with the rest of the sentence (words, then
    // "<END>") and returns the tags of the whole sentence.
    std::vector<std::string> tagContinuation(const Context &context,
                                             const std::vector<std::string> &rest) const;

    const std::shared_ptr<tagging::tagger::Model> &model() const { return model_; }

private:
    struct Column;
    void addColumn(const Column &previous, const std::string &word, Column &column) const;
    std::vector<std::string> backtrack(const Context &context, const std::vector<Column> &extra) const;

    std::shared_ptr<tagging::tagger::Model> model_;
    const tagging::tagger::WordHandler *wordHandler_;
    const tagging::tagger::Smoothing *smoothing_;
    double logBeam_;

    tagging::tagger::TagId startTag_;
    bool hasStartTag_;
    // Tags tried for a word the handler gives none: every tag but the markers.
    tagging::tagger::TagLogProbs anyTag_;
};

#endif
