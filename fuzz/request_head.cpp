// Request heads the spelling service receives, line by line as its
// connections hand them on.
#include "FuzzSupport.h"

#include "RequestHead.h"

#include <strings.h>

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    RequestHead head;
    size_t handed_on = 0;
    for (size_t at = 0; at < input.size();) {
        // A line with its end, or the first bytes of a longer one.
        const size_t newline = input.find('\n', at);
        const size_t end = newline == std::string::npos ? input.size() : newline + 1;
        const std::string line = input.substr(at, std::min(end - at, RequestHead::kMaxLineBytes + 1));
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
        if (verdict == RequestHead::Verdict::Last)
            break;
        handed_on += line.size();
        FUZZ_CHECK(handed_on <= RequestHead::kMaxHeaderBytes + RequestHead::kMaxLineBytes);
    }
    return 0;
}
