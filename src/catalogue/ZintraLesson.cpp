/*
 * Builds one row of the lesson list from a lesson record and its saved progress. initUI comes
 * first: it reads whether the lesson is available and finished, measures the texts and sets the
 * card's height from them. setNmbr relies on all of that to add the badge, the number and the
 * stars, so it must follow a successful initUI; touch needs the overlay made there. The stored
 * state is not read again, so a change in progress shows when the card is made anew. A finished
 * lesson can get stars and an unfinished one the progress circle, so the two do not meet on the
 * right side.
 */
#include "catalogue/ZintraLesson.h"

#include "app/ScreenConfig.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/MainThread.h"
#include "engine/render/LayerColor.h"
#include "engine/render/TextureCache.h"
#include "progress/LessonHelper.h"
#include "ui/CircleProgress.h"

namespace {

const char* const kFont = "SegoeUI";
const char* const kTalkTitle = "Урок с преподавателем";
const char* const kTalkSubtitle = "Разбор ошибок и живое общение";

constexpr float kTitleSize = 50 * 0.85f;
constexpr float kSubtitleSize = 50 * 0.85f * 0.7f;
// The texts start at 200, so a title ends at the latest 400 from the right edge and a subtitle
// 380. The first star's centre is 350 from that edge, and the next two follow at 260 and 170.
constexpr float kTextX = 200;
constexpr float kTextMargin = 30;
constexpr float kTitleWrapMargin = 600;
constexpr float kSubtitleWrapMargin = 580;
constexpr float kSeparatorHeight = 2;
constexpr float kArrowRightMargin = 60;
constexpr float kBadgeScale = 1.1f;
constexpr float kNumberRaise = 3;
constexpr float kStarsRightMargin = 350;
constexpr float kStarSpacing = 90;
constexpr int kStarCount = 3;
constexpr float kCircleShare = 0.42f;
constexpr float kCircleX = 0.85f;
constexpr double kFlashSeconds = 1.5;

constexpr engine::Color3B kTitleColor{85, 88, 94};
constexpr engine::Color3B kSubtitleColor{100, 100, 100};
constexpr engine::Color3B kLockedColor{120, 120, 120};
constexpr engine::Color3B kSeparatorColor{229, 229, 229};
constexpr engine::Color3B kRingColor{101, 178, 137};

// A plain lesson: not a test, an exam or a lesson with a live teacher.
bool isPlainLesson(const CourseBlockLesson& lesson) {
    return !lesson.isTest && !lesson.isExam && !lesson.is_talk;
}

engine::RefPtr<engine::Label> createText(const std::string& text, float size, float wrap,
                                         const engine::Color3B& color) {
    auto label = engine::Label::createWithSystemFont(text, kFont, size, {wrap, 0});
    if (label) {
        label->setTextColor(engine::Color4B(color, 255));
    }
    return label;
}

// If the texture cannot be loaded, the sprite keeps the picture it has.
void setPicture(engine::Sprite& sprite, const char* name) {
    if (auto texture = engine::TextureCache::getInstance().addImage(name)) {
        sprite.setTexture(texture);
    }
}

}  // namespace

engine::RefPtr<ZintraLesson> ZintraLesson::create(const CourseBlockLesson& lesson) {
    engine::RefPtr<ZintraLesson> card = engine::adoptRef(new ZintraLesson());
    // initUI runs only after the base init has succeeded; if either fails, the card is released
    // and the caller gets null.
    return card->init() && card->initUI(lesson) ? card : nullptr;
}

