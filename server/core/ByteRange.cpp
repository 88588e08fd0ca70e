/*
 * Turns a Range header and a file size into the bytes to send, checking syntax first and then the
 * size; text it cannot read as one range yields the default Whole.
 */
#include "server/core/ByteRange.h"

#include <charconv>

namespace server {

namespace {

// from_chars stops at the first non-digit, so comparing ptr with end rejects "12x", while ec
// catches overflow.
bool parseOffset(const std::string& text, uint64_t& out) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

ByteRange parseByteRange(const std::string& header, uint64_t size) {
    const std::string prefix = "bytes=";
    ByteRange whole;
    if (header.rfind(prefix, 0) != 0) {
        return whole;
    }
    const std::string ranges = header.substr(prefix.size());
    const auto dash = ranges.find('-');
    if (dash == std::string::npos || ranges.find(',') != std::string::npos) {
        return whole;
    }
    const std::string firstText = ranges.substr(0, dash);
    const std::string lastText = ranges.substr(dash + 1);
    ByteRange range;
    range.kind = ByteRange::Kind::Partial;
    if (firstText.empty()) {
        uint64_t suffix = 0;
        if (!parseOffset(lastText, suffix)) {
            return whole;
        }
        if (suffix == 0 || size == 0) {
            range.kind = ByteRange::Kind::Unsatisfiable;
            return range;
        }
        // With size 1000, "bytes=-200" gives 800 to 999 and "bytes=-5000" gives 0 to 999.
        range.first = suffix >= size ? 0 : size - suffix;
        range.last = size - 1;
        return range;
    }
    if (!parseOffset(firstText, range.first)) {
        return whole;
    }
    if (lastText.empty()) {
        // Stands for an open end; the clamp below turns it into size - 1.
        range.last = UINT64_MAX;
    } else if (!parseOffset(lastText, range.last) || range.last < range.first) {
        return whole;
    }
    // This also catches size 0, so size - 1 below cannot wrap around.
    if (range.first >= size) {
        range.kind = ByteRange::Kind::Unsatisfiable;
        return range;
    }
    if (range.last >= size) {
        range.last = size - 1;
    }
    return range;
}

}  // namespace server
