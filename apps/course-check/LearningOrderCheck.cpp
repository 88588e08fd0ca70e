/*
 * Loads each walked course into the API client, plays a learner through it and reports what stays
 * closed. The steps for one course build on each other: repeated ids are looked for in the walk's
 * own data, then the client has to take the document, then the simulated learner sets finished
 * flags, and only then are lessons and theme ends judged. The flags are kept behind LessonHelper
 * under the course key, so playLearner returns nothing and the later questions read its result
 * from there.
 */
#include "LearningOrderCheck.h"

#include <map>

#include "api/ApiManager.h"
#include "engine/base/MainThread.h"
#include "progress/LessonHelper.h"

namespace {

constexpr std::chrono::seconds kCourseLimit(30);

std::string themeName(size_t theme) {
    return "theme " + std::to_string(theme);
}

// Why a lesson that stays closed waits: the first earlier theme left open, else the lesson
// just before it.
std::string blockerOf(const std::string& key, const std::vector<CourseBlock>& themes, size_t theme,
                      size_t index) {
    // Themes without lessons are passed over, having no last lesson to wait for. If themes 1 and 3
    // are both left open, a lesson in theme 4 is said to wait behind theme 1, the earliest.
    for (size_t t = 0; t < theme; ++t) {
        const auto& lessons = themes[t].lessons;
        if (!lessons.empty() && !LessonHelper::isFinishedLessonID(key, lessons.back())) {
            return themeName(t) + ", whose last lesson " +
                   std::to_string(lessons.back().lesson_id) + " is never finished";
        }
    }
    if (index > 0) {
        const CourseBlockLesson& before = themes[theme].lessons[index - 1];
        return "lesson " + std::to_string(before.lesson_id) +
               (before.published == 0 ? ", which is not published" : ", which is never finished");
    }
    // Left for the first lesson of a theme when no earlier theme with lessons is still open.
    return "nothing the order opens";
}

}  // namespace

void LearningOrderCheck::run(const std::vector<WalkedCourse>& courses,
                             std::vector<Finding>& findings) {
    for (const WalkedCourse& course : courses) {
        checkCourse(course, findings);
    }
}

void LearningOrderCheck::checkCourse(const WalkedCourse& course, std::vector<Finding>& findings) {
    const std::string& key = course.info.key;
    std::map<int, int> listed;
    for (const CourseBlock& theme : course.info.blocks) {
        for (const CourseBlockLesson& entry : theme.lessons) {
            // Entries with id -1 are not counted. Comparing with exactly 2 gives one finding per
            // id: listed three times, it counts 1, 2, 3 and matches only at the second.
            if (entry.lesson_id != -1 && ++listed[entry.lesson_id] == 2) {
                findings.push_back({FindingKind::Unreachable,
                                    {key, std::to_string(entry.lesson_id), "", ""},
                                    "",
                                    "the lesson id is listed more than once in the course; the "
                                    "app sees only its last entry"});
            }
        }
    }

    bool answered = false;
    bool taken = false;
    ApiManager::getInstance()->requestCourse(
        key,
        [&] {
            answered = true;
            taken = true;
        },
        [&] { answered = true; }, false);
    // A refusal ends the wait just as a success does, so `taken` tells the two apart. A timeout, a
    // refusal or a course the client does not hold afterwards all end the check of this course
    // here, before the order is judged.
    if (!engine::runMainThreadUntil([&] { return answered; }, kCourseLimit) || !taken ||
        ApiManager::getInstance()->findCourseInfo(key) == nullptr) {
        findings.push_back({FindingKind::Document,
                            {key, "", "", ""},
                            "",
                            "the app's client did not take the course document"});
        return;
    }
    // Has to come before the loops below, which read the finished flags it sets.
    playLearner(course);

    // The themes are read back from the client, not from the walk, so the order is judged on the
    // course as the app holds it.
    const std::vector<CourseBlock> themes = ApiManager::getInstance()->getCourseInfo(key).blocks;
    for (size_t t = 0; t < themes.size(); ++t) {
        const auto& lessons = themes[t].lessons;
        for (size_t i = 0; i < lessons.size(); ++i) {
            const int id = lessons[i].lesson_id;
            // An available lesson that is unpublished or cannot be finished gets no finding here;
            // it is named as the blocker of a lesson that waits on it, or in the theme finding
            // below.
            if (id == -1 || LessonHelper::isAvailableLessonID(key, static_cast<int>(t), id)) {
                continue;
            }
            findings.push_back(
                {FindingKind::Unreachable,
                 {key, std::to_string(id), "", ""},
                 "",
                 "the lesson never opens: it waits behind " + blockerOf(key, themes, t, i)});
        }
        if (!lessons.empty() && !LessonHelper::isFinishedLessonID(key, lessons.back())) {
            // With three themes, t = 0 gives 1 == 3, so the later themes are said to stay closed;
            // t = 2 gives 3 == 3, so the course itself cannot be completed.
            const bool lastTheme = t + 1 == themes.size();
            findings.push_back({FindingKind::Unreachable,
                                {key, std::to_string(lessons.back().lesson_id), "", ""},
                                "",
                                themeName(t) +
                                    " can never be closed: its last lesson is never finished" +
                                    (lastTheme ? " (the course cannot be completed)"
                                               : " (every later theme stays closed)")});
        }
    }
}

void LearningOrderCheck::playLearner(const WalkedCourse& course) {
    const std::string& key = course.info.key;
    const std::vector<CourseBlock> themes = ApiManager::getInstance()->getCourseInfo(key).blocks;
    // Passes repeat until one finishes nothing, because a lesson finished late in a pass may open
    // one that the pass had already gone by.
    for (bool finishedOne = true; finishedOne;) {
        finishedOne = false;
        for (size_t t = 0; t < themes.size(); ++t) {
            for (const CourseBlockLesson& entry : themes[t].lessons) {
                const int id = entry.lesson_id;
                if (LessonHelper::isFinishedLessonID(key, entry) ||
                    !LessonHelper::isAvailableLessonID(key, static_cast<int>(t), id) ||
                    entry.published == 0 || course.finishable.count(id) == 0) {
                    continue;
                }
                // Set at once, so that the entries after this one in the same pass are already
                // asked with the new flag.
                LessonHelper::setFinishedLessonID(key, id);
                finishedOne = true;
            }
        }
    }
}
