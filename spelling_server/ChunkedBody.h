#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Checks the framing of a chunked request body line by line as it arrives,
// after the head (RequestHead) and before the HTTP library reads it. The
// library reads each framing line (a chunk's size, the line end after its
// data, a trailer line) whole into memory, however long, and reads it
// loosely: "0x5f", " 5f", "+5f" and "-0" pass as sizes, lines may end in LF
// alone, and chunk data followed by anything but a line end ends the body as
// if it were whole, the rest read as a further request. Here each framing
// line is short and strict:
//   a chunk's size: 1 to kMaxSizeDigits hex digits, then at most
//     kMaxExtensionBytes of extension (";" and printable characters), CRLF;
//   after a chunk's data: CRLF;
//   after the last chunk (size 0): at most kMaxTrailerLines trailer lines
//     (a field name, ":" and a printable value, CRLF), then CRLF;
// and no line, its end included, is longer than kMaxLineBytes. Anything else
// refuses the body: the request is answered 400 and the connection ends.
// The library is handed the size lines without their extension and no
// trailer lines (the service uses neither).
class ChunkedBody
{
public:
    static constexpr size_t kMaxSizeDigits = 16;
    static constexpr size_t kMaxExtensionBytes = 64;
    static constexpr size_t kMaxLineBytes = 256;
    static constexpr int kMaxTrailerLines = 16;

    enum class Verdict {
        Pass, // hand the line on (take() may have shortened it)
        Drop, // leave the line out
        Last, // hand the line on: it ends the body
        Refuse, // the body is refused: end the stream
    };

    // True while the next bytes are a framing line, to be given to take();
    // false while they are chunk data (data_left() bytes of it) or after the
    // body ended or was refused.
    bool wants_line() const
    {
        return part_ == Part::Size || part_ == Part::DataEnd || part_ == Part::Trailer;
    }
    // The bytes of the current chunk's data still to come.
    uint64_t data_left() const { return part_ == Part::Data ? data_left_ : 0; }
    // n bytes of the chunk's data came (at most data_left()).
    void took_data(uint64_t n);

    // The next framing line: whole with its line end, or the first
    // kMaxLineBytes + 1 bytes of a longer one.
    Verdict take(std::string &line);

private:
    enum class Part { Size, Data, DataEnd, Trailer, Over };

    Verdict refuse()
    {
        part_ = Part::Over;
        return Verdict::Refuse;
    }

    Part part_ = Part::Size;
    uint64_t data_left_ = 0;
    int trailer_lines_ = 0;
};
