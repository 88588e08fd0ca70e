/*
 * Answers questions about a learner's progress by combining flags and numbers from the settings
 * store with the course structure held by the API client. Plain getters and setters only build a
 * key and read or write it. Questions about finished, available or next lessons first look the
 * lesson up in the course's themes. The isFinishedLessonID overload taking a record decides
 * completion for the others, and it may write to the store, so even a query such as
 * isAvailableLessonID can change saved data.
 */
#include "progress/LessonHelper.h"

#include <algorithm>

#include "api/ApiManager.h"
#include "engine/base/MainThread.h"
#include "engine/storage/SettingsStore.h"

bool LessonHelper::_test_flag = false;

namespace {

// Lets themesOf return a reference even when there is no course to refer to.
const std::vector<CourseBlock> kNoThemes;

engine::SettingsStore& store() {
    return engine::SettingsStore::getInstance();
}

// For example "zero", "_started_lesson_id_" and 12 make "zero_started_lesson_id_12". A changed
// fragment would orphan the values already saved under the old key.
std::string lessonKey(const std::string& course, const char* fragment, int lessonId) {
    return course + fragment + std::to_string(lessonId);
}

void storeInt(const std::string& key, int value) {
    store().setInt(key, value);
    store().flush();
}

void storeTrue(const std::string& key) {
    store().setBool(key, true);
    store().flush();
}

// The themes of the held course; none when the course is not held.
const std::vector<CourseBlock>& themesOf(const std::string& course) {
    ENGINE_ASSERT_MAIN_THREAD();
    const CourseInfo* info = ApiManager::getInstance()->findCourseInfo(course);
    // The reference points into the course held by ApiManager, so callers use it at once and do
    // not keep it.
    return info == nullptr ? kNoThemes : info->blocks;
}

// Takes a long long so that callers can pass theme - 1 without int overflow, and tests the sign
// before comparing with the size.
bool isValidTheme(const std::vector<CourseBlock>& themes, long long theme) {
    return theme >= 0 && theme < static_cast<long long>(themes.size());
}

}  // namespace

void LessonHelper::setCurrentCourseKEY(const std::string& course) {
    store().setString("currentcourse_key", course);
    store().flush();
}

std::string LessonHelper::getCurrentCourseKEY() {
    return store().getString("currentcourse_key", "zero");
}

void LessonHelper::setCurrentCategoryN(const std::string& course, int n) {
    storeInt(course + "_currentcategory_n", n);
}

int LessonHelper::getCurrentCategoryN(const std::string& course) {
    return store().getInt(course + "_currentcategory_n", 0);
}

void LessonHelper::setCurrentLessonID(const std::string& course, int lessonId) {
    storeInt(course + "_currentlesson_id", lessonId);
}

int LessonHelper::getCurrentLessonID(const std::string& course) {
    return store().getInt(course + "_currentlesson_id", -1);
}

void LessonHelper::setCurrentKnowledgeIndex(const std::string& course, int lessonId, int index) {
    storeInt(lessonKey(course, "_currentknowledge_index_for_lesson_id_", lessonId), index);
}

int LessonHelper::getCurrentKnowledgeIndex(const std::string& course, int lessonId) {
    return store().getInt(lessonKey(course, "_currentknowledge_index_for_lesson_id_", lessonId), 0);
}

void LessonHelper::setKnowledgeIndex(const std::string& course, int lessonId, int index) {
    storeInt(lessonKey(course, "_knowledge_index_for_lesson_id_", lessonId), index);
}

int LessonHelper::getKnowledgeIndex(const std::string& course, int lessonId) {
    return store().getInt(lessonKey(course, "_knowledge_index_for_lesson_id_", lessonId), 0);
}

void LessonHelper::setStartedLessonID(const std::string& course, int lessonId) {
    storeTrue(lessonKey(course, "_started_lesson_id_", lessonId));
}

bool LessonHelper::isStartedLessonID(const std::string& course, int lessonId) {
    return store().getBool(lessonKey(course, "_started_lesson_id_", lessonId), false);
}

void LessonHelper::setFinishedLessonID(const std::string& course, int lessonId) {
    storeTrue(lessonKey(course, "_finished_lesson_id_", lessonId));
}

// A lesson absent from the held course comes back as the default record and counts as unfinished,
// even if its local flag is set.
bool LessonHelper::isFinishedLessonID(const std::string& course, int lessonId) {
    return isFinishedLessonID(course, getLesson(course, lessonId));
}

bool LessonHelper::isFinishedLessonID(const std::string& course, const CourseBlockLesson& lesson) {
    // Keeps the default record from reading or setting a flag under id -1.
    if (lesson.lesson_id == -1) {
        return false;
    }
    const std::string key = lessonKey(course, "_finished_lesson_id_", lesson.lesson_id);
    const bool local = store().getBool(key, false);
    // Only exactly -1 means not completed on the server; a rank of 0 is a completion with a poor
    // result.
    const bool completedOnServer = lesson.completed_rank != -1.0f;
    // Written only when the flag is missing, so repeated questions about the same lesson do not
    // flush each time.
    if (completedOnServer && !local) {
        storeTrue(key);
    }
    return local || completedOnServer;
}

bool LessonHelper::isNewLessonID(const std::string& course, int lessonId) {
    return !isStartedLessonID(course, lessonId) && !isFinishedLessonID(course, lessonId);
}

