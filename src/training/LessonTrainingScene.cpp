/*
 * Runs the exercises of one knowledge, a card at a time, and stores the learner's place after each
 * item. A card reports through `trainingDone`; a touch on the overlay then leads to `countItem`,
 * which records the answer, advances `itemIndex` and calls `showTraining` for the next card or,
 * after the last, `finishList`. The run's `mode` decides the rest: 0 is an ordinary knowledge, 1
 * the last knowledge of a lesson, 2 a test or exam, and only 1 and 2 are graded and resumed.
 */
#include "training/LessonTrainingScene.h"

#include <algorithm>
#include <functional>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/Log.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"
#include "feedback/AnalyticsHelper.h"
#include "feedback/FeedbackView.h"
#include "mascot/PopUpWindowKovo.h"
#include "media/AudioHelper.h"
#include "media/AudioPlayer.h"
#include "media/MurmurHash2.h"
#include "progress/LearnerDays.h"
#include "progress/LessonHelper.h"
#include "progress/ReminderPlanner.h"
#include "progress/ReviewLog.h"
#include "progress/ReviewSyncManager.h"
#include "training/LessonEndView.h"
#include "training/TrainingCards.h"
#include "training/TrainingScreenParts.h"
#include "ui/NodeUtils.h"

namespace {

const engine::Color3B kHeaderColour{5, 170, 239};
constexpr int kSkipZ = 4;
constexpr int kContinueZ = 5;
constexpr int kOverlayZ = 10;
constexpr int kActivationItem = 5;

// The suffix is not the mode number: mode 2 takes "2", but mode 1 takes "3".
const char* kovoSuffix(int mode) {
    return mode == 2 ? "2" : mode == 1 ? "3" : "";
}

int progressType(int mode) {
    return mode == 2 ? TopProgress::ExamSteps : mode == 1 ? TopProgress::StarSteps : 0;
}

const char* whyNotShown(const TrainingItemContent& content) {
    switch (content.status) {
        case TrainingItemStatus::Unreadable:
            return "its data does not parse";
        case TrainingItemStatus::UnknownType:
            return "its type is unknown";
        // A card that was read and still cannot be shown leaves the switch for the last return.
        // There is no `default`, so the compiler can warn when a new status is added.
        case TrainingItemStatus::Card:
            break;
    }
    return "it cannot be finished";
}

// Runs `action` when a touch on `widget` ends inside it or not (a touch end, as the screen's
// controls answer).
void onTouchEnd(engine::Widget& widget, std::function<void()> action) {
    widget.addTouchEventListener(
        [action = std::move(action)](engine::Ref*, engine::Widget::TouchEventType type) {
            // The listener is called for other touch phases too; acting on one alone runs the
            // action once per touch.
            if (type == engine::Widget::TouchEventType::ENDED) {
                action();
            }
        });
}

}  // namespace

engine::RefPtr<LessonTrainingScene> LessonTrainingScene::create(SceneType type) {
    return createScene<LessonTrainingScene>(type);
}

// For course "math", lesson 12, knowledge 0 and user 7 the hashed text is "math_12_0_7". The
// user's number keeps the runs of two learners on one device apart. Changing the text or its order
// loses the place of runs already stored under the old keys.
std::string LessonTrainingScene::storageKey(const std::string& courseKey, int lessonId,
                                            int knowledgeIndex, int userId) {
    // The numbers hold no "_", so the key splits back into its fields from the right.
    const std::string text = courseKey + "_" + std::to_string(lessonId) + "_" +
                             std::to_string(knowledgeIndex) + "_" + std::to_string(userId);
    return std::to_string(murmurHash2(text));
}

