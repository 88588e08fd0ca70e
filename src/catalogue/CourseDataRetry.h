#pragma once

#include "app/TeacherBaseScene.h"
#include "engine/scene/Color.h"

// What a course-selection screen shows when there is no course to show: the no-network block
// centred on the screen. Its retry locks the content and shows the screen's loader while the
// course data is requested again; whatever the outcome, the lock is lifted and the screen,
// if it is still the current one, is built afresh (with the courses, or with a new block).
// Main thread.
namespace course_data_retry {

void showDisconnect(TeacherBaseScene& screen, const engine::Color3B& textColour);

}  // namespace course_data_retry