// Searches on after a match, which is what makes the last entry win, and returns a copy that does
// not depend on the held course.
CourseBlockLesson LessonHelper::getLesson(const std::string& course, int lessonId) {
    const CourseBlockLesson* found = nullptr;
    for (const auto& theme : themesOf(course)) {
        for (const auto& lesson : theme.lessons) {
            if (lesson.lesson_id == lessonId) {
                found = &lesson;
            }
        }
    }
    return found == nullptr ? CourseBlockLesson() : *found;
}

bool LessonHelper::isAvailableLessonID(const std::string& course, int theme, int lessonId) {
    const CourseBlockLesson lesson = getLesson(course, lessonId);
    if (isFinishedLessonID(course, lesson)) {
        return true;
    }
    const auto& themes = themesOf(course);
    // Capped at the number of themes so that the loop stays in bounds when `theme` lies past the
    // end; a negative one checks no earlier theme.
    const long long earlierThemes =
        std::min<long long>(theme, static_cast<long long>(themes.size()));
    for (long long i = 0; i < earlierThemes; ++i) {
        const auto& lessons = themes[static_cast<size_t>(i)].lessons;
        // A theme without lessons blocks nothing, and back() must not be called on it.
        if (!lessons.empty() && !isFinishedLessonID(course, lessons.back())) {
            return false;
        }
    }
    // Tests and exams need only the earlier themes done, so a learner can take one without going
    // through the lessons before it in its own theme.
    if (lesson.is_test == 1 || lesson.is_test == 2) {
        return true;
    }
    if (!isValidTheme(themes, theme)) {
        return false;
    }
    const auto& lessons = themes[static_cast<size_t>(theme)].lessons;
    const auto it = std::find_if(lessons.begin(), lessons.end(), [&](const CourseBlockLesson& l) {
        return l.lesson_id == lessonId;
    });
    // Covers a lesson that is not listed in this theme as well as the first one, and so guarantees
    // that it - 1 below exists.
    if (it == lessons.end() || it == lessons.begin()) {
        return true;
    }
    return isFinishedLessonID(course, *(it - 1));
}

int LessonHelper::getNextLessonID(const std::string& course, int theme, int lessonId) {
    const auto& themes = themesOf(course);
    if (!isValidTheme(themes, theme)) {
        return -1;
    }
    const auto& lessons = themes[static_cast<size_t>(theme)].lessons;
    const auto it = std::find_if(lessons.begin(), lessons.end(), [&](const CourseBlockLesson& l) {
        return l.lesson_id == lessonId;
    });
    // The end test has to come first, because it + 1 is not valid on the end iterator.
    if (it == lessons.end() || it + 1 == lessons.end()) {
        return -1;
    }
    return (it + 1)->lesson_id;
}

bool LessonHelper::isPrevExamCompleted(const std::string& course, int theme) {
    if (theme == 0) {
        return true;
    }
    const auto& themes = themesOf(course);
    const long long previous = static_cast<long long>(theme) - 1;
    if (!isValidTheme(themes, previous)) {
        return false;
    }
    for (const auto& lesson : themes[static_cast<size_t>(previous)].lessons) {
        // One completed exam is enough, and a theme without any exam gives false. A server rank of
        // 0 or more settles it without touching the store; otherwise the local flag decides.
        if (lesson.is_test == 2 &&
            (lesson.completed_rank >= 0 || isFinishedLessonID(course, lesson))) {
            return true;
        }
    }
    return false;
}

int LessonHelper::getProgressLessonID(const std::string& course, int lessonId) {
    const CourseBlockLesson lesson = getLesson(course, lessonId);
    // Also prevents a division by zero for a lesson without knowledges.
    if (lesson.lesson_id == -1 || lesson.knowledge_count <= 0) {
        return 0;
    }
    const float passed = static_cast<float>(getKnowledgeIndex(course, lesson.lesson_id));
    // 2 passed of 3 gives 66.67 and is returned as 66; 5 passed of 4 gives 125 and is returned as
    // 100.
    const float percent = passed / static_cast<float>(lesson.knowledge_count) * 100.0f;
    // Truncated toward zero; kept inside 0..100 when stored values outrun the course.
    return static_cast<int>(std::clamp(percent, 0.0f, 100.0f));
}

void LessonHelper::setCompleteRank(int lessonId, float rank) {
    // With 0.8 stored, 0.6 changes nothing. A first rank of 0 is not stored either, as it does not
    // beat the default.
    if (rank > getCompleteRank(lessonId)) {
        store().setFloat(std::to_string(lessonId) + "completed_rank", rank);
    }
    store().flush();
}

// 0 stands both for no stored rank and for a stored zero; getShownRank turns to the server's rank
// in either case.
float LessonHelper::getCompleteRank(int lessonId) {
    return store().getFloat(std::to_string(lessonId) + "completed_rank", 0.0f);
}

int LessonHelper::getStarsForRank(float rank) {
    // Widening exposes the single-precision rounding: 0.9f is just below 0.9 and misses the third
    // star, while 0.6f and 0.3f lie just above their limits and reach theirs.
    const double value = rank;
    if (value >= 0.9) {
        return 3;
    }
    if (value >= 0.6) {
        return 2;
    }
    if (value >= 0.3) {
        return 1;
    }
    return 0;
}
