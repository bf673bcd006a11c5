// The tagger model files: the n-gram file and, after a form feed, the
// lexicon. A model that passes its check tags the lexicon's words.
#include "FuzzSupport.h"

#include "Postag_Tagger.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = fuzz_parts(fuzz_bytes(data, size), 2);
    std::istringstream ngrams(parts[0].toStdString());
    std::istringstream lexicon(parts[1].toStdString());
    Postag_Tagger tagger;
    if (tagger.init(ngrams, lexicon, QStringLiteral("fuzz input")) != 0)
        return 0;

    std::string sentence;
    for (const QByteArray &line : parts[1].split('\n').mid(0, 12))
        sentence += line.left(line.indexOf(' ')).toStdString() + " unknownish ";
    std::shared_ptr<Postag_Handler> handler =
        std::make_shared<Postag_Handler>(tagger.model(), tagger.hmm_tagger());
    Postag_Processor processor;
    processor.registerSentenceHandler(handler);
    processor.tag_sentence(sentence);
    FUZZ_CHECK(handler->tag_count() >= 0 && handler->tag_count() <= Postag_Handler::MAX_KEPT_TAGS);
    processor.tag_context(sentence.substr(0, sentence.size() / 2));
    processor.tag_continuation(sentence.substr(sentence.size() / 2));
    return 0;
}
