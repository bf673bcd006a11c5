#ifndef TAGGING_POSTAG_TAGGER_H
#define TAGGING_POSTAG_TAGGER_H

// The process-wide tagger and the sentence front end used by the ranking
// engine.

#include "Corpus.h"
#include "HMMTagger.h"
#include "Model.h"
#include "WordHandler.h"

#include <QString>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// Owner of the tagger model, its word handlers, smoothing and HMMTagger.
class Postag_Tagger
{
public:
    // The process-wide tagger; null only when it could not be allocated.
    static Postag_Tagger *instance();

    Postag_Tagger();
    Postag_Tagger(const Postag_Tagger &) = delete;
    Postag_Tagger &operator=(const Postag_Tagger &) = delete;

    // Builds the tagger from the embedded model (":/tagger-db/ngrams-brown",
    // ":/tagger-db/lexicon-brown").  0 on success (also when already built),
    // -1 on failure, logged.
    int init();
    // The same from any two model files (Qt paths: files or resources).
    int init(const QString &ngramsPath, const QString &lexiconPath);
    // The same from the two model streams; `source` names them in the log.
    int init(std::istream &ngrams, std::istream &lexicon, const QString &source);

    bool is_ready() const { return hmm_tagger_ != nullptr; }
    const std::shared_ptr<tagging::tagger::Model> &model() const { return model_; }
    tagging::tagger::SuffixWordHandler *suffix_handler() const { return suffix_handler_.get(); }
    tagging::tagger::KnownWordHandler *known_handler() const { return known_handler_.get(); }
    tagging::tagger::LinearInterpolationSmoothing *smoothing() const { return smoothing_.get(); }
    HMMTagger *hmm_tagger() const { return hmm_tagger_.get(); }

private:
    std::shared_ptr<tagging::tagger::Model> model_;
    std::unique_ptr<tagging::tagger::SuffixWordHandler> suffix_handler_;
    std::unique_ptr<tagging::tagger::KnownWordHandler> known_handler_;
    std::unique_ptr<tagging::tagger::LinearInterpolationSmoothing> smoothing_;
    std::unique_ptr<HMMTagger> hmm_tagger_;
};

// Tags one sentence and keeps the tags of its first words in small slots:
// at most seven tags, fewer when their blank-joined text passes 32
// characters first.
class Postag_Handler : public tagging::corpus::SentenceHandler
{
public:
    static constexpr int TAG_SLOTS = 8;
    static constexpr int TAG_SLOT_SIZE = 16;
    static constexpr int MAX_KEPT_TAGS = 7;
    static constexpr int JOINED_SIZE = 48;

    Postag_Handler(std::shared_ptr<tagging::tagger::Model> model, HMMTagger *hmm_tagger);

    void processSentence(const tagging::corpus::Sentence &sentence) override;

    // Searches the shared start once (the words of `context`); later
    // processContinuation() calls keep the tags of context + rest exactly as
    // processSentence(context + rest) would, without searching the start again.
    void setContext(const tagging::corpus::Sentence &context) override;
    void processContinuation(const tagging::corpus::Sentence &rest) override;

    // Number of kept tags (0 to 7).
    int tag_count() const { return tag_count_; }
    // Kept tag i (0-based word position), "" outside 0..tag_count()-1.
    const char *tag(int i) const;
    // The kept tags joined by single blanks.
    const char *joined_tags() const { return joined_; }

private:
    void keep_tags(const std::vector<std::string> &tags);

    std::shared_ptr<tagging::tagger::Model> model_;
    HMMTagger *hmm_tagger_;
    char tags_[TAG_SLOTS][TAG_SLOT_SIZE];
    int tag_count_;
    char joined_[JOINED_SIZE];

    std::shared_ptr<const HMMTagger::Context> context_trellis_;
    std::vector<std::string> tokens_;
};

// Splits texts into words and hands them to its sentence handlers.
class Postag_Processor : public tagging::corpus::CorpusReader
{
public:
    // Tags one sentence: every registered handler, in registration order.
    void tag_sentence(const std::string &text);
    // Every non-empty line of the stream is one sentence.
    void readSentences(std::istream &in) override;

    // Incremental form: tag_context(c) once, then tag_continuation(r) gives the
    // handlers the same result as tag_sentence(c + " " + r), much faster when
    // many sentences share c (the start is searched once).  A caller that cuts
    // its sentences to a byte limit must cut c + " " + r itself: when the cut
    // reaches into c, tag the sentence with tag_sentence() instead.
    //
    //   processor.tag_context("he said that");
    //   for (candidate : candidates) {
    //     processor.tag_continuation(candidate);
    //     ... handler->tag(3) is the candidate's tag ...
    //   }
    void tag_context(const std::string &text);
    void tag_continuation(const std::string &text);

    static tagging::corpus::Sentence split_sentence(const std::string &text);
};

#endif
