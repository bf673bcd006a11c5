// Replies of the spelling service, parsed against a request of ten words.
#include "FuzzSupport.h"

#include "SpellingXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SpellingXml xml;
    QString body;
    // A request is built from a fixed sentence first, so that the reply parsed next is read
    // against that request's words.
    xml.text_to_spelling_xml(QStringLiteral("One to gether, tree words wrld, fine Helo cat."), body);
    xml.on_spelling_suggestions_reply(fuzz_bytes(data, size));
    for (const WordSuggestion &word : xml.words()) {
        FUZZ_CHECK(word.id > 0);
        // Whatever the reply holds, every error type must stay inside the enum's range from
        // NoError to Dp.
        FUZZ_CHECK(word.error_type >= SpellErrorType::NoError && word.error_type <= SpellErrorType::Dp);
        for (const SuggestionItem &item : word.suggestions)
            FUZZ_CHECK(item.id >= 0);
    }
    return 0;
}
