#pragma once

#include <string>
#include <vector>

#include "api/ContentRecords.h"
#include "app/TeacherBaseScene.h"
#include "engine/text/Label.h"
#include "mascot/Kovo.h"
#include "training/ExerciseRecords.h"
#include "training/TrainingItemReader.h"
#include "training/TrainingObserver.h"
#include "training/TrainingScreenParts.h"
#include "training/TrainingView.h"
#include "ui/ScrollViewWithBar.h"
#include "ui/TopProgress.h"
#include "ui/ZintraButton.h"

// The training screen (SceneType 16): runs the exercise items of the current knowledge one
// card after another, counts wrong answers in graded runs, and at the end records the
// knowledge and either leads back to the lesson video or shows the lesson results. Main
// thread; owned by the node tree.
//
// Modes: 0 an ordinary knowledge (errors are not counted), 1 the last knowledge of a lesson,
// 2 every knowledge of a test or exam lesson. A graded run (1, 2) keeps its place and errors
// under `storageKey()` + "_index" / "_errors", so that it can be resumed.
//
// An item a learner cannot be shown or cannot finish (`canShowTrainingItem`) never earns a
// graded run anything: such a run leaves it out, so that it counts neither as right nor as an
// error, and a graded run left with no item records nothing and says that the lesson has no
// materials yet. An ordinary run passes such an item as answered, with a log line. Each item
// counts once, whichever of the card, the overlay or SKIP reports it first.
class LessonTrainingScene : public TeacherBaseScene, public TrainingObserver {
public:
    static engine::RefPtr<LessonTrainingScene> create(SceneType type);

    void initUI() override;
    void showTraining();
    void addToScroll(const engine::RefPtr<TrainingView>& card);

    // TrainingObserver
    void notifyChangeScrollSize() override;
    void trainingDone(bool noError) override;
    void trainingDoneAfterAutoreplay(bool noError) override;

    void createAlphaLayoutNextTraining(bool noError);
    void removeAlphaLayoutNextTraining();
    void skip();
    void openFeedback();
    void back() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The base of the stored keys of this run: the decimal MurmurHash2 of course key, lesson
    // id, knowledge index and user id, each field followed by "_" but the last.
    static std::string storageKey(const std::string& courseKey, int lessonId, int knowledgeIndex,
                                  int userId);

    // --- state, for tests ---
    int getMode() const { return mode; }
    int getItemIndex() const { return itemIndex; }
    int getErrors() const { return errors; }
    bool isFinished() const { return finished; }
    TrainingView* getCurrentCard() const { return currentCard.get(); }
    // The item being shown; null before the first and after the last.
    const LessonKnowledgeTest* getCurrentItem() const {
        return itemIndex >= 0 && itemIndex < itemCount() && !finished
                   ? &items[static_cast<size_t>(itemIndex)]
                   : nullptr;
    }
    // The items of this run: a graded run's leave out those that cannot be shown.
    int itemCount() const { return static_cast<int>(items.size()); }
    engine::Label* getTitleLabel() const { return parts.title.get(); }
    TopProgress* getProgress() const { return parts.progress.get(); }
    Kovo* getKovo() const { return parts.kovo.get(); }
    ScrollViewWithBar* getScroll() const { return parts.scroll.get(); }
    engine::Node* getNextOverlay() const { return nextOverlay.get(); }
    ZintraButton* getSkipButton() const { return skipButton.get(); }

protected:
    friend class TeacherBaseScene;
    LessonTrainingScene() = default;

private:
    void buildHeader();
    void restoreRun();
    void restart();
    // The shown item is done: counted, with an error or not, and moved past. `answered` is false
    // for staff SKIP, which leaves no review.
    void countItem(bool noError, bool answered);
    // The item at `itemIndex` counts as answered without error and is left behind (ordinary
    // runs only).
    void skipItem(const char* why);
    void showCard(const LessonKnowledgeTest& item);
    // The question's sound, unless the item before it in the run asked the same question.
    void playQuestionSound(const LessonKnowledgeTest& item, const TrainingItemContent& content);
    // A graded run without items: the lesson has no materials yet.
    void showNoMaterials();
    // A new card into the scroll area; null stays null.
    engine::RefPtr<TrainingView> addCard(engine::RefPtr<TrainingView> card);
    void clearScroll();
    void storeInt(const std::string& suffix, int value);
    void finishList();

    std::string courseKey;
    int lessonId = -1;
    int knowledgeIndex = 0;
    Lesson lesson;
    LessonKnowledge knowledge;
    std::vector<LessonKnowledgeTest> items;
    int mode = 0;
    int itemIndex = 0;
    int errors = 0;
    bool finished = false;
    // The shown item has been counted (the card, the overlay or SKIP reported it).
    bool itemCounted = false;
    std::string keyBase;
    TrainingScreenParts parts;
    engine::RefPtr<TrainingView> currentCard;
    engine::RefPtr<engine::Layout> nextOverlay;
    engine::RefPtr<ZintraButton> skipButton;
    engine::RefPtr<ZintraButton> continueButton;
};
