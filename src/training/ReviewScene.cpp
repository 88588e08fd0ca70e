/*
 * Runs a review session: the due exercises are chosen, their lessons fetched, and each exercise
 * that can be shown becomes a card whose result is recorded before the next one appears. Control
 * goes from initUI through loadLessons to start, then loops between showItem and answered until
 * finish. The callbacks trainingDone and trainingDoneAfterAutoreplay both lead into answered, the
 * first by way of a tap. The position in `items` and the `counted` and `finished` flags are shared
 * by these steps and keep one exercise from being rated twice.
 */
#include "training/ReviewScene.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "media/AudioHelper.h"
#include "media/AudioPlayer.h"
#include "progress/LearnerDays.h"
#include "progress/ReminderPlanner.h"
#include "progress/ReviewLog.h"
#include "progress/ReviewSyncManager.h"
#include "training/TrainingCards.h"
#include "training/TrainingItemReader.h"

namespace {

const engine::Color3B kHeaderColour{5, 170, 239};
constexpr int kEndZ = 5;
constexpr int kOverlayZ = 10;

// "101/1011/5": lesson, knowledge and exercise of a review item; false when it is not one.
bool splitKey(const std::string& key, int& lesson, int& knowledge, int& exercise) {
    // Each number must end exactly at its separator: "/" after the first two, the end of the
    // string after the third. So "101/1011/5" passes, while "101/1011" and "101/1011/5/2" do not.
    // On false, some of the outputs may already be written, so callers must not use them.
    char* end = nullptr;
    const char* at = key.c_str();
    int* fields[] = {&lesson, &knowledge, &exercise};
    for (int i = 0; i < 3; ++i) {
        const long value = std::strtol(at, &end, 10);
        if (end == at || value < 0 || value > 0x7fffffff || *end != (i < 2 ? '/' : '\0')) {
            return false;
        }
        *fields[i] = static_cast<int>(value);
        at = end + 1;
    }
    return true;
}

// The result points into `lesson`, so it is valid only as long as that object lives; start copies
// the exercise out. Null when the knowledge or the exercise is not there.
const LessonKnowledgeTest* findExercise(const Lesson& lesson, int knowledgeId, int exerciseId) {
    for (const auto& knowledge : lesson.knowledges) {
        if (knowledge.id != knowledgeId)
            continue;
        for (const auto& test : knowledge.tests) {
            if (test.id == exerciseId)
                return &test;
        }
    }
    return nullptr;
}

}  // namespace

engine::RefPtr<ReviewScene> ReviewScene::create(SceneType type) {
    return createScene<ReviewScene>(type);
}

std::string ReviewScene::nextReviewText(int64_t now) {
    const auto& cards = ReviewLog::getInstance()->cards();
    if (cards.empty()) {
        return "";
    }
    // The earliest due time decides the text, whatever order the log is in: cards due in 5 days
    // and in 1 day give "завтра". Zero and negative day counts both read as today.
    int64_t next = cards.front().state.due;
    for (const auto& card : cards)
        next = std::min(next, card.state.due);
    const int64_t days = zintra::review::MemoryModel::daysBetween(now, next);
    if (days <= 0) {
        return "Следующее повторение: сегодня";
    }
    if (days == 1) {
        return "Следующее повторение: завтра";
    }
    return "Следующее повторение: через " + LearnerDays::daysText(days);
}

void ReviewScene::initUI() {
    initTopPanelWithBack(kHeaderColour, "Повторение", {255, 255, 255});
    // Only the keys are kept at this point, because the exercises themselves can be looked up only
    // after their lessons have answered.
    std::vector<std::string> keys;
    for (const auto& due : zintra::review::chooseDueCards(ReviewLog::getInstance()->cards(),
                                                          engine::wallClockSeconds(), kMaxItems)) {
        keys.push_back(due.item);
    }
    loadLessons(keys);
}

