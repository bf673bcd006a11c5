// Request heads the spelling service receives, line by line as its
// connections hand them on, and the chunk framing of the body after a head
// that announced chunks.
#include "FuzzSupport.h"

#include "ChunkedBody.h"
#include "RequestHead.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// The line of input starting at at: with its end, or its first max_bytes + 1
// bytes.
std::string next_line(const std::string &input, size_t at, size_t max_bytes)
{
    const size_t newline = input.find('\n', at);
    const size_t end = newline == std::string::npos ? input.size() : newline + 1;
    return input.substr(at, std::min(end - at, max_bytes + 1));
}

// The framing of a chunked body, from at on.
void check_chunks(const std::string &input, size_t at)
{
    ChunkedBody chunks;
    int dropped = 0;
    while (at < input.size()) {
        if (!chunks.wants_line()) {
            const uint64_t data = std::min<uint64_t>(chunks.data_left(), input.size() - at);
            FUZZ_CHECK(data > 0);
            chunks.took_data(data);
            at += size_t(data);
            continue;
        }
        std::string line = next_line(input, at, ChunkedBody::kMaxLineBytes);
        at += line.size();
        const std::string taken = line;
        const ChunkedBody::Verdict verdict = chunks.take(line);
        if (verdict == ChunkedBody::Verdict::Refuse) {
            FUZZ_CHECK(!chunks.wants_line() && chunks.data_left() == 0);
            return;
        }
        // What is handed on is a whole line, strictly formed.
        FUZZ_CHECK(taken.size() <= ChunkedBody::kMaxLineBytes);
        FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
        FUZZ_CHECK(taken.compare(0, line.size() - 2, line, 0, line.size() - 2) == 0);
        if (verdict == ChunkedBody::Verdict::Drop) {
            FUZZ_CHECK(++dropped <= ChunkedBody::kMaxTrailerLines);
            FUZZ_CHECK(taken.find(':') != std::string::npos);
        } else if (verdict == ChunkedBody::Verdict::Last) {
            FUZZ_CHECK(line == "\r\n");
            FUZZ_CHECK(!chunks.wants_line() && chunks.data_left() == 0);
            return;
        } else if (line != "\r\n") {
            // A chunk's size: hex digits alone.
            FUZZ_CHECK(line.size() - 2 <= ChunkedBody::kMaxSizeDigits);
            FUZZ_CHECK(std::all_of(line.begin(), line.end() - 2,
                                   [](char c) { return isxdigit(static_cast<unsigned char>(c)); }));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    RequestHead head;
    size_t handed_on = 0;
    for (size_t at = 0; at < input.size();) {
        // A line with its end, or the first bytes of a longer one.
        const std::string line = next_line(input, at, RequestHead::kMaxLineBytes);
        at += line.size();
        const RequestHead::Verdict verdict = head.take(line);
        FUZZ_CHECK((verdict == RequestHead::Verdict::Refuse) == (head.refusal() != 0));
        if (verdict == RequestHead::Verdict::Refuse) {
            FUZZ_CHECK(head.refusal() == 400 || head.refusal() == 414 || head.refusal() == 431);
            break;
        }
        FUZZ_CHECK(line.size() <= RequestHead::kMaxLineBytes);
        if (verdict == RequestHead::Verdict::Drop)
            FUZZ_CHECK(strncasecmp(line.c_str(), "range:", 6) == 0);
        if (verdict == RequestHead::Verdict::Last) {
            if (head.chunked())
                check_chunks(input, at);
            break;
        }
        handed_on += line.size();
        FUZZ_CHECK(handed_on <= RequestHead::kMaxHeaderBytes + RequestHead::kMaxLineBytes);
    }
    return 0;
}
