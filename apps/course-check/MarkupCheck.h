#pragma once

#include <vector>

#include "CourseWalk.h"
#include "Finding.h"

// Marked-up texts the label would show wrongly, by the label's own reading of its markup
// (`ZintraLabel::markupProblems`): one finding per problem of each text. Pure.
class MarkupCheck {
public:
    static void run(const std::vector<MarkedUpText>& texts, std::vector<Finding>& findings);
};