void LessonTrainingScene::initUI() {
    courseKey = LessonHelper::getCurrentCourseKEY();
    lessonId = LessonHelper::getCurrentLessonID(courseKey);
    knowledgeIndex = LessonHelper::getCurrentKnowledgeIndex(courseKey, lessonId);
    lesson = ApiManager::getInstance()->getLessonInfo(lessonId);
    // Returns before the header is built, so `parts` stays empty; that is one reason why later
    // code tests its members before use.
    if (lesson.id == -1) {
        engine::logf("LessonTrainingScene: lesson %d is not in the cache", lessonId);
        return;
    }
    const int knowledgeCount = static_cast<int>(lesson.knowledges.size());
    // The stored index can lie outside the list, for instance when the lesson now has fewer
    // knowledges; the lesson then starts from its first.
    if (knowledgeIndex < 0 || knowledgeIndex >= knowledgeCount) {
        knowledgeIndex = 0;
    }
    if (knowledgeCount > 0) {
        knowledge = lesson.knowledges[static_cast<size_t>(knowledgeIndex)];
    }
    const bool graded = lesson.isTest || lesson.isExam;
    const std::string title = std::string(graded ? "Экзамен " : "Урок ") +
                              std::to_string(lesson.num) + ": " + lesson.lesson_name;
    initTopPanelWithFeedbackAndBack(kHeaderColour, title, {255, 255, 255},
                                    [this] { openFeedback(); });
    // With 4 knowledges, index 3 gives 3 + 1 = 4 and so mode 1, while index 2 gives mode 0. A test
    // or exam is mode 2 at any index.
    mode = graded ? 2 : knowledgeIndex + 1 == knowledgeCount ? 1 : 0;
    items = knowledge.tests;
    if (mode != 0) {
        // Nothing a learner was not shown may count towards a grade.
        const size_t all = items.size();
        // Must happen before `buildHeader` and `restoreRun`: the number of steps, the stored index
        // and the total behind the grade all refer to the shortened list.
        std::erase_if(items,
                      [](const LessonKnowledgeTest& item) { return !canShowTrainingItem(item); });
        if (items.size() != all) {
            engine::logf(
                "LessonTrainingScene: knowledge %d: %zu of %zu items cannot be shown "
                "and are left out of the graded run",
                knowledge.id, all - items.size(), all);
        }
    }
    keyBase =
        storageKey(courseKey, lessonId, knowledgeIndex, ApiManager::getInstance()->userInfo.ID);
    buildHeader();
    if (ApiManager::getInstance()->userInfo.is_admin) {
        skipButton = ZintraButton::create("SKIP");
        if (skipButton) {
            skipButton->setAnchorPoint({1, 0.5f});
            skipButton->setPosition(getContentSize().width - 100, 400);
            onTouchEnd(*skipButton, [this] { skip(); });
            addChild(skipButton, kSkipZ);
        }
    }
    // A graded run with nothing left to show ends at this label. It is neither finished nor
    // graded, because `rankOf` would give 1 for zero items.
    if (mode != 0 && items.empty()) {
        showNoMaterials();
        return;
    }
    // An ordinary run also stores its index but does not read it back.
    if (mode != 0) {
        restoreRun();
    }
    showTraining();
}

void LessonTrainingScene::showNoMaterials() {
    if (parts.progress) {
        parts.progress->setVisible(false);  // no steps to show
    }
    const engine::Size area = parts.scroll->getContentSize();
    if (auto label = NodeUtils::createNoMaterialsLabel(area.width - 200)) {
        label->setPosition(area.width / 2, area.height / 2);
        parts.scroll->addChild(label);
    }
}

void LessonTrainingScene::buildHeader() {
    parts = TrainingScreenParts::build(*this, kovoSuffix(mode), progressType(mode), itemCount());
}

void LessonTrainingScene::restoreRun() {
    auto& settings = engine::SettingsStore::getInstance();
    itemIndex = settings.getInt(keyBase + "_index", 0);
    errors = settings.getInt(keyBase + "_errors", 0);
    // Also catches a completed run: its last item stored an index equal to the item count, so
    // opening it again starts at the first item without errors.
    if (itemIndex < 0 || itemIndex >= itemCount()) {
        itemIndex = 0;
        errors = 0;
        return;
    }
    // There cannot be more errors than items done: a stored index of 4 with 6 errors becomes 4
    // errors.
    errors = std::clamp(errors, 0, itemIndex);
    if (itemIndex > 0) {
        PopUpWindowKovo::showContinue(mode == 1 ? "Продолжить тест?" : "Продолжить экзамен?",
                                      [this] { restart(); });
    }
    if (parts.progress) {
        // Only the totals are stored, not which items were wrong, so the steps are redrawn with
        // the wrong ones first: index 5 with 2 errors gives 2 wrong, then 3 correct.
        for (int i = 0; i < errors; ++i) {
            parts.progress->addWrong();
        }
        for (int i = errors; i < itemIndex; ++i) {
            parts.progress->addCorrect();
        }
    }
}

