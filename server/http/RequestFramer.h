#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Where one HTTP/1.1 request ends in the bytes read from a connection, judged from its head
// alone, and the head that request processing may see. Strict where leniency lets one request
// be read two ways: a header line without a colon, a name that is not a token, a control
// character (NUL, a bare CR) in a value, a folded line, differing Content-Length values, or
// Content-Length beside Transfer-Encoding answer 400; so does an HTTP/1.1 request without a
// Host header, any request with two, or a Host value that is not an authority. A target in
// absolute form ("http://host/path") is handed on as its path, with its host as the Host.
//
// The head handed on drops "Expect: 100-continue" (the connection layer answers it before the
// body is read) and a Range header that is not a byte range the processor understands (HTTP
// says to ignore it; refusing it would answer 416). Empty lines before the request line are
// skipped, as HTTP allows. Line ends may be CRLF or a lone LF.
struct RequestFrame {
    enum class Kind {
        Incomplete,  // the head has not ended yet
        Complete,    // `skipped + headLength` bytes of head, then `bodyLength` bytes of body
        Bad,         // answer `status` and close
    };
    Kind kind = Kind::Incomplete;
    int status = 0;
    size_t skipped = 0;       // empty lines before the request line
    size_t headLength = 0;    // request line, header lines and the empty line
    uint64_t bodyLength = 0;  // Content-Length; 0 without one
    bool chunked = false;     // the body's end is found by `chunkedBodyLength`
    std::string head;         // what request processing reads: request line, kept headers
    bool expectContinue = false;
    bool wantsClose = false;  // "Connection: close", or HTTP/1.0 without keep-alive
};

// `bytes`: what the connection has read so far, starting at a request. A head longer than
// `maxHeadBytes` answers 431 (a request line longer than `maxTargetBytes`: 414).
RequestFrame frameRequest(std::string_view bytes, size_t maxHeadBytes = 32 * 1024,
                          size_t maxTargetBytes = 8 * 1024);

// The length of the chunked body at the start of `bytes` (chunk lines, data, the last chunk and
// its trailer lines), still coded; 0 while it has not ended; -1 when it is malformed.
int64_t chunkedBodyLength(std::string_view bytes);

}  // namespace server
