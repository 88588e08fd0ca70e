#pragma once

#include "engine/scene/Ref.h"
#include "training/TrainingItemReader.h"
#include "training/TrainingView.h"

// The card of a read training item, of the class its kind names; null when there is nothing to
// show or the card cannot be made (its pictures are missing). The card takes its media from the
// current lesson, or from the lesson of a `CardLessonScope` alive while it is made.
engine::RefPtr<TrainingView> makeTrainingCard(const TrainingItemContent& content);

// While it lives, the cards made belong to `lessonId` (its cached media and sounds) instead of
// the current lesson: a review run shows items of many lessons. Main thread.
class CardLessonScope {
public:
    explicit CardLessonScope(int lessonId);
    ~CardLessonScope();
    CardLessonScope(const CardLessonScope&) = delete;
    CardLessonScope& operator=(const CardLessonScope&) = delete;

    // The lesson of the innermost scope alive, or -1.
    static int lesson();

private:
    int previous_;
};