void ReviewScene::loadLessons(const std::vector<std::string>& keys) {
    // A set, so that several exercises of one lesson cause one request. Keys that do not parse are
    // passed over here and logged in start.
    std::set<int> lessons;
    for (const auto& key : keys) {
        int lesson, knowledge, exercise;
        if (splitKey(key, lesson, knowledge, exercise))
            lessons.insert(lesson);
    }
    // Each lesson answers from memory, its stored document or the server; the run starts when
    // the last has answered, whichever way.
    lessonsAwaited = static_cast<int>(lessons.size()) + 1;
    // The one extra count belongs to the direct call at the end of this method. With two lessons
    // the counter starts at 3, so requests that answer at once cannot start the run before all
    // have been sent, and with no lessons that last call still starts it. The weak pointer lets a
    // late answer do nothing once the scene is gone.
    engine::WeakPtr<ReviewScene> self(this);
    auto answered = [self, keys] {
        auto scene = self.lock();
        if (scene && --scene->lessonsAwaited == 0) {
            scene->removeLoader();
            scene->start(keys);
        }
    };
    showLoader();
    for (int lesson : lessons) {
        // Success and failure share one callback, so a lesson that fails is still counted and
        // cannot hold up the run; start then leaves out its exercises.
        ApiManager::getInstance()->requestLesson(std::to_string(lesson), answered, answered);
    }
    answered();
}

void ReviewScene::start(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        Item item;
        item.key = key;
        int exerciseId = -1;
        if (!splitKey(key, item.lessonId, item.knowledgeId, exerciseId)) {
            engine::logf("ReviewScene: %s is no exercise", key.c_str());
            continue;
        }
        // The lesson is held in a local because `exercise` points into it until the copy below is
        // made.
        const Lesson lesson = ApiManager::getInstance()->getLessonInfo(item.lessonId);
        const LessonKnowledgeTest* exercise = findExercise(lesson, item.knowledgeId, exerciseId);
        if (exercise == nullptr || !canShowTrainingItem(*exercise)) {
            // Not stored and not fetched, gone from its lesson, or not one to show: it waits.
            engine::logf("ReviewScene: %s is left for later", key.c_str());
            continue;
        }
        item.exercise = *exercise;
        items.push_back(std::move(item));
    }
    // Built only after the filtering, so that the progress has one step for each exercise kept:
    // five keys with one left for later give four. It must also come before showEnd, which reads
    // the scroll area's size from `parts`.
    parts = TrainingScreenParts::build(*this, "", 0, static_cast<int>(items.size()));
    if (items.empty()) {
        if (parts.progress)
            parts.progress->setVisible(false);
        showEnd("Сейчас повторять нечего.\n" + nextReviewText(engine::wallClockSeconds()));
        return;
    }
    showItem();
}

void ReviewScene::showItem() {
    const Item& item = items[static_cast<size_t>(index)];
    parts.title->setString("Повторение: " + std::to_string(index + 1) + " из " +
                           std::to_string(items.size()) + ": " + item.exercise.question);
    parts.clearCards(currentCard.get());
    // Opens the new item for rating; until this reset, answered ignores further reports.
    counted = false;
    const TrainingItemContent content = readTrainingItem(item.exercise);
    {
        // The scope lasts just for the making of the card, during which CardLessonScope::lesson()
        // gives this item's lesson; the inner braces end it right after.
        const CardLessonScope lesson(item.lessonId);
        currentCard = makeTrainingCard(content);
    }
    if (!currentCard) {
        // The app's own pictures are missing: this one waits for a later review.
        engine::logf("ReviewScene: the card of %s could not be made", item.key.c_str());
        // The erase ends the life of what `item` refers to, so the log line has to come first. The
        // index stays, as the next exercise moves into this place: after losing the third of ten,
        // the title reads "3 из 9".
        items.erase(items.begin() + index);
        if (index < static_cast<int>(items.size())) {
            showItem();
        } else {
            finish();
        }
        return;
    }
    parts.placeCard(currentCard, this);
    if (!item.exercise.text.empty() && !item.exercise.text_voice) {
        currentCard->addBigText(item.exercise.text);
    }
    if (content.playsQuestionSound) {
        AudioHelper::playSound(item.lessonId, item.exercise.question_voice_url, [] {});
    }
}

void ReviewScene::notifyChangeScrollSize() {
    if (parts.scroll) {
        parts.fitCards();
    }
}