bool ZintraLesson::initUI(const CourseBlockLesson& lesson) {
    ENGINE_ASSERT_MAIN_THREAD();
    lesson_ = lesson;
    courseKey_ = LessonHelper::getCurrentCourseKEY();
    // The theme is the current one of the current course, so both must be set before the cards are
    // made.
    const int theme = LessonHelper::getCurrentCategoryN(courseKey_);
    available_ = LessonHelper::isAvailableLessonID(courseKey_, theme, lesson.lesson_id);
    finished_ = LessonHelper::isFinishedLessonID(courseKey_, lesson);

    const float width = ScreenConfig::getScreenSize().width;
    const float scaledpi = ScreenConfig::getScaledpi();
    // A lesson with a teacher shows these fixed texts; its own name and grammar are not used.
    const std::string title = lesson.is_talk ? kTalkTitle : lesson.lesson_name;
    const std::string subtitle = lesson.is_talk ? kTalkSubtitle : lesson.grammar;

    title_ = createText(title, kTitleSize * scaledpi, width - kTitleWrapMargin, kTitleColor);
    subtitle_ =
        createText(subtitle, kSubtitleSize * scaledpi, width - kSubtitleWrapMargin, kSubtitleColor);
    overlay_ = engine::Scale9Sprite::create("res/grey.png");
    arrow_ = engine::Sprite::create("rIghtArrow.png");
    // These four are used below without further checks, so the card is given up if one is missing.
    if (!title_ || !subtitle_ || !overlay_ || !arrow_) {
        return false;
    }
    // The three margins lie above the title, between the texts and below the subtitle: texts of 60
    // and 40 give 60 + 40 + 90 = 190. The labels must exist by now, as wrapped lines make them
    // taller. An empty subtitle's label is still counted.
    cardHeight_ = static_cast<int>(title_->getContentSize().height +
                                   subtitle_->getContentSize().height + 3 * kTextMargin);
    const float height = static_cast<float>(cardHeight_);

    setTouchEnabled(true);
    // Touches are passed on, so that a list around the card can still scroll when a drag starts on
    // it.
    setSwallowTouches(false);
    setScale9Enabled(true);
    loadTextures("res/white.png", "res/lightgreen.png", "");
    setContentSize({width, height});
    setTag(lesson.lesson_id);

    // Below the texts, so that the flash tints the card without hiding them.
    overlay_->setScale9Enabled(true);
    overlay_->setAnchorPoint({0, 0});
    overlay_->setPosition(0, 0);
    overlay_->setContentSize({width, height});
    // Invisible until touch() shows it.
    overlay_->setOpacity(0);
    addChild(overlay_);

    title_->setAnchorPoint({0, 1});
    if (subtitle.empty()) {
        // A single line is centred on the card.
        title_->setAnchorPoint({0, 0.5f});
        // Whole-number division: a height of 191 gives 95.
        title_->setPosition(kTextX, static_cast<float>(cardHeight_ / 2));
    } else {
        title_->setPosition(kTextX, height - kTextMargin);
    }
    addChild(title_);
    subtitle_->setAnchorPoint({0, 0});
    subtitle_->setPosition(kTextX, kTextMargin);
    addChild(subtitle_);

    for (const float y : {height - kSeparatorHeight, 0.0f}) {
        auto line = engine::LayerColor::create(engine::Color4B(kSeparatorColor, 255), width,
                                               kSeparatorHeight);
        line->setPosition(0, y);
        addChild(line);
    }

    arrow_->setPosition(width - kArrowRightMargin, height / 2);
    arrow_->setScale(scaledpi);
    addChild(arrow_, 1);

    // A locked card gets grey texts and the lock in place of the arrow, at the arrow's position
    // and scale. It stays touchable, so whoever handles its touches decides what a locked lesson
    // does.
    if (!available_) {
        title_->setTextColor(engine::Color4B(kLockedColor, 255));
        subtitle_->setTextColor(engine::Color4B(kLockedColor, 255));
        setPicture(*arrow_, "lockedlesson.png");
    }
    // At most the course's current lesson gets a circle, and not once it is finished. If the
    // circle cannot be made, the whole card fails.
    if (available_ && !finished_ && isPlainLesson(lesson) &&
        LessonHelper::getCurrentLessonID(courseKey_) == lesson.lesson_id) {
        return addProgressCircle();
    }
    return true;
}

