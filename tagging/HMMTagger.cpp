/*
 * Tags sentences with a trigram hidden Markov model. LinearInterpolationSmoothing weighs unigram,
 * bigram and trigram relative frequencies with weights learned from the counts, and precomputes
 * the log of the mix into two tables. HMMTagger runs a Viterbi search over one column of (previous
 * tag, tag) states per token, pruning states that fall more than the beam below a column's best,
 * then follows back indices from the best final state. tagContext builds the columns of a shared
 * sentence start once, and tagContinuation adds local columns for each ending, leaving that
 * context unchanged.
 */
#include "HMMTagger.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tagging::tagger {

Smoothing::~Smoothing() = default;

namespace {

template <typename Table, typename Key> std::uint32_t countOf(const Table &table, const Key &key)
{
    auto it = table.find(key);
    return it == table.end() ? 0 : it->second;
}

// (c - 1) / (total - 1), in double; 0 when the count is missing or the total
// leaves no room for the deletion.
double deletedEstimate(std::uint32_t count, std::uint64_t total)
{
    // For example, a count of 4 in a total of 5 gives 3 / 4 = 0.75, while a count of 1 gives 0.
    if (count == 0 || total <= 1)
        return 0.0;
    return (static_cast<double>(count) - 1.0) / (static_cast<double>(total) - 1.0);
}

} // namespace

LinearInterpolationSmoothing::LinearInterpolationSmoothing(const std::shared_ptr<Model> &model)
    : uniGrams_(model->uniGrams()), biGrams_(model->biGrams()), triGrams_(model->triGrams()), corpusSize_(0),
      l1_(0.0), l2_(0.0), l3_(0.0), tagCount_(model->numberTags().size())
{
    // The sum of all unigram counts is the total that the unigram estimate divides by.
    for (const auto &uni : *uniGrams_)
        corpusSize_ += uni.second;
    computeLambdas();

    // Precompute every answer the search can ask for.
    const std::size_t s = tagCount_;
    // For each (t2, t3), the unseen table stores the value with t1 = s, an id outside the tag
    // range. trigramLogProb serves it for any in-range trigram that the seen table lacks.
    unseenTriGrams_.assign(s * s, 0.0);
    for (TagId t2 = 0; t2 < s; ++t2)
        for (TagId t3 = 0; t3 < s; ++t3)
            unseenTriGrams_[t2 * s + t3] = slowLogProb(TriGram{static_cast<TagId>(s), t2, t3});
    // A load factor of 1 with room reserved for every trigram lets the table fill without
    // rehashing.
    seenTriGrams_.max_load_factor(1.0f);
    seenTriGrams_.reserve(triGrams_->size());
    for (const auto &tri : *triGrams_) {
        const TriGram &g = tri.first;
        // The key (t1 * s + t2) * s + t3 is unique for ids below s; with s = 10, (1, 2, 3) gives
        // 123. Trigrams with a larger id stay out and are computed on demand.
        if (g.t1 < s && g.t2 < s && g.t3 < s)
            seenTriGrams_.emplace((static_cast<std::uint64_t>(g.t1) * s + g.t2) * s + g.t3, slowLogProb(g));
    }
}

void LinearInterpolationSmoothing::computeLambdas()
{
    double l1 = 0.0;
    double l2 = 0.0;
    double l3 = 0.0;
    for (const auto &[g, c123] : *triGrams_) {
        // Each count and its total are reduced by one. For example, c123 = 4 and c12 = 5 give e3 =
        // 0.75, c23 = 10 and c2 = 21 give e2 = 0.45, and c3 = 30 in 1001 gives e1 = 0.029, so l3
        // gains 4.
        const double e3 = deletedEstimate(c123, countOf(*biGrams_, BiGram{g.t1, g.t2}));
        const double e2 =
            deletedEstimate(countOf(*biGrams_, BiGram{g.t2, g.t3}), countOf(*uniGrams_, UniGram{g.t2}));
        const double e1 = deletedEstimate(countOf(*uniGrams_, UniGram{g.t3}), corpusSize_);
        // The largest estimate earns the trigram's count for its weight. A tie not won outright by
        // e1 or e2 goes to l3, so all-zero estimates credit l3.
        if (e2 < e1 && e3 < e1)
            l1 += c123;
        else if (e2 > e1 && e2 > e3)
            l2 += c123;
        else
            l3 += c123;
    }
    const double total = l1 + l2 + l3;
    if (total > 0.0) {
        l1_ = l1 / total;
        l2_ = l2 / total;
        l3_ = l3 / total;
    } else {
        // No trigram to learn from: the unigram estimate alone.
        l1_ = 1.0;
        l2_ = 0.0;
        l3_ = 0.0;
    }
}

