#pragma once

#include "api/ContentRecords.h"
#include "lesson/WordPopup.h"

// A word of a lesson's word list with its translation and sounds, as the lesson document
// carries it; nothing is requested.
//
// Use (the lesson details popup):
//   if (auto popup = LessonWordPopup::create()) {
//       popup->showWord(lessonId, word);
//       SceneManager::showPopup(popup);
//   }
class LessonWordPopup : public WordPopup {
public:
    static engine::RefPtr<LessonWordPopup> create();

    // Builds the content from the word ("sound_url" at normal speed, "slow_sound_url" slowly),
    // then dims the screen and slides the panel in.
    void showWord(int lessonId, const LessonWord& word);

protected:
    LessonWordPopup() = default;
};
