// Request bodies the spelling service receives.
#include "FuzzSupport.h"

#include "Protocol.h"

// Only a body that parses as Ok is checked: it may hold at most kMaxRequestElements words, each
// with a positive id and non-empty text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SpellingRequest request;
    if (parse_spelling_request(fuzz_bytes(data, size), request) == ParseResult::Ok) {
        FUZZ_CHECK(request.words.size() <= kMaxRequestElements);
        for (const RequestWord &word : request.words)
            FUZZ_CHECK(word.id > 0 && !word.text.isEmpty());
    }
    return 0;
}