void ReviewScene::trainingDone(bool noError) {
    if (parts.kovo) {
        parts.kovo->speek();
    }
    // A second report for the same card replaces the overlay, so that two never lie on top of each
    // other.
    if (nextOverlay) {
        nextOverlay->removeFromParent();
    }
    // A touch anywhere leads on, as in the trainings.
    nextOverlay = engine::Layout::create();
    nextOverlay->setContentSize(getContentSize());
    nextOverlay->setTouchEnabled(true);
    // Touches stop at the overlay, so the finished card below cannot be used while it waits for
    // the tap. The rating is recorded on that tap, not before.
    nextOverlay->setSwallowTouches(true);
    nextOverlay->addTouchEventListener(
        [this, noError](engine::Ref*, engine::Widget::TouchEventType type) {
            if (type == engine::Widget::TouchEventType::ENDED) {
                // Sounds are released before moving on, because showItem may start the next
                // question's sound, which a later release would cut off.
                AudioPlayer::releaseAll();
                answered(noError);
            }
        });
    addChild(nextOverlay, kOverlayZ);
}

void ReviewScene::trainingDoneAfterAutoreplay(bool noError) {
    // No overlay here: the result is recorded and the next card shown without waiting for a tap.
    answered(noError);
}

void ReviewScene::answered(bool noError) {
    // The overlay goes before the checks below, so that it is taken away even when the report
    // itself is ignored.
    if (nextOverlay) {
        nextOverlay->removeFromParent();
        nextOverlay = nullptr;
    }
    if (finished || counted || index >= static_cast<int>(items.size())) {
        return;
    }
    counted = true;
    const Item& item = items[static_cast<size_t>(index)];
    // Recorded while `index` still names the answered item; the increment below moves on. Each
    // rating is stored as it is given, so leaving midway keeps the earlier ones.
    ReviewLog::getInstance()->record(
        item.key, noError ? zintra::review::Rating::Good : zintra::review::Rating::Again);
    if (parts.progress) {
        noError ? parts.progress->addCorrect() : parts.progress->addWrong();
    }
    if (parts.kovo) {
        noError ? parts.kovo->correct() : parts.kovo->incorrect();
    }
    errors += noError ? 0 : 1;
    // With three items, the first answer makes the index 1 and shows the second; the third makes
    // it 3 and ends the run.
    if (++index < static_cast<int>(items.size())) {
        showItem();
    } else {
        finish();
    }
}

// Reached after the last answer, or from showItem when the last remaining card could not be made.
void ReviewScene::finish() {
    finished = true;
    parts.clearCards(currentCard.get());
    currentCard = nullptr;
    // A review session makes a day of study, and today needs no reminder.
    if (LearnerDays::getInstance()->countToday()) {
        ReminderPlanner::plan();
    }
    // Comes after the last rating has been recorded, so the sync can include the whole session.
    ReviewSyncManager::getInstance()->sync();
    parts.title->setString("Повторение окончено");
    // Exercises whose card could not be made were erased from `items`, so its size is the number
    // answered: ten with one erased gives 9.
    const int done = static_cast<int>(items.size());
    showEnd("Повторено упражнений: " + std::to_string(done) + "\nС ошибками: " +
            std::to_string(errors) + "\n" + nextReviewText(engine::wallClockSeconds()));
}

void ReviewScene::showEnd(const std::string& text) {
    // Serves both the empty session and the finished one. Without a scroll area the scene's own
    // size is used instead.
    const engine::Size area = parts.scroll ? parts.scroll->getContentSize() : getContentSize();
    // The height of 0 leaves the label free to grow downwards as its text wraps within the width.
    auto label = engine::Label::createWithSystemFont(
        text, "SegoeUI", 60 * ScreenConfig::getScaledpi() * 0.85f, {area.width - 200, 0},
        engine::TextHAlignment::CENTER);
    if (label) {
        label->setName("review_end");
        label->setTextColor({50, 50, 50, 255});
        label->setPosition(area.width / 2, area.height * 0.6f);
        addChild(label, kEndZ);
    }
    auto button = ZintraButton::create("Продолжить обучение");
    if (button) {
        button->setContentSize({area.width - 200, button->getContentSize().height});
        // Anchored at the middle of its bottom edge, so the button stands 100 above the bottom
        // with 100 free on either side: in an area 1080 wide it is 880 wide, from 100 to 980.
        button->setAnchorPoint({0.5f, 0});
        button->setPosition(area.width / 2, 100);
        button->addTouchEventListener([](engine::Ref*, engine::Widget::TouchEventType type) {
            if (type == engine::Widget::TouchEventType::ENDED) {
                SceneManager::replaceScene(SceneType::CategoryList);
            }
        });
        addChild(button, kEndZ);
    }
}

void ReviewScene::back() {
    TeacherBaseScene::back();
    SceneManager::replaceScene(SceneType::CategoryList);
}
