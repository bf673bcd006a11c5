// The user's text turned into a spelling request: whatever the client
// sends, the service reads back word for word.
#include "FuzzSupport.h"

#include "Protocol.h"
#include "SpellingXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz_bytes(data, size));
    QStringList tokens;
    split_text_to_tokens(text, tokens);

    SpellingXml xml;
    QString elements;
    // Any nonzero result means the text gave no request, and the round-trip checks are skipped.
    if (xml.text_to_spelling_xml(text, elements) != 0)
        return 0;
    SpellingRequest request;
    const ParseResult parsed =
        parse_spelling_request(spelling_request_envelope(elements, 7, QStringLiteral("UK")), request);
    // A request above the parser's size limit does not count against the round trip, so the input
    // ends here.
    if (parsed == ParseResult::TooLarge)
        return 0;
    FUZZ_CHECK(parsed == ParseResult::Ok);
    FUZZ_CHECK(request.chunk == 7 && request.language == QLatin1String("UK"));
    FUZZ_CHECK(request.words.size() == xml.words().size());
    for (const RequestWord &word : request.words) {
        FUZZ_CHECK(xml.words().contains(word.id));
        // Each word must come back equal to the client's word after the same wire encoding and
        // decoding, not equal to the raw word.
        FUZZ_CHECK(spelling_wire_text(spelling_wire_bytes(xml.words().value(word.id).word)) == word.text);
    }
    return 0;
}