double LinearInterpolationSmoothing::mix(std::uint32_t c3, double p2, double p3) const
{
    // An empty corpus gives p1 = 0.
    const double p1 = corpusSize_ > 0 ? static_cast<double>(c3) / corpusSize_ : 0.0;
    return l1_ * p1 + l2_ * p2 + l3_ * p3;
}

double LinearInterpolationSmoothing::slowLogProb(const TriGram &g) const
{
    const std::uint32_t c3 = countOf(*uniGrams_, UniGram{g.t3});
    const std::uint32_t c2 = countOf(*uniGrams_, UniGram{g.t2});
    const std::uint32_t c23 = countOf(*biGrams_, BiGram{g.t2, g.t3});
    const std::uint32_t c12 = countOf(*biGrams_, BiGram{g.t1, g.t2});
    const std::uint32_t c123 = countOf(*triGrams_, g);
    const double p2 = c23 > 0 && c2 > 0 ? static_cast<double>(c23) / c2 : 0.0;
    const double p3 = c123 > 0 && c12 > 0 ? static_cast<double>(c123) / c12 : 0.0;
    // When all three parts are 0 the log is minus infinity, which any finite path score beats.
    return std::log(mix(c3, p2, p3));
}

double LinearInterpolationSmoothing::trigramLogProb(const TriGram &g) const
{
    const std::size_t s = tagCount_;
    // Ids at or past tagCount_ are in neither table, so their value is computed on every call.
    if (g.t1 >= s || g.t2 >= s || g.t3 >= s)
        return slowLogProb(g);
    auto seen = seenTriGrams_.find((static_cast<std::uint64_t>(g.t1) * s + g.t2) * s + g.t3);
    if (seen != seenTriGrams_.end())
        return seen->second;
    // An in-range trigram with no count has p3 = 0, so its value depends only on (t2, t3).
    return unseenTriGrams_[g.t2 * s + g.t3];
}

} // namespace tagging::tagger

using tagging::tagger::TagId;
using tagging::tagger::TriGram;

namespace {

struct State
{
    TagId prev; // t2: the previous token's tag
    TagId tag; // t3: this token's tag
    double score; // best log probability of a path ending in (prev, tag)
    std::int32_t back; // index of the extended state in the previous column
};

} // namespace

struct HMMTagger::Column
{
    // States grouped by this token's tag: group g holds the states of tag
    // tags[g], at indices groupStart[g] .. groupStart[g + 1] - 1.
    std::vector<TagId> tags;
    std::vector<std::uint32_t> groupStart;
    std::vector<State> states;
    // States of this column below it are not expanded.
    double threshold = 0.0;
};

struct HMMTagger::Context
{
    std::vector<std::string> tokens;
    std::vector<Column> columns; // empty for fewer than two tokens
};

// A beamFactor of 1000 gives logBeam_ of about 6.91, so states more than 6.91 below a column's
// best are pruned. A factor of 0 or below gives 0, and then only states tying the best are
// expanded.
HMMTagger::HMMTagger(std::shared_ptr<tagging::tagger::Model> model,
                     const tagging::tagger::WordHandler *wordHandler,
                     const tagging::tagger::Smoothing *smoothing, double beamFactor)
    : model_(std::move(model)), wordHandler_(wordHandler), smoothing_(smoothing),
      logBeam_(beamFactor > 0.0 ? std::log(beamFactor) : 0.0), startTag_(0), hasStartTag_(false)
{
    const auto &nGrams = model_->nGrams();
    hasStartTag_ = nGrams.tagId(tagging::tagger::START_MARKER, &startTag_);
    TagId endTag = 0;
    const bool hasEndTag = nGrams.tagId(tagging::tagger::END_MARKER, &endTag);
    for (const auto &entry : nGrams.numberTags()) {
        const TagId t = entry.first;
        // The markers are left out of the fallback list. Every other tag gets emission 0.0, which
        // adds nothing to a score.
        if ((hasStartTag_ && t == startTag_) || (hasEndTag && t == endTag))
            continue;
        anyTag_.emplace_back(t, 0.0);
    }
}

