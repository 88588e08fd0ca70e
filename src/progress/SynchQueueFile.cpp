#include "progress/SynchQueueFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace synch_queue_file {

std::string formatRank(float rank) {
    // %g with precision 6 is what an output stream writes for a float by default; to_chars
    // gives the same digits without depending on the global locale.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), rank, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string formatLine(const SynchElement& element) {
    std::string line = std::to_string(element.atom_id);
    line += ' ';
    line += formatRank(element.completed_rank);
    line += '\n';
    return line;
}

std::string format(const std::deque<SynchElement>& queue) {
    std::string text = " ";
    for (const auto& element : queue) {
        text += formatLine(element);
    }
    return text;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The next blank-separated word of `line` from `at`; empty at the end of the line.
std::string_view nextWord(std::string_view line, size_t& at) {
    while (at < line.size() && isBlank(line[at])) {
        ++at;
    }
    const size_t start = at;
    while (at < line.size() && !isBlank(line[at])) {
        ++at;
    }
    return line.substr(start, at - start);
}

template <typename Number>
bool readWhole(std::string_view word, Number& value) {
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// Appends the valid pairs of one line, up to the first pair that does not read.
void parseLine(std::string_view line, std::deque<SynchElement>& queue) {
    size_t at = 0;
    while (true) {
        const std::string_view idWord = nextWord(line, at);
        const std::string_view rankWord = nextWord(line, at);
        int id = 0;
        double rank = 0;
        if (idWord.empty() || rankWord.empty() || !readWhole(idWord, id) ||
            !readWhole(rankWord, rank)) {
            return;
        }
        if (!std::isfinite(rank)) {
            continue;
        }
        SynchElement element{id, static_cast<float>(std::clamp(rank, 0.0, 1.0))};
        if (makeValid(element)) {
            queue.push_back(element);
        }
    }
}

}  // namespace

bool makeValid(SynchElement& element) {
    if (element.atom_id <= 0 || !std::isfinite(element.completed_rank)) {
        return false;
    }
    element.completed_rank = std::clamp(element.completed_rank, 0.0f, 1.0f);
    return true;
}

std::deque<SynchElement> parse(const std::string& text) {
    std::deque<SynchElement> queue;
    const std::string_view all(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        parseLine(all.substr(start, end - start), queue);
        start = end + 1;
    }
    return queue;
}

}  // namespace synch_queue_file
