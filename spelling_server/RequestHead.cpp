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

// The line without its line end.
std::string content(const std::string &line)
{
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    return line.substr(0, end);
}

// Method, target and version, each one space apart: a request line read
// otherwise by someone else (two spaces, a tab) is refused.
bool well_formed_request_line(const std::string &line)
{
    const std::string text = content(line);
    const size_t first = text.find(' ');
    const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    return first != std::string::npos && first > 0 && second != std::string::npos && second > first + 1
        && second + 1 < text.size() && text.find(' ', second + 1) == std::string::npos
        && text.find('\t') == std::string::npos;
}

// Whether the line holds a NUL or a carriage return other than in its line
// end: some read a bare CR as a line end, and a NUL ends a text early.
bool stray_control(const std::string &line)
{
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n')
        --end;
    if (end > 0 && line[end - 1] == '\r')
        --end;
    return std::find_if(line.begin(), line.begin() + ptrdiff_t(end), [](char c) { return c == '\0' || c == '\r'; })
           != line.begin() + ptrdiff_t(end);
}

} // namespace

RequestHead::Verdict RequestHead::take(const std::string &line)
{
    if (refusal_ != 0)
        return Verdict::Refuse;
    // The library skips a line ended by a line feed alone: a length it
    // would not see, or a blank line it would not take for the head's end
    // (the client waiting for a reply to a head never over).
    if (line.size() <= kMaxLineBytes && (stray_control(line) || line.size() < 2 || line[line.size() - 2] != '\r'))
        return refuse(400);
    if (request_line_) {
        request_line_ = false;
        if (line.size() > kMaxLineBytes)
            return refuse(414);
        return well_formed_request_line(line) ? Verdict::Pass : refuse(400);
    }
    if (line == "\r\n")
        return Verdict::Last;
    bytes_ += line.size();
    if (++lines_ > kMaxHeaderLines || bytes_ > kMaxHeaderBytes || line.size() > kMaxLineBytes)
        return refuse(431);

    // A folded line continues the field before it, which the library and
    // a proxy in front may read differently: refused, as is white space
    // before a field's colon ("Transfer-Encoding : chunked" is chunked to
    // some and an unknown field to others).
    if (line[0] == ' ' || line[0] == '\t')
        return refuse(400);
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return Verdict::Pass; // not a header: the library skips it
    if (line.find_first_of(" \t") < colon)
        return refuse(400);
    if (is_named(line, colon, "Range"))
        return Verdict::Drop;
    const bool length = is_named(line, colon, "Content-Length");
    if (!length && !is_named(line, colon, "Transfer-Encoding"))
        return Verdict::Pass;
    // The value as the library takes it: from its first character that is
    // not a space or tab to the line end. Anything but one length in digits
    // or chunks alone is refused, so that no one reads the body differently.
    const size_t end = content(line).size();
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
