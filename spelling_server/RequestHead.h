#pragma once

#include <cstddef>
#include <string>

// Checks a request's head line by line as it arrives, before the HTTP library
// parses it. The library bounds the length of a line only once it has read
// it whole, and neither the number of header lines nor their total size, so
// a client could grow the service's memory without end; it also accepts
// framing that client and service may read differently (two lengths, a
// transfer coding it does not know), and replies to a "Range" header with as
// many copies of the reply as the client asks for. Here the head is refused
// past its limits, ambiguous framing is refused (as is a NUL or a bare
// carriage return inside a line, and a line ended by a line feed alone),
// and "Range" lines are dropped (the service's replies are small and never
// resumed).
class RequestHead
{
public:
    // One line, its line end included. A longer request line is refused
    // with 414, a longer header line with 431.
    static constexpr size_t kMaxLineBytes = 8192;
    // Header lines (after the request line) and their bytes, past which the
    // head is refused with 431.
    static constexpr int kMaxHeaderLines = 100;
    static constexpr size_t kMaxHeaderBytes = 32 * 1024;

    enum class Verdict {
        Pass, // hand the line on
        Drop, // leave the line out
        Last, // hand the line on: it ends the head
        Refuse, // hand the line on, then end the stream: refusal() tells the status
    };

    // The next line of the head: whole with its line end, or the first
    // kMaxLineBytes + 1 bytes of a longer one.
    Verdict take(const std::string &line);

    // The status the head was refused with; 0 while it is not.
    int refusal() const { return refusal_; }
    // Whether the body comes in chunks (ChunkedBody checks them).
    bool chunked() const { return chunked_; }

private:
    Verdict refuse(int status)
    {
        refusal_ = status;
        return Verdict::Refuse;
    }

    bool request_line_ = true;
    int lines_ = 0;
    size_t bytes_ = 0;
    std::string length_; // the Content-Length value, if one came
    bool chunked_ = false;
    int refusal_ = 0;
};
