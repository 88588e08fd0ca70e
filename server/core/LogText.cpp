/*
 * Cleans outside text byte by byte for two uses: `logText` escapes what could disturb a log line,
 * and `validUtf8` replaces what is not UTF-8. Both rely on `multiByteSequence` to tell whole
 * characters from stray bytes.
 */
#include "server/core/LogText.h"

namespace server {

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
}

// Length of the well-formed multi-byte UTF-8 sequence at `at` (with `c1`, also one of the C1
// controls U+0080..U+009F); 0 if none.
size_t multiByteSequence(std::string_view text, size_t at, bool c1) {
    // The cast matters: where char is signed, bytes from 0x80 up would be negative and fail the
    // range checks below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
    } else {
        // Continuation bytes, 0xc0 and 0xc1 (always overlong) and 0xf5 upwards cannot start a
        // character.
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return 0;
        }
    }
    const unsigned char second = byte(at + 1);
    if ((!c1 && lead == 0xc2 && second < 0xa0) ||  // C1 controls U+0080..U+009F
        (lead == 0xe0 && second < 0xa0) ||  // overlong
        (lead == 0xed && second > 0x9f) ||  // surrogates
        (lead == 0xf0 && second < 0x90) ||  // overlong
        (lead == 0xf4 && second > 0x8f)) {  // beyond U+10FFFF
        return 0;
    }
    return length;
}

}  // namespace

std::string logText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Doubled so that a typed "\x0a" cannot be mistaken for an escaped newline.
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += static_cast<char>(byte);
            ++i;
        } else if (const size_t length = byte >= 0x80 ? multiByteSequence(text, i, false) : 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only one byte is consumed, so the next is judged afresh: U+0085 (c2 85) comes out as
            // "\xc2\x85".
            appendEscaped(out, byte);
            ++i;
        }
    }
    return out;
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // ASCII control characters pass unchanged, being valid UTF-8.
        const size_t length = byte < 0x80 ? 1 : multiByteSequence(text, i, true);
        if (length > 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // One mark per bad byte: a text ending in the cut sequence e2 82 gets two.
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
        }
    }
    return out;
}

}  // namespace server
