#pragma once

#include <string>

#include "mascot/PopUpWindowKovo.h"

// What the offer of a lesson with a live teacher does, for every screen that makes it (the
// lesson results and the lesson list). All static; main thread.
class TalkLessonHelper {
public:
    // The teacher-lesson popup for `lessonId` with the two actions below.
    static engine::RefPtr<PopUpWindowKovo> showPopup(const std::string& courseKey, int lessonId);

    // Opens the timetable page (setting "timetable_url") for the lesson in the browser, signed
    // in with the learner's auto-login key when there is one.
    static void signUp(int lessonId);
    // Marks the lesson finished and tells the server it was skipped.
    static void skip(const std::string& courseKey, int lessonId);

    // The timetable page: "timetable_url" + "?lesson_id=" + id, then "&autologin_key=" + the
    // key when not empty; both values URL-encoded. "" when the setting is empty.
    static std::string timetableUrl(int lessonId, const std::string& autologinKey);
};
