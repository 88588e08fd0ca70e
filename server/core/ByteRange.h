#pragma once

#include <cstdint>
#include <string>

namespace server {

// What a media reply sends for a Range header (RFC 9110 single byte ranges).
struct ByteRange {
    enum class Kind {
        Whole,          // 200 with the whole file: no Range, or one the server ignores
        Partial,        // 206 with bytes [first, last] and "Content-Range: bytes F-L/SIZE"
        Unsatisfiable,  // 416 with "Content-Range: bytes */SIZE"
    };
    Kind kind = Kind::Whole;
    uint64_t first = 0;
    uint64_t last = 0;  // inclusive
};

// "bytes=F-L", "bytes=F-" and "bytes=-N" (the last N bytes). A last byte past the end is
// clamped; a first byte at or past the end is unsatisfiable. A header that is not one such
// range (several ranges, other units, garbage, L < F) is ignored, as HTTP allows.
ByteRange parseByteRange(const std::string& header, uint64_t size);

}  // namespace server