void LessonTrainingScene::restart() {
    errors = 0;
    itemIndex = 0;
    // Without this, `countItem` and `finishList` would return at once in the new run.
    finished = false;
    storeInt("_errors", 0);
    storeInt("_index", 0);
    if (parts.progress) {
        parts.progress->reset();
    }
    showTraining();
}

void LessonTrainingScene::storeInt(const std::string& suffix, int value) {
    auto& settings = engine::SettingsStore::getInstance();
    settings.setInt(keyBase + suffix, value);
    // Flushed at each call so that a kill loses at most the current item. Values that must be
    // stored together need a `SettingsBatch` around the calls, as in `countItem`.
    settings.flush();
}

void LessonTrainingScene::showTraining() {
    // An empty list must not reach `finishList`, which would store the knowledge as done.
    if (items.empty()) {
        return;
    }
    // Loops until a card is on the screen. `skipItem` advances the index, so each `continue` makes
    // progress and a list whose remaining items cannot be shown ends in `finishList`.
    while (itemIndex < itemCount()) {
        const LessonKnowledgeTest& item = items[static_cast<size_t>(itemIndex)];
        const TrainingItemContent content = readTrainingItem(item);
        if (!canShowTrainingItem(content)) {
            // Only an ordinary run meets such an item. Its question still sounds (unless its
            // data is unreadable), so that the items after it that share the question have it.
            if (content.status != TrainingItemStatus::Unreadable) {
                playQuestionSound(item, content);
            }
            skipItem(whyNotShown(content));
            continue;
        }
        parts.title->setString("Вопрос " + std::to_string(itemIndex + 1) + " из " +
                               std::to_string(itemCount()) + ": " + item.question);
        clearScroll();
        // The index counts from 0, so the event goes out as the sixth item comes up.
        if (itemIndex == kActivationItem) {
            AnalyticsHelper::sendExponeaEventActivation(courseKey, lessonId);
        }
        // Opens the new item for counting; `countItem` closes it again at the first answer or
        // SKIP.
        itemCounted = false;
        currentCard = addCard(makeTrainingCard(content));
        if (!currentCard) {
            // The app's own pictures are missing. A graded run waits on the empty area (back,
            // or SKIP for staff) rather than grade what was never shown.
            if (mode == 0) {
                skipItem("its card could not be made");
                continue;
            }
            engine::logf("LessonTrainingScene: item %d of %d: its card could not be made",
                         itemIndex + 1, itemCount());
        } else {
            showCard(item);
        }
        playQuestionSound(item, content);
        return;
    }
    finishList();
}

void LessonTrainingScene::playQuestionSound(const LessonKnowledgeTest& item,
                                            const TrainingItemContent& content) {
    if (!content.playsQuestionSound) {
        return;
    }
    const std::string previous =
        itemIndex > 0 ? items[static_cast<size_t>(itemIndex - 1)].question : "";
    // Neighbouring items with the same question sound it once: for questions A, A, B it plays at
    // the first and third items.
    if (item.question != previous) {
        AudioHelper::playSound(lessonId, item.question_voice_url, [] {});
    }
}

// Needs a card in `currentCard`; `showTraining` calls it only after one was made.
void LessonTrainingScene::showCard(const LessonKnowledgeTest& item) {
    if (!item.text.empty() && !item.text_voice) {
        currentCard->addBigText(item.text);
    }
}

void LessonTrainingScene::skipItem(const char* why) {
    const LessonKnowledgeTest& item = items[static_cast<size_t>(itemIndex)];
    engine::logf("LessonTrainingScene: item %d of %d (id %d, type \"%s\") skipped: %s",
                 itemIndex + 1, itemCount(), item.id, item.type.c_str(), why);
    if (parts.progress) {
        // A skipped item fills its step as correct, so that the bar still ends full. It adds no
        // error and nothing to the review log.
        parts.progress->addCorrect();
    }
    ++itemIndex;
    storeInt("_index", itemIndex);
}