bool ZintraLesson::addProgressCircle() {
    auto circle = CircleProgress::create();
    if (!circle) {
        return false;
    }
    const float height = static_cast<float>(cardHeight_);
    // A card 200 high gets a circle 84 across.
    const float side = kCircleShare * height;
    circle->setName("progress");
    circle->setContentSize({side, side});
    circle->setAnchorPoint({0.5f, 0.5f});
    circle->setPosition(getContentSize().width * getScaleX() * kCircleX, height / 2);
    circle->ringColor = kRingColor;
    circle->labelColor = engine::Color3B::black();
    circle->labelFontName = kFont;
    // With a scaledpi of 1 this is 28.8, cut to 28.
    circle->labelFontSize = static_cast<int>(40 * 0.9f * 0.8f * ScreenConfig::getScaledpi());
    circle->setPercent(
        static_cast<float>(LessonHelper::getProgressLessonID(courseKey_, lesson_.lesson_id)));
    addChild(circle, 1);
    return true;
}

// Call it once for a card: it adds new children and does not remove those of an earlier call.
void ZintraLesson::setNmbr(int number) {
    ENGINE_ASSERT_MAIN_THREAD();
    number_ = number;
    const float scaledpi = ScreenConfig::getScaledpi();
    const float middle = static_cast<float>(cardHeight_) / 2;
    const bool talk = lesson_.is_talk;
    // A lesson marked blocked shows grey, unless it is finished (lessons with a teacher stay
    // grey then too).
    const bool active = available_ && (!lesson_.is_blocked || (finished_ && !talk));
    // An unavailable lesson is grey whatever its other marks. An available, blocked and finished
    // one is blue if it is an ordinary lesson, but grey if it is with a teacher.
    const char* badge = talk
                            ? (active ? "teacher_lesson_active.png" : "teacher_lesson_unactive.png")
                            : (active ? "bueOval.png" : "greyOval.png");
    badge_ = engine::Sprite::create(badge);
    if (!badge_) {
        return;
    }
    badge_->setName("badge");
    badge_->setPosition(kBadgeX, middle);
    badge_->setScale(scaledpi * kBadgeScale);
    addChild(badge_, 1);
    // A lesson with a teacher has neither number nor stars, just its badge.
    if (talk) {
        return;
    }

    auto label = engine::Label::createWithSystemFont(std::to_string(number), kFont,
                                                     ScreenConfig::isTablet() ? 40 : 50);
    if (!label) {
        return;
    }
    label->setName("number");
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(kBadgeX, middle + kNumberRaise);
    // One level above the badge, which would otherwise compete with the number for the same place.
    addChild(label, 2);

    if (!finished_ || !available_) {
        return;
    }
    const int stars = LessonHelper::getStarsForRank(LessonHelper::getShownRank(lesson_));
    const float width = ScreenConfig::getScreenSize().width;
    // Gold stars come first: with 2 earned, the row is gold, gold, grey. Each place depends on `k`
    // alone, so a star that cannot be made leaves a gap and the others do not shift.
    for (int k = 0; k < kStarCount; ++k) {
        auto star = engine::Sprite::create(k < stars ? "starGold.png" : "starGrey.png");
        if (!star) {
            continue;
        }
        star->setName(k < stars ? "starGold" : "starGrey");
        star->setPosition(width - kStarsRightMargin + kStarSpacing * static_cast<float>(k), middle);
        star->setScale(scaledpi);
        addChild(star, 1);
    }
}

void ZintraLesson::setExam() {
    // Changes the normal background alone; the pressed picture set in initUI stays.
    loadTextureNormal("res/grey.png");
}

void ZintraLesson::touch() {
    // A fade still running from an earlier touch would go on lowering the opacity, so it is
    // stopped first and each touch starts a full flash.
    overlay_->stopAllActions();
    overlay_->setOpacity(255);
    overlay_->runAction(engine::FadeOut::create(kFlashSeconds));
}
