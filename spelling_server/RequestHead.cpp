#include "RequestHead.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool is_named(const std::string &line, size_t colon, const char *name)
{
    return colon == strlen(name) && strncasecmp(line.data(), name, colon) == 0;
}

} // namespace

RequestHead::Verdict RequestHead::take(const std::string &line)
{
    if (refusal_ != 0)
        return Verdict::Refuse;
    if (request_line_) {
        request_line_ = false;
        return line.size() > kMaxLineBytes ? refuse(414) : Verdict::Pass;
    }
    if (line == "\r\n")
        return Verdict::Last;
    bytes_ += line.size();
    if (++lines_ > kMaxHeaderLines || bytes_ > kMaxHeaderBytes || line.size() > kMaxLineBytes)
        return refuse(431);

    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return Verdict::Pass; // not a header: the library skips it
    if (is_named(line, colon, "Range"))
        return Verdict::Drop;
    const bool length = is_named(line, colon, "Content-Length");
    if (!length && !is_named(line, colon, "Transfer-Encoding"))
        return Verdict::Pass;
    // The value as the library takes it: from its first character that is
    // not a space or tab to the line end. Anything but one length in digits
    // or chunks alone is refused, so that no one reads the body differently.
    size_t end = line.size();
    while (end > colon && (line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    size_t start = colon + 1;
    while (start < end && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    const std::string value = line.substr(start, end - start);
    if (length) {
        const bool digits = !value.empty() && value.size() <= 18
                            && std::all_of(value.begin(), value.end(),
                                           [](char c) { return isdigit(static_cast<unsigned char>(c)); });
        if (!digits || chunked_ || (!length_.empty() && value != length_))
            return refuse(400);
        length_ = value;
    } else {
        if (chunked_ || !length_.empty() || value.size() != 7 || strncasecmp(value.data(), "chunked", 7) != 0)
            return refuse(400);
        chunked_ = true;
    }
    return Verdict::Pass;
}