void LessonTrainingScene::clearScroll() {
    // The old card is handed over before the reference is dropped, so it is still alive while the
    // scroll area is cleared.
    parts.clearCards(currentCard.get());
    currentCard = nullptr;
}

engine::RefPtr<TrainingView> LessonTrainingScene::addCard(engine::RefPtr<TrainingView> card) {
    if (card) {
        addToScroll(card);
    }
    return card;
}

void LessonTrainingScene::addToScroll(const engine::RefPtr<TrainingView>& card) {
    parts.placeCard(card, this);
}

void LessonTrainingScene::notifyChangeScrollSize() {
    if (parts.scroll) {
        parts.fitCards();
    }
}

void LessonTrainingScene::trainingDone(bool noError) {
    // The answer is not counted yet. The card stays on view until the learner touches the overlay,
    // and `noError` travels with the overlay until then.
    if (parts.kovo) {
        parts.kovo->speek();
    }
    createAlphaLayoutNextTraining(noError);
}

void LessonTrainingScene::createAlphaLayoutNextTraining(bool noError) {
    // A second report for the same card replaces the overlay, so two never lie on top of each
    // other.
    removeAlphaLayoutNextTraining();
    nextOverlay = engine::Layout::create();
    nextOverlay->setContentSize(getContentSize());
    nextOverlay->setTouchEnabled(true);
    // The overlay covers the whole screen above the card and the SKIP button, so the finished card
    // cannot be answered again.
    nextOverlay->setSwallowTouches(true);
    onTouchEnd(*nextOverlay, [this, noError] {
        // Sounds of the finished card stop before the next card appears and plays its own.
        AudioPlayer::releaseAll();
        trainingDoneAfterAutoreplay(noError);
    });
    addChild(nextOverlay, kOverlayZ);
}

void LessonTrainingScene::removeAlphaLayoutNextTraining() {
    if (nextOverlay) {
        nextOverlay->removeFromParent();
        nextOverlay = nullptr;
    }
}

void LessonTrainingScene::trainingDoneAfterAutoreplay(bool noError) {
    countItem(noError, true);
}

void LessonTrainingScene::countItem(bool noError, bool answered) {
    removeAlphaLayoutNextTraining();
    // One item counts once, even if it is reported again by another route. The overlay is removed
    // before this check, so it cannot stay behind and block the screen.
    if (finished || itemCounted || itemIndex >= itemCount()) {
        return;
    }
    if (answered) {
        // What the learner answered comes back for review: without an error as remembered,
        // with one as forgotten. Staff SKIP answers nothing.
        const LessonKnowledgeTest& item = items[static_cast<size_t>(itemIndex)];
        ReviewLog::getInstance()->record(
            ReviewLog::itemKey(lessonId, knowledge.id, item.id),
            noError ? zintra::review::Rating::Good : zintra::review::Rating::Again);
    }
    // The item's errors and index, and after the last item the knowledge's end and the
    // results, are stored together: a kill leaves the run before this item or after it.
    engine::SettingsBatch batch;
    itemCounted = true;
    if (parts.progress) {
        // An ordinary run draws a wrong answer as a correct step; only the mascot and the review
        // log show the difference.
        if (mode == 0 || noError) {
            parts.progress->addCorrect();
        } else {
            parts.progress->addWrong();
        }
    }
    if (parts.kovo) {
        if (noError) {
            parts.kovo->correct();
        } else {
            parts.kovo->incorrect();
        }
    }
    if (!noError && mode != 0) {
        // Only graded runs collect errors: 2 wrong of 8 reach `rankOf` as 1 − 2/8 = 0.75.
        ++errors;
        storeInt("_errors", errors);
    }
    ++itemIndex;
    storeInt("_index", itemIndex);
    showTraining();
}

void LessonTrainingScene::skip() {
    // Counts as done without an error but not as answered, so nothing enters the review log.
    countItem(true, false);
}

