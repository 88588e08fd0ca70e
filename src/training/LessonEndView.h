#pragma once

#include <string>

#include "api/ContentRecords.h"
#include "app/ZintraBasePopup.h"
#include "ui/ZintraButton.h"

// The results popup of a graded training run (a lesson's last knowledge, or a test or exam
// lesson): the number of wrong items, a grade, three stars for an ordinary lesson or a
// verdict for a test or exam. Everything is recorded while `setErrors` builds it, before the
// learner touches anything: the lesson's best rank and finished state, for a passed exam also
// the earlier lessons of its theme, and the next lesson made current (`unlock`). The learner
// leaves by the next lesson, a repeat, or the lesson list (also by a tap outside the panel);
// every way but the repeat removes the lesson's stored media. Closing may ask for a store
// rating, once. Shown with `SceneManager::showPopup`; owned by the node tree; main thread.
//
// Example (the training screen at the end of a graded run):
//   auto results = LessonEndView::create();
//   results->setErrors(errors, itemCount);
//   SceneManager::showPopup(results);
class LessonEndView : public ZintraBasePopup {
public:
    // The lesson of the progress store's current course, theme and lesson.
    static engine::RefPtr<LessonEndView> create();

    // --- grading ---
    // 1 − errors ÷ total in single precision; 1 for a run without items.
    static float rankOf(int errors, int total);
    // "Прекрасно" from 0.9, "Хорошо" from 0.6, "Плохо" from 0.3, else "Очень плохо" (the rank
    // widened to double, like the stars of `LessonHelper::getStarsForRank`).
    static std::string gradeOf(float rank);
    // A test or exam is passed from 0.75 (single precision).
    static bool isPassed(float rank);

    // Grades `errors` wrong items of `total`, records the result and builds the panel.
    void setErrors(int errors, int total);
    // A streak of `days` to show over the count (the results of the day's first finished
    // knowledge); call before setErrors.
    void setStreak(int days) { streakDays = days; }

    // --- button actions (on touch ended) ---
    void nextLesson(engine::Ref* sender, TouchEventType type);
    void repeatLesson(engine::Ref* sender, TouchEventType type);
    void openLessonList(engine::Ref* sender, TouchEventType type);

    // Makes the next lesson of the theme current (unless the e-mail is not confirmed) at its
    // first knowledge, and marks this lesson finished.
    void unlock();

    // The base close, then the rating request when it is due; later calls do nothing.
    void close() override;
    // Leaves for the lesson list.
    void hitOutContentRect() override;

    int getStars() const { return stars; }
    // The first button: "Следующий урок", or "К списку уроков" after a failed test.
    ZintraButton* getNextButton() const { return nextButton.get(); }

protected:
    LessonEndView() = default;
    void initUI() override;

private:
    bool isGraded() const;
    // Bottom centre at the cursor; the cursor moves up by its height and `spacing`.
    void place(const engine::RefPtr<engine::Node>& node, float spacing);
    engine::RefPtr<engine::Node> addText(const std::string& text, float fontSize,
                                         const engine::Color4B& colour, float wrapWidth,
                                         float spacing);
    void addStars();
    void addVerdict(const std::string& text, const std::string& picture);
    // The passed exam's rank for every lesson of its theme before it, then for itself.
    void recordPassedTest(float rank);
    // Removes the lesson's stored media and opens the lesson list.
    void leaveForLessonList();

    std::string courseKey;
    int theme = -1;     // the theme that holds the lesson; −1 when none does
    CourseBlock block;  // that theme; empty when none
    int lessonId = -1;
    int stars = 0;
    engine::Vec2 cursor;
    engine::RefPtr<ZintraButton> nextButton;
    int streakDays = 0;
};
