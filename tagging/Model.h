#ifndef TAGGING_MODEL_H
#define TAGGING_MODEL_H

// The tagger model: tag numbers, tag n-gram counts and the word lexicon,
// read from the two plain-text model files.
//
// N-gram file, one n-gram per line, fields separated by white space, the last
// field a decimal count:  "T1 C" (unigram), "T1 T2 C" (bigram), "T1 T2 T3 C"
// (trigram).  Tags are numbered from 0 in the order of their unigram lines.
// Lexicon file: "word TAG C [TAG C]..." per line.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace tagging::tagger {

// Number of a tag inside the model, from 0 in unigram-line order.
using TagId = std::uint32_t;

struct UniGram
{
    TagId t1;
    bool operator==(const UniGram &o) const { return t1 == o.t1; }
};

struct BiGram
{
    TagId t1;
    TagId t2;
    bool operator==(const BiGram &o) const { return t1 == o.t1 && t2 == o.t2; }
};

struct TriGram
{
    TagId t1;
    TagId t2;
    TagId t3;
    bool operator==(const TriGram &o) const { return t1 == o.t1 && t2 == o.t2 && t3 == o.t3; }
};

// Hash of a tag n-gram: the hashes of its tag numbers, combined in order.
// One functor serves the three key types.
struct TagGramHash
{
    std::size_t operator()(const UniGram &g) const { return combine({g.t1}); }
    std::size_t operator()(const BiGram &g) const { return combine({g.t1, g.t2}); }
    std::size_t operator()(const TriGram &g) const { return combine({g.t1, g.t2, g.t3}); }

private:
    static std::size_t combine(std::initializer_list<TagId> ids)
    {
        std::size_t seed = 0;
        for (TagId v : ids)
            seed ^= std::hash<TagId>()(v) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
        return seed;
    }
};
using UniGramHash = TagGramHash;
using BiGramHash = TagGramHash;
using TriGramHash = TagGramHash;

using TagNumbers = std::unordered_map<std::string, TagId>;
using NumberTags = std::map<TagId, std::string>;
using UniGramCounts = std::unordered_map<UniGram, std::uint32_t, UniGramHash>;
using BiGramCounts = std::unordered_map<BiGram, std::uint32_t, BiGramHash>;
using TriGramCounts = std::unordered_map<TriGram, std::uint32_t, TriGramHash>;

// Word (exactly as in the lexicon file) -> tag -> count.
using Lexicon = std::unordered_map<std::string, std::map<TagId, std::uint32_t>>;

class NGrams
{
public:
    NGrams();

    const TagNumbers &tagNumbers() const { return tagNumbers_; }
    const NumberTags &numberTags() const { return numberTags_; }
    const std::shared_ptr<UniGramCounts> &uniGrams() const { return uniGrams_; }
    const std::shared_ptr<BiGramCounts> &biGrams() const { return biGrams_; }
    const std::shared_ptr<TriGramCounts> &triGrams() const { return triGrams_; }

    // Number of the tag, or false when the model does not know it.
    bool tagId(const std::string &tag, TagId *id) const;
    // The tag's text; empty for an unknown number.
    const std::string &tagString(TagId id) const;
    // Number of known tags.
    std::size_t tagCount() const { return numberTags_.size(); }

private:
    friend class Model;

    TagNumbers tagNumbers_;
    NumberTags numberTags_;
    std::shared_ptr<UniGramCounts> uniGrams_;
    std::shared_ptr<BiGramCounts> biGrams_;
    std::shared_ptr<TriGramCounts> triGrams_;
};

// What the readers met besides good lines.  The readers report every skipped
// line on the standard output as they go.
struct ModelLoadReport
{
    // Lines with a wrong number of fields or a count that is not a decimal
    // number from 1 to 4294967295.
    std::size_t malformedLines = 0;
    // Lines (or lexicon pairs) naming a tag without a unigram line; skipped.
    std::size_t unknownTagLines = 0;
};

class Model
{
public:
    Model(std::shared_ptr<Lexicon> lexicon, std::shared_ptr<NGrams> nGrams);

    // Reads the n-gram stream, then the lexicon stream (which needs the tag
    // numbers).  Never fails: the model holds whatever could be read; the
    // optional report tells what was skipped.  Use checkModel() before tagging.
    static std::shared_ptr<Model> loadModel(std::istream &lexiconStream, std::istream &nGramStream,
                                            ModelLoadReport *report = nullptr);
    static std::shared_ptr<NGrams> loadNGrams(std::istream &in, ModelLoadReport *report = nullptr);
    static std::shared_ptr<Lexicon> loadLexicon(std::istream &in, const NGrams &nGrams,
                                                ModelLoadReport *report = nullptr);

    // 0 when the model can be tagged with: it knows at least two tags, among
    // them "<START>" and "<END>", has at least one trigram and a non-empty
    // lexicon, and the report names no tag without a unigram line.  Otherwise
    // logs one critical line and returns -1.
    int checkModel(const ModelLoadReport &report) const;

    const Lexicon &lexicon() const { return *lexicon_; }
    const NGrams &nGrams() const { return *nGrams_; }
    const TagNumbers &tagNumbers() const { return nGrams_->tagNumbers(); }
    const NumberTags &numberTags() const { return nGrams_->numberTags(); }
    const std::shared_ptr<UniGramCounts> &uniGrams() const { return nGrams_->uniGrams(); }
    const std::shared_ptr<BiGramCounts> &biGrams() const { return nGrams_->biGrams(); }
    const std::shared_ptr<TriGramCounts> &triGrams() const { return nGrams_->triGrams(); }

private:
    std::shared_ptr<Lexicon> lexicon_;
    std::shared_ptr<NGrams> nGrams_;
};

// Names of the sentence markers.
extern const char *const START_MARKER; // "<START>"
extern const char *const END_MARKER; // "<END>"

} // namespace tagging::tagger

#endif