void LessonTrainingScene::finishList() {
    if (finished) {
        return;
    }
    finished = true;
    // The result is queued (its own file, written at once) before the batch commits the
    // knowledge as passed: a kill between the two repeats the knowledge, never loses it.
    engine::SettingsBatch batch;
    const int knowledgeCount = static_cast<int>(lesson.knowledges.size());
    // With 4 knowledges, finishing index 1 stores 2 as both the current and the reached index.
    // Finishing index 3 wraps the current one to 0, while the reached one becomes 4, so a
    // completed lesson differs from one not begun.
    int next = knowledgeIndex + 1;
    if (next < 0 || next >= knowledgeCount) {
        next = 0;
    }
    LessonHelper::setCurrentKnowledgeIndex(courseKey, lessonId, next);
    LessonHelper::setKnowledgeIndex(courseKey, lessonId, next != 0 ? next : knowledgeCount);
    if (parts.kovo) {
        parts.kovo->correct();
    }
    // `countItem` leaves `errors` alone in an ordinary run, so wrong answers there do not lower
    // this rank.
    LessonHelper::synchLessonProgress(knowledge.id, LessonEndView::rankOf(errors, itemCount()));
    // A finished knowledge makes the day a day of study, and today needs no reminder.
    if (LearnerDays::getInstance()->countToday()) {
        ReminderPlanner::plan();
    }
    ReviewSyncManager::getInstance()->sync();
    if (mode == 0) {
        continueButton = ZintraButton::create("Продолжить обучение");
        if (continueButton) {
            continueButton->setContentSize(
                {getContentSize().width - 200, continueButton->getContentSize().height});
            continueButton->setAnchorPoint({0.5f, 0});
            continueButton->setPosition(getContentSize().width / 2, 100);
            onTouchEnd(*continueButton,
                       [] { SceneManager::replaceScene(SceneType::LessonVideoScene); });
            addChild(continueButton, kContinueZ);
        }
        // An ordinary knowledge ends here with the button alone; the results popup belongs to
        // graded runs.
        return;
    }
    if (auto results = LessonEndView::create()) {
        // The day's first results show the streak the day has kept.
        if (LearnerDays::getInstance()->takeStreakNews()) {
            results->setStreak(LearnerDays::getInstance()->currentStreak());
        }
        results->setErrors(errors, itemCount());
        SceneManager::showPopup(results);
    }
}

void LessonTrainingScene::openFeedback() {
    if (FeedbackView::isShown()) {
        return;  // one form at a time
    }
    auto view = FeedbackView::create(SceneType::FeedbackView);
    if (!view) {
        return;
    }
    // The card's video hides under the form and comes back as it was.
    bool wasPlaying = false;
    if (currentCard) {
        wasPlaying = currentCard->isVideoPlaying();
        currentCard->pauseVideo();
        currentCard->setVideoVisible(false);
    }
    view->isFromTraining = true;
    // In a graded run this index counts within the shortened list, so it can differ from the
    // item's place in `knowledge.tests`.
    view->testIndex = itemIndex;
    view->atomId = knowledge.id;
    // The form may outlive the card, so the callback holds it weakly and does nothing once it is
    // gone.
    engine::WeakPtr<TrainingView> card(currentCard.get());
    view->close_callback = [card, wasPlaying] {
        if (auto shown = card.lock()) {
            shown->setVideoVisible(true);
            if (wasPlaying) {
                shown->playVideo();
            }
        }
    };
    SceneManager::showSceneFromBottom(view, 1);
}

void LessonTrainingScene::back() {
    TeacherBaseScene::back();
    // Nothing needs saving here: each counted item has already stored its index and errors, and a
    // graded run resumes from them.
    SceneManager::replaceScene(SceneType::LessonVideoScene);
}

void LessonTrainingScene::applicationDidEnterBackground() {
    // There is no card before the first item is shown, or when the run has nothing to show.
    if (currentCard) {
        currentCard->pauseVideo();
    }
}

void LessonTrainingScene::applicationWillEnterForeground() {
    if (currentCard) {
        currentCard->restartVideo();
    }
}
