#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Letter counting on UTF-8 byte strings, for fitting labels. Pure; any thread.

// The number of code points of `text`, or nothing when it is malformed; then `error` (when
// given) receives "utf8_length: invalid UTF-8" (a byte that starts no sequence),
// "utf8_length: string too short" (a sequence runs past the end) or
// "utf8_length: expected continuation byte".
std::optional<size_t> utf8_length(const std::string& text, std::string* error = nullptr);

// The bytes of `count` code points from code point `start` (fewer when the text ends first).
// Sequences are measured by their lead bytes only; a byte that is no lead byte where one is
// expected, anywhere in the text, gives the empty text.
std::string utf8_substr(const std::string& text, size_t start, size_t count);