void HMMTagger::addColumn(const Column &previous, const std::string &word, Column &column) const
{
    // scratch lives for the whole call, so a list that wordTags hands back through it stays valid
    // while it is read. A missing handler, or an empty answer, makes every tag a candidate.
    tagging::tagger::TagLogProbs scratch;
    const tagging::tagger::TagLogProbs *emissions = &anyTag_;
    if (wordHandler_) {
        const auto &tags = wordHandler_->wordTags(word, scratch);
        if (!tags.empty())
            emissions = &tags;
    }

    // Pruning uses the threshold that was set when the previous column was built.
    const double threshold = previous.threshold;
    const std::size_t groups = previous.tags.size();
    double best = -std::numeric_limits<double>::infinity();
    for (const auto &[t3, emission] : *emissions) {
        const auto start = static_cast<std::uint32_t>(column.states.size());
        for (std::size_t g = 0; g < groups; ++g) {
            const TagId t2 = previous.tags[g];
            double bestScore = 0.0;
            std::int32_t bestBack = -1;
            for (std::uint32_t k = previous.groupStart[g]; k < previous.groupStart[g + 1]; ++k) {
                const State &s = previous.states[k];
                if (s.score < threshold)
                    continue;
                // The score adds the transition from (s.prev, t2) to t3, this word's emission for
                // t3, and the best path so far.
                const double score = smoothing_->trigramLogProb(TriGram{s.prev, t2, t3}) + emission + s.score;
                // The first surviving predecessor is taken whatever its score and is replaced only
                // by a higher one, so ties keep the earlier state.
                if (bestBack < 0 || score > bestScore) {
                    bestScore = score;
                    bestBack = static_cast<std::int32_t>(k);
                }
            }
            if (bestBack < 0)
                continue; // every predecessor pruned
            // One state per (t2, t3) pair; back is the chosen predecessor's index in the previous
            // column.
            column.states.push_back(State{t2, t3, bestScore, bestBack});
            best = std::max(best, bestScore);
        }
        // A tag whose groups were all pruned adds no group, which keeps tags and groupStart in
        // step.
        if (column.states.size() > start) {
            column.tags.push_back(t3);
            column.groupStart.push_back(start);
        }
    }
    // The closing entry gives the last group its end for the groupStart[g + 1] bound.
    column.groupStart.push_back(static_cast<std::uint32_t>(column.states.size()));
    // With no state at all, best and the threshold both stay minus infinity.
    column.threshold = best - logBeam_;
}

std::shared_ptr<const HMMTagger::Context> HMMTagger::tagContext(const std::vector<std::string> &start) const
{
    auto context = std::make_shared<Context>();
    context->tokens = start;
    // Too few tokens, no start tag or no smoothing leave columns empty, and backtrack then returns
    // one empty string per token.
    if (start.size() < 2 || !hasStartTag_ || !smoothing_)
        return context;
    context->columns.resize(start.size());
    // Columns 0 and 1 hold only the (start, start) state whatever tokens 0 and 1 are, so the
    // search begins at token 2 and the first two tags read back as the start tag. The -1 back of
    // column 0 ends the walk.
    for (std::size_t i = 0; i < 2; ++i) {
        Column &c = context->columns[i];
        c.tags = {startTag_};
        c.groupStart = {0, 1};
        c.states = {State{startTag_, startTag_, 0.0, i == 0 ? -1 : 0}};
        c.threshold = 0.0;
    }
    for (std::size_t i = 2; i < start.size(); ++i)
        addColumn(context->columns[i - 1], start[i], context->columns[i]);
    return context;
}

std::vector<std::string> HMMTagger::tagSentence(const std::vector<std::string> &sentence) const
{
    return backtrack(*tagContext(sentence), {});
}

std::vector<std::string> HMMTagger::tagContinuation(const Context &context,
                                                    const std::vector<std::string> &rest) const
{
    // Here the joined sentence is tagged from scratch; it may be long enough even where the start
    // alone was not.
    if (context.columns.empty()) {
        std::vector<std::string> whole = context.tokens;
        whole.insert(whole.end(), rest.begin(), rest.end());
        return tagSentence(whole);
    }
    // The new columns are local, so one context serves any number of endings.
    std::vector<Column> extra(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i)
        addColumn(i == 0 ? context.columns.back() : extra[i - 1], rest[i], extra[i]);
    return backtrack(context, extra);
}

std::vector<std::string> HMMTagger::backtrack(const Context &context, const std::vector<Column> &extra) const
{
    const std::size_t base = context.columns.size();
    const std::size_t n = base + extra.size();
    std::vector<std::string> tags(base == 0 ? context.tokens.size() : n);
    if (base == 0)
        return tags;
    auto columnAt = [&](std::size_t i) -> const Column & {
        return i < base ? context.columns[i] : extra[i - base];
    };

    const Column &last = columnAt(n - 1);
    std::int32_t k = -1;
    // Picks the highest final score; ties keep the lowest index.
    for (std::size_t j = 0; j < last.states.size(); ++j)
        if (k < 0 || last.states[j].score > last.states[static_cast<std::size_t>(k)].score)
            k = static_cast<std::int32_t>(j);
    if (k < 0)
        return tags; // some word left no state: the sentence cannot be tagged

    const auto &nGrams = model_->nGrams();
    // i-- > 0 counts down from n - 1 to 0 without unsigned wrap, and the walk also stops at the -1
    // back of column 0.
    for (std::size_t i = n; i-- > 0 && k >= 0;) {
        const State &s = columnAt(i).states[static_cast<std::size_t>(k)];
        tags[i] = nGrams.tagString(s.tag);
        k = s.back;
    }
    return tags;
}
