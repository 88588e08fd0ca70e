#pragma once

#include <string>
#include <vector>

#include "api/ContentRecords.h"
#include "app/TeacherBaseScene.h"
#include "training/TrainingObserver.h"
#include "training/TrainingScreenParts.h"
#include "training/TrainingView.h"
#include "ui/ZintraButton.h"

// The review screen (SceneType 18): the exercises the memory model says are due, at most
// kMaxItems, the likeliest forgotten first, each on the training card of its kind, under the
// header "Повторение: N из M" with the mascot's reactions. Each answer is a review: without an
// error remembered, with one forgotten. An exercise whose lesson is neither stored nor
// fetched, or that cannot be shown, is left for later, not rated. The end says how many were
// reviewed, how many with errors and when the next review is due, and leads back to the themes
// ("Продолжить обучение"). Main thread; owned by the node tree.
class ReviewScene : public TeacherBaseScene, public TrainingObserver {
public:
    static constexpr size_t kMaxItems = 20;

    static engine::RefPtr<ReviewScene> create(SceneType type);

    void initUI() override;
    void back() override;

    // TrainingObserver
    void notifyChangeScrollSize() override;
    void trainingDone(bool noError) override;
    void trainingDoneAfterAutoreplay(bool noError) override;

    // "Следующее повторение: завтра", "… через 3 дня"; "" without a review to come.
    static std::string nextReviewText(int64_t now);

    // --- state, for tests ---
    struct Item {
        std::string key;  // the review log's item
        int lessonId = -1;
        int knowledgeId = -1;
        LessonKnowledgeTest exercise;
    };
    const std::vector<Item>& getItems() const { return items; }
    int getIndex() const { return index; }
    int getErrors() const { return errors; }
    bool isFinished() const { return finished; }
    TrainingView* getCurrentCard() const { return currentCard.get(); }
    engine::Label* getTitleLabel() const { return parts.title.get(); }

protected:
    friend class TeacherBaseScene;
    ReviewScene() = default;

private:
    // Asks for the lessons of the due exercises not held yet; `start` once all have answered.
    void loadLessons(const std::vector<std::string>& keys);
    void start(const std::vector<std::string>& keys);
    void showItem();
    void answered(bool noError);
    void finish();
    void showEnd(const std::string& text);

    std::vector<Item> items;
    int index = 0;
    int errors = 0;
    bool finished = false;
    bool counted = false;
    int lessonsAwaited = 0;
    TrainingScreenParts parts;
    engine::RefPtr<TrainingView> currentCard;
    engine::RefPtr<engine::Layout> nextOverlay;
};
