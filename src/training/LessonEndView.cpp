/*
 * Turns a finished graded run into a results panel and into stored progress. `initUI` fixes the
 * course, lesson and theme; `setErrors` then computes the rank, stacks the panel from the bottom
 * up and records the outcome. The buttons act later on the same three values, because by then
 * `unlock` may have made another lesson the current one. Leaving replaces the scene first and
 * closes the popup after it.
 */
#include "training/LessonEndView.h"

#include <algorithm>

#include "account/EmailBlockView.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/text/Label.h"
#include "mascot/RateUsRequest.h"
#include "mascot/TalkLessonHelper.h"
#include "media/LessonDownloader.h"
#include "progress/LearnerDays.h"
#include "progress/LessonHelper.h"

namespace {

constexpr const char* kFont = "SegoeUI";
// Inclusive: one wrong item of four gives exactly 0.75 and passes.
constexpr float kPassRank = 0.75f;
constexpr uint8_t kDisabledOpacity = 150;
constexpr uint8_t kEnabledOpacity = 255;

constexpr float kBottom = 80;
constexpr float kButtonMargin = 200;
constexpr float kSpacing = 40;
constexpr float kWideSpacing = 60;
constexpr float kBarWidth = 300;
constexpr float kBarHeight = 6;
constexpr float kCountMargin = 100;
constexpr float kMessageMargin = 200;
constexpr float kStarSpacing = 200;

const engine::Color4B kBlack{0, 0, 0, 255};
const engine::Color4B kGradeColour{50, 50, 50, 255};  // #323232

// The size follows the screen's scale: a scale of 1 gives 50 × 0.85 = 42.5.
float countFontSize() {
    return 50 * ScreenConfig::getScaledpi() * 0.85f;
}

float gradeFontSize() {
    return 70 * ScreenConfig::getScaledpi() * 0.9f;
}

bool isEmailUnconfirmed() {
    return ApiManager::getInstance()->userInfo.not_confirm;
}

bool holds(const CourseBlock& block, int lessonId) {
    return std::any_of(block.lessons.begin(), block.lessons.end(),
                       [lessonId](const CourseBlockLesson& l) { return l.lesson_id == lessonId; });
}

// The index of the theme of `course` that holds `lessonId`: `stored` when it does, else the
// first that does; −1 when none does.
int themeHolding(const CourseInfo& course, int stored, int lessonId) {
    const auto& blocks = course.blocks;
    // The sign is tested before the cast, since −1 as `size_t` would be a huge index. Trying the
    // stored theme first also settles which one wins when a lesson stands in several themes.
    if (stored >= 0 && static_cast<size_t>(stored) < blocks.size() &&
        holds(blocks[static_cast<size_t>(stored)], lessonId)) {
        return stored;
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (holds(blocks[i], lessonId)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

// Null when `init` fails, so the caller tests the result before `setErrors`.
engine::RefPtr<LessonEndView> LessonEndView::create() {
    auto view = engine::adoptRef(new LessonEndView());
    return view->init() ? view : nullptr;
}

float LessonEndView::rankOf(int errors, int total) {
    // Avoids a division by zero. Otherwise 2 wrong of 8 gives 1 − 0.25 = 0.75.
    if (total <= 0) {
        return 1.0f;
    }
    return 1.0f - static_cast<float>(errors) / static_cast<float>(total);
}

std::string LessonEndView::gradeOf(float rank) {
    // Indexed by the number of stars, so the order must stay worst to best, with one text for each
    // value from 0 to 3. A rank of 0.75 earns 2 stars and reads "Хорошо".
    static const char* const kGrades[] = {"Очень плохо", "Плохо", "Хорошо", "Прекрасно"};
    return kGrades[LessonHelper::getStarsForRank(rank)];
}

bool LessonEndView::isPassed(float rank) {
    return rank >= kPassRank;
}

void LessonEndView::initUI() {
    ZintraBasePopup::initUI();
    // Read once, here, and kept: `unlock` changes the store's current lesson while the panel is
    // still open, and the buttons must go on meaning the lesson just finished.
    courseKey = LessonHelper::getCurrentCourseKEY();
    lessonId = LessonHelper::getCurrentLessonID(courseKey);
    // The lesson's own theme: the stored one may name another (the lesson was reached from
    // elsewhere), and what is recorded and unlocked must stay within the lesson's theme.
    theme = -1;
    if (const CourseInfo* course = ApiManager::getInstance()->findCourseInfo(courseKey)) {
        theme = themeHolding(*course, LessonHelper::getCurrentCategoryN(courseKey), lessonId);
        if (theme != -1) {
            // A copy, so `recordPassedTest` does not depend on the course cache staying unchanged
            // while the popup is open.
            block = course->blocks[static_cast<size_t>(theme)];
        }
    }
    if (theme == -1) {
        engine::logf("LessonEndView: lesson %d is in no theme of course %s", lessonId,
                     courseKey.c_str());
    }
}

bool LessonEndView::isGraded() const {
    const CourseBlockLesson lesson = LessonHelper::getLesson(courseKey, lessonId);
    return lesson.isTest || lesson.isExam;
}

void LessonEndView::place(const engine::RefPtr<engine::Node>& node, float spacing) {
    // The anchor is the bottom centre, so `cursor` marks the lower edge of the next node. A node
    // 100 high at scale 1 with a spacing of 40 moves it up by 140.
    node->setAnchorPoint({0.5f, 0});
    node->setPosition(cursor);
    content->addChild(node);
    cursor.y += node->getContentSize().height * node->getScaleY() + spacing;
}

engine::RefPtr<engine::Node> LessonEndView::addText(const std::string& text, float fontSize,
                                                    const engine::Color4B& colour, float wrapWidth,
                                                    float spacing) {
    auto label = engine::Label::createWithSystemFont(text, kFont, fontSize, {wrapWidth, 0},
                                                     engine::TextHAlignment::CENTER);
    label->setTextColor(colour);
    place(label, spacing);
    return label;
}

// Call it once per view, after `setStreak`: each call adds its nodes to `content` and records the
// result again. Nodes are placed from the bottom up, so the code reads in reverse of what the
// learner sees: buttons first, then the bar, the count, the grade and the stars or verdict.
void LessonEndView::setErrors(int errors, int total) {
    ENGINE_ASSERT_MAIN_THREAD();
    const float width = content->getContentSize().width;
    const float rank = rankOf(errors, total);
    const bool graded = isGraded();
    const bool failed = graded && !isPassed(rank);
    // An ordinary lesson is graded as the server will grade it, from the results of all its
    // knowledges, so that no sign-in and no second device shows another grade.
    const float lessonRank =
        graded ? rank : LessonHelper::storeLessonResultRank(courseKey, theme, lessonId, rank);
    stars = LessonHelper::getStarsForRank(lessonRank);
    cursor = {width / 2, kBottom};

    nextButton = ZintraButton::create(failed ? "К списку уроков" : "Следующий урок");
    auto repeat = ZintraButton::create("Повторить");
    if (!nextButton || !repeat) {
        engine::log("LessonEndView: the buttons cannot be made");
        return;
    }
    for (auto* button : {nextButton.get(), repeat.get()}) {
        button->setContentSize({width - kButtonMargin, button->getContentSize().height});
    }
    // After a failed test the first button leads to the lesson list, which is always open.
    const bool hasNext = failed || LessonHelper::getNextLessonID(courseKey, theme, lessonId) != -1;
    // Without a next lesson the button stays visible but dimmed and disabled; the learner can
    // still repeat the lesson or tap outside the panel.
    nextButton->setEnabled(hasNext);
    nextButton->setOpacity(hasNext ? kEnabledOpacity : kDisabledOpacity);
    nextButton->addTouchEventListener([this, failed](engine::Ref* sender, TouchEventType type) {
        if (failed) {
            openLessonList(sender, type);
        } else {
            nextLesson(sender, type);
        }
    });
    place(nextButton, kSpacing);
    repeat->addTouchEventListener(
        [this](engine::Ref* sender, TouchEventType type) { repeatLesson(sender, type); });
    place(repeat, kWideSpacing);

    place(engine::LayerColor::create({255, 0, 0, 255}, kBarWidth, kBarHeight), kSpacing);
    addText("Ошибок: " + std::to_string(errors) + " из " + std::to_string(total), countFontSize(),
            kBlack, width - kCountMargin, kSpacing);
    if (streakDays > 0) {
        addText("Серия: " + LearnerDays::streakText(streakDays), countFontSize(), kBlack,
                width - kCountMargin, kSpacing);
    }
    if (failed) {
        addText("К сожалению, вашего результата недостаточно для прохождения на следующий урок.",
                countFontSize(), kBlack, width - kMessageMargin, kSpacing);
    }
    // For an ordinary lesson this grade and the stars come from the rank of the whole lesson,
    // while the error count above the bar is of this run alone, so the two need not match.
    addText(gradeOf(lessonRank), gradeFontSize(), kGradeColour, width - kMessageMargin, kSpacing);

    // An ordinary lesson unlocks the next one whatever its grade. A test does so only when passed;
    // a failed one leaves the finished state and the current lesson as they were.
    if (!graded) {
        unlock();
        addStars();
    } else if (!failed) {
        recordPassedTest(rank);
        addVerdict("Экзамен сдан", "res/smile1.png");
        unlock();
    } else {
        addVerdict("Экзамен не сдан", "res/smile2.png");
    }
    // The height is known only after the last node is placed, so the size is set here, before the
    // animations start.
    content->setContentSize({width, cursor.y});
    runBackAnimation();
    runContentAnimation();
}

void LessonEndView::recordPassedTest(float rank) {
    // Relies on the theme listing its lessons in order and stops at the exam. With lessons 11, 12
    // and exam 13 passed at 0.8, lessons 11 and 12 get 0.8 and are marked finished, then 13 gets
    // 0.8; its own finished mark comes from `unlock`. An empty `block` records the exam alone.
    for (const CourseBlockLesson& lesson : block.lessons) {
        if (lesson.lesson_id == lessonId) {
            break;
        }
        LessonHelper::setCompleteRank(lesson.lesson_id, rank);
        LessonHelper::setFinishedLessonID(courseKey, lesson.lesson_id);
    }
    LessonHelper::setCompleteRank(lessonId, rank);
}

void LessonEndView::addStars() {
    float height = 0;
    // The three stars share one row, so the cursor moves only once, by the tallest. With 2 stars,
    // the ones at −200 and 0 from the centre are filled and the one at +200 is an outline. A
    // missing picture leaves a gap and does not shift the others.
    for (int i = 0; i < 3; ++i) {
        const bool filled = i < stars;
        auto star = engine::Sprite::create(filled ? "res/star.png" : "res/star_outln.png");
        if (!star) {
            continue;
        }
        star->setName(filled ? "star" : "star_outln");
        star->setAnchorPoint({0.5f, 0});
        star->setPosition(cursor.x + static_cast<float>(i - 1) * kStarSpacing, cursor.y);
        content->addChild(star);
        height = std::max(height, star->getContentSize().height);
    }
    cursor.y += height + kWideSpacing;
}

void LessonEndView::addVerdict(const std::string& text, const std::string& picture) {
    addText(text, countFontSize(), kGradeColour, content->getContentSize().width - kMessageMargin,
            kSpacing);
    if (auto smile = engine::Sprite::create(picture)) {
        smile->setName("verdict");
        place(smile, kWideSpacing);
    }
}

void LessonEndView::unlock() {
    const int next = LessonHelper::getNextLessonID(courseKey, theme, lessonId);
    if (next != -1) {
        if (!isEmailUnconfirmed()) {
            LessonHelper::setCurrentLessonID(courseKey, next);
        }
        // The current lesson is read back from the store because it may still be this one: with an
        // unconfirmed e-mail the line above was skipped, and this lesson goes back to its first
        // knowledge.
        LessonHelper::setCurrentKnowledgeIndex(courseKey,
                                               LessonHelper::getCurrentLessonID(courseKey), 0);
    }
    LessonHelper::setFinishedLessonID(courseKey, lessonId);
}

void LessonEndView::nextLesson(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::ENDED || isClosing()) {
        return;
    }
    LessonDownloader::getInstance()->removeCache(lessonId);
    const int next = LessonHelper::getNextLessonID(courseKey, theme, lessonId);
    // Returns without closing, so the results stay under the e-mail popup and the button can be
    // pressed again once the address is confirmed.
    if (isEmailUnconfirmed()) {
        if (auto emailBlock = EmailBlockView::create()) {
            SceneManager::showPopup(emailBlock);
        }
        return;
    }
    // The next lesson may exist and still be locked, so both cases lead to the list. A talk lesson
    // also goes there, with its own popup, because it has no video screen to open.
    if (next == -1 || !LessonHelper::isAvailableLessonID(courseKey, theme, next)) {
        SceneManager::replaceScene(SceneType::LessonList);
    } else if (LessonHelper::getLesson(courseKey, next).is_talk) {
        TalkLessonHelper::showPopup(courseKey, next);
        SceneManager::replaceScene(SceneType::LessonList);
    } else {
        // Repeats what `unlock` does, since `unlock` skipped it if the e-mail was unconfirmed when
        // the results were built.
        LessonHelper::setCurrentLessonID(courseKey, next);
        SceneManager::replaceScene(SceneType::LessonVideoScene);
    }
    close();
}

void LessonEndView::repeatLesson(engine::Ref*, TouchEventType type) {
    if (type != TouchEventType::ENDED || isClosing()) {
        return;
    }
    {
        engine::SettingsBatch batch;  // the lesson and its first knowledge together
        // `unlock` may already have moved the course on to the next lesson, so the current one has
        // to be set back before the video screen opens and reads it.
        LessonHelper::setCurrentLessonID(courseKey, lessonId);
        LessonHelper::setCurrentKnowledgeIndex(courseKey, lessonId, 0);
    }
    SceneManager::replaceScene(SceneType::LessonVideoScene);
    close();
}

void LessonEndView::openLessonList(engine::Ref*, TouchEventType type) {
    if (type == TouchEventType::ENDED && !isClosing()) {
        leaveForLessonList();
    }
}

void LessonEndView::hitOutContentRect() {
    // Further taps while the popup closes must not replace the scene again.
    if (!isClosing()) {
        leaveForLessonList();
    }
}

void LessonEndView::leaveForLessonList() {
    LessonDownloader::getInstance()->removeCache(lessonId);
    SceneManager::replaceScene(SceneType::LessonList);
    close();
}

void LessonEndView::close() {
    // The check also keeps the rating request from being made twice for one popup.
    if (isClosing()) {
        return;
    }
    ZintraBasePopup::close();
    RateUsRequest::showIfDue();
}
