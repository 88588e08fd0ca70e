/*
 * Walks UTF-8 text sequence by sequence, stepping by the length each lead byte gives; the counter
 * also checks bounds and continuation bytes, which the cutter does not.
 */
#include "ui/Utf8.h"

namespace {

// The length of the sequence a lead byte starts: 1 to 4, or 0 for a byte that starts none.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 0;
}

}  // namespace

std::optional<size_t> utf8_length(const std::string& text, std::string* error) {
    const auto fail = [error](const char* message) -> std::optional<size_t> {
        if (error) {
            *error = message;
        }
        return std::nullopt;
    };
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0) {
            return fail("utf8_length: invalid UTF-8");
        }
        // Must come before the continuation bytes are read, to keep text[i + k] inside the string:
        // a lone 0xE2 as the last byte asks for 3 bytes and stops here.
        if (i + length > text.size()) {
            return fail("utf8_length: string too short");
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return fail("utf8_length: expected continuation byte");
            }
        }
        i += length;
    }
    return count;
}

std::string utf8_substr(const std::string& text, size_t start, size_t count) {
    // Both ends default to the end of the text, so a start past the last letter gives nothing and
    // a count past it gives the rest.
    size_t from = text.size();
    size_t to = text.size();
    size_t index = 0;
    for (size_t i = 0; i < text.size(); ++index) {
        const size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0) {
            return "";
        }
        if (index == start) {
            from = i;
        }
        // Subtracting after the index >= start test cannot wrap, while start + count could for a
        // huge count.
        if (index >= start && index - start == count) {
            to = i;
        }
        i += length;
    }
    if (from >= to) {
        return "";
    }
    return text.substr(from, to - from);
}
