/*
 * Supplies the default incremental path of sentence handlers, which joins the stored context with
 * each ending, and the handler list that readers feed; null handlers are dropped.
 */
#include "Corpus.h"

namespace tagging::corpus {

SentenceHandler::~SentenceHandler() = default;

void SentenceHandler::setContext(const Sentence &context) { context_ = context; }

void SentenceHandler::processContinuation(const Sentence &rest)
{
    Sentence whole = context_;
    whole.insert(whole.end(), rest.begin(), rest.end());
    processSentence(whole);
}

CorpusReader::~CorpusReader() = default;

void CorpusReader::registerSentenceHandler(std::shared_ptr<SentenceHandler> handler)
{
    if (handler)
        sentenceHandlers_.push_back(std::move(handler));
}

} // namespace tagging::corpus
