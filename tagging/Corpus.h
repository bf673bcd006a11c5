#ifndef TAGGING_CORPUS_H
#define TAGGING_CORPUS_H

// Sentences as lists of (word, tag) pairs, their handlers and readers.

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tagging::corpus {

using TaggedWord = std::pair<std::string, std::string>;
using Sentence = std::vector<TaggedWord>;

class SentenceHandler
{
public:
    virtual void processSentence(const Sentence &sentence) = 0;
    virtual ~SentenceHandler();

    // Incremental form for many sentences sharing their start: setContext()
    // once with the shared words, then processContinuation() per ending; each
    // call has the effect of processSentence(context + rest).  This base keeps
    // the context and calls processSentence(); handlers may do better.
    virtual void setContext(const Sentence &context);
    virtual void processContinuation(const Sentence &rest);

protected:
    Sentence context_;
};

class CorpusReader
{
public:
    virtual void readSentences(std::istream &in) = 0;
    virtual ~CorpusReader();

    void registerSentenceHandler(std::shared_ptr<SentenceHandler> handler);

protected:
    std::vector<std::shared_ptr<SentenceHandler>> sentenceHandlers_;
};

} // namespace tagging::corpus

#endif
