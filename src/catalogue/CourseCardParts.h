#pragma once

#include <array>
#include <string>

#include "api/ContentRecords.h"
#include "engine/scene/Node.h"
#include "engine/text/Label.h"

// The parts a course card and the course details sheet share: the title and the four counts.
// Main thread.
namespace course_parts {

// The course title: "SegoeUI" at 70 × 0.9 × scaled dpi, dark grey, centred on its position.
engine::RefPtr<engine::Label> createTitle(const std::string& title);
// The number and its Russian form from `forms` (one, few, many), e.g. "21 урок".
std::string countText(int number, const std::array<std::string, 3>& forms);
// The counts in two rows, the first at `y`, the second 70 lower; columns at x = 100 and at
// half of `width` + 50 inside `parent`. A count the server left out (negative) is not shown.
// Returns the y of the second row.
float addCounts(engine::Node& parent, float width, float y, const CoursePreviewInfo& course);

}  // namespace course_parts
