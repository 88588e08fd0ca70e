/*
 * Splits a text into lines and parses each as a review event, so that one bad line doesn't cost
 * the others.
 */
#include "review/ReviewLines.h"

#include <algorithm>

namespace zintra::review {

std::vector<ReviewEvent> readReviewLines(std::string_view text, std::vector<BadLine>* bad) {
    std::vector<ReviewEvent> events;
    events.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t number = 0;
    while (!text.empty()) {
        // Blank lines are counted as well, so the number reported matches what an editor shows.
        ++number;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Lines ending in CR LF lose the CR here, so a line holding nothing else counts as blank.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        std::string why;
        if (auto event = parseReviewEvent(line, &why))
            events.push_back(std::move(*event));
        else if (bad)
            bad->push_back({number, std::move(why)});
    }
    return events;
}

}  // namespace zintra::review
