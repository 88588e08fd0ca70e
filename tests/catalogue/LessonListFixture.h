#pragma once

#include <string>
#include <vector>

#include "ScreenTestEnvironment.h"
#include "engine/scene/Node.h"

// Every screen registered, a course held by the API client, and a probe standing in for the
// lesson video screen, for the lesson list and details popup tests. The refreshes that follow
// the cached answers go to a closed port and change nothing.
//
// The course "abc" (theme index: entries as id/num):
//   0 "Первая тема": 1/1 lesson (4 knowledges), 2/2 lesson, 3/3 talk, 10/4 lesson, 4/5 test,
//                    5/6 exam
//   1 "Вторая тема": 6/6 lesson marked blocked (no "is_blocked" key), 9/9 lesson completed on
//                    the server (rank 0.65), 7/7 exam
//   2 "Третья тема": 8/8 exam only
class LessonListFixture : public ScreenTestEnvironment {
protected:
    static constexpr const char* kCourse = "abc";

    void SetUp() override;
    // A fresh shell, settings and course: each case of a table starts from nothing.
    void restart() {
        TearDown();
        SetUp();
    }

    // Writes `json` as the cached course `key` and has the API client read it.
    static void loadCourse(const std::string& key, const std::string& json);
    // Writes `json` as the cached lesson document of `id`.
    static void cacheLesson(int id, const std::string& json);
    // A lesson document "Привет" numbered `id` with a description, a teacher and six words.
    static std::string lessonDocument(int id, int isTest, int published = 1, int duration = 305);
    // Lesson 1 ("Привет", plain, open) with `sentences` sentences of description and the
    // words (`word_en` values) given.
    static std::string lessonWithWords(int sentences, const std::vector<std::string>& words);
    // Opens the lesson list of theme `theme` of "abc" and lets it settle.
    void openTheme(int theme);

    // The card of lesson `id` on the current lesson list; null when none.
    static engine::Node* card(int lessonId);
    // Whether `node` (a sprite or a 9-slice sprite) shows the picture file `name`.
    static bool showsPicture(const engine::Node* node, const std::string& name);
    // The topmost open popup of type T, or null.
    template <typename T>
    static T* findPopup();
};

#include "app/SceneManager.h"

template <typename T>
T* LessonListFixture::findPopup() {
    T* found = nullptr;
    for (const auto& child : SceneManager::getMainScene()->getChildren()) {
        if (auto* popup = dynamic_cast<T*>(child.get())) {
            found = popup;
        }
    }
    return found;
}
