/*
 * Counts and cuts UTF-8 text by finding the bytes that start a letter, without decoding or
 * validating it.
 */
#include "engine/widgets/Utf8.h"

namespace engine::utf8 {

namespace {
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

size_t letterCount(const std::string& text) {
    size_t count = 0;
    for (char c : text) {
        count += isContinuation(c) ? 0 : 1;
    }
    return count;
}

std::string prefix(const std::string& text, size_t letters) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isContinuation(text[i])) {
            // Cuts where the next letter starts, so all bytes of the last kept letter stay; zero
            // letters give an empty string.
            if (seen == letters) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}

// For "aé" (61 C3 A9) it steps back over A9, then drops C3 and returns "a".
std::string dropLast(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && isContinuation(text[end - 1])) {
        --end;
    }
    return end > 0 ? text.substr(0, end - 1) : std::string();
}

}  // namespace engine::utf8
