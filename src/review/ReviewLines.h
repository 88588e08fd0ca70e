#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "review/ReviewEvent.h"

namespace zintra::review {

struct BadLine {
    size_t number;  // from 1
    std::string why;
};

// The events of a text of JSON lines (a review log, a file of events); blank lines are
// skipped, bad lines left out and, when `bad` is given, listed there.
std::vector<ReviewEvent> readReviewLines(std::string_view text,
                                         std::vector<BadLine>* bad = nullptr);

}  // namespace zintra::review
