/*
 * Fills the shared word panel from a ready record, then runs the background animation in the same
 * call.
 */
#include "lesson/LessonWordPopup.h"

engine::RefPtr<LessonWordPopup> LessonWordPopup::create() {
    auto popup = engine::adoptRef(new LessonWordPopup());
    // If init fails, the popup is released and the caller gets null.
    return popup->init() ? popup : nullptr;
}

void LessonWordPopup::showWord(int lessonId, const LessonWord& word) {
    buildWordContent(lessonId, word.word_en, word.word_ru, word.sound_url, word.slow_sound_url);
    runBackAnimation();
}
