/*
 * Checks the chunked framing as a state machine: take() judges each framing line by the current
 * part (size line, line end after data, trailer line), changes the rules for the next line and may
 * shorten it, while took_data() counts down a chunk's data and moves on to its closing line end
 * once none is left. Every refusal sets the part to Over, so wants_line() is false from then on
 * and nothing more is taken.
 */
#include "ChunkedBody.h"

#include <algorithm>
#include <cstring>

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A field name's character (a token's).
bool is_name_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
           || (c != '\0' && strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// Printable: not a control character (a tab is one of the printable).
bool is_printable(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u != 0x7f);
}

} // namespace

void ChunkedBody::took_data(uint64_t n)
{
    // Clamped, so an n larger than what is left gives 0 instead of wrapping the unsigned count.
    data_left_ -= std::min(n, data_left_);
    if (data_left_ == 0 && part_ == Part::Data)
        part_ = Part::DataEnd;
}

ChunkedBody::Verdict ChunkedBody::take(std::string &line)
{
    if (!wants_line() || line.size() > kMaxLineBytes || line.size() < 2
        || line.compare(line.size() - 2, 2, "\r\n") != 0)
        return refuse();
    const size_t end = line.size() - 2; // the line without its end
    switch (part_) {
    case Part::Size: {
        uint64_t size = 0;
        size_t digits = 0;
        // Example: "1a;x\r\n" reads 1 and a, giving size 26 with digits 2, and stops at ';'.
        for (int value; digits < end && (value = hex_value(line[digits])) >= 0; ++digits)
            size = size * 16 + uint64_t(value);
        // At most 16 hex digits fit in 64 bits, so the size cannot overflow.
        if (digits == 0 || digits > kMaxSizeDigits)
            return refuse();
        if (digits < end) {
            // An extension; the library is not given it.
            if (line[digits] != ';' || end - digits > kMaxExtensionBytes
                || !std::all_of(line.begin() + digits, line.begin() + end, is_printable))
                return refuse();
            // Only the digits and CRLF are left, e.g. "1a\r\n".
            line.erase(digits, end - digits);
        }
        if (size == 0) {
            part_ = Part::Trailer;
        } else {
            part_ = Part::Data;
            data_left_ = size;
        }
        return Verdict::Pass;
    }
    case Part::DataEnd:
        if (end != 0)
            return refuse();
        part_ = Part::Size;
        return Verdict::Pass;
    case Part::Trailer: {
        if (end == 0) {
            part_ = Part::Over;
            return Verdict::Last;
        }
        size_t name = 0;
        while (name < end && is_name_char(line[name]))
            ++name;
        // The count goes up before the line is checked, so a 17th line is refused even when well
        // formed; name == end means there is no colon.
        if (++trailer_lines_ > kMaxTrailerLines || name == 0 || name == end || line[name] != ':'
            || !std::all_of(line.begin() + name + 1, line.begin() + end, is_printable))
            return refuse();
        return Verdict::Drop;
    }
    case Part::Data:
    case Part::Over:
        break;
    }
    return refuse();
}
