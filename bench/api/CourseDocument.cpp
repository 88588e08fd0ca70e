/*
 * Builds course JSON as plain text, appending one theme after another between a fixed head and
 * tail. Both public functions start a lesson counter at 1 and hand it on by reference, so ids
 * continue across themes: with 40 lessons each, the second theme begins at 41. They differ in when
 * they stop: at a number of themes, or at a size in bytes.
 */
#include "CourseDocument.h"

namespace {

constexpr int kLessonsPerTheme = 40;

std::string opening() {
    return R"({"blocks": [)";
}

std::string closing() {
    return R"(], "config": {"MinVersion": "1.0", "RTA_Cooldown": "43200", "RTA_Show": "1"},
              "user": {"ID": 77, "user_login": "demo", "name": "Анна"}})";
}

void appendTheme(std::string& text, int theme, int lessons, int& lessonId) {
    if (theme > 0) {
        text += ",";
    }
    text += R"({"n": )" + std::to_string(theme + 1) +
            R"(, "duration": 3600, "lessons_count": 40, "first_lesson": )" +
            std::to_string(lessonId) +
            R"(, "title": "Тема о путешествиях и покупках", "hours": 2, "minutes": 30,
            "bg_ver": 3, "middle_exams": 1, "total_lessons_count": 40,
            "grammar": "Present Simple: утвердительные и отрицательные предложения",
            "lessons": [)";
    for (int i = 0; i < lessons; ++i, ++lessonId) {
        if (i > 0) {
            text += ",";
        }
        // The last lesson is tested first, since its index can also end in 9: of 40 lessons,
        // indexes 9, 19 and 29 get 1, and 39 gets 2.
        const int kind = i + 1 == lessons ? 2 : (i % 10 == 9 ? 1 : 0);
        text += R"({"published": 1, "lesson_id": )" + std::to_string(lessonId) +
                R"(, "lesson_name": "Урок о глаголе to be", "is_test": )" + std::to_string(kind) +
                R"(, "grammar": "to be", "group_id": 12, "group_name": "Группа",
                "section_id": 3, "section_name": "Раздел", "section": "A1", "num": ")" +
                std::to_string(i + 1) +
                R"(", "is_talk": "0", "duration": 900, "hidden": "0", "mark_repeat": "",
                "completed_time": "", "knowledge_count": 4, "unpublished_atoms": "",
                "is_blocked": false})";
    }
    text += "]}";
}

}  // namespace

std::string makeCourseDocument(int themes, int lessonsPerTheme) {
    std::string text = opening();
    int lessonId = 1;
    for (int theme = 0; theme < themes; ++theme) {
        appendTheme(text, theme, lessonsPerTheme, lessonId);
    }
    return text + closing();
}

std::string makeCourseDocumentOfSize(size_t bytes) {
    std::string text = opening();
    int lessonId = 1;
    // The size is checked before each theme and without the tail, so the result overshoots `bytes`
    // by up to a theme plus the tail.
    for (int theme = 0; text.size() < bytes; ++theme) {
        appendTheme(text, theme, kLessonsPerTheme, lessonId);
    }
    return text + closing();
}
