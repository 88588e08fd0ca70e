/*
 * Fills a lesson popup with downloaded lesson details, stacked from the bottom edge upwards.
 * initLessonContent keeps the id and calls startDownload, whose reply leads to showLessonContent
 * or showDisconnect; both clear the shared `content` layout, refill it, set its size and then run
 * the content animation. The retry of the disconnect block goes back to startDownload. In
 * showLessonContent a running y passes from item to item and ends as the height of the panel, so
 * what comes first in the code stands lowest. touchBackEvent records the chosen lesson and opens
 * the lesson video scene.
 */
#include "catalogue/InfoView.h"

#include <cmath>
#include <string>

#include "api/ApiManager.h"
#include "api/ZintraStringUtils.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/MainThread.h"
#include "engine/render/DrawNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"
#include "lesson/LessonWordPopup.h"
#include "progress/LessonHelper.h"
#include "ui/NodeUtils.h"
#include "ui/ZintraButton.h"
#include "ui/ZintraLabel.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

const char* const kFont = "SegoeUI";
constexpr engine::Color3B kGreyText{100, 100, 100};
constexpr engine::Color3B kRuleColor{231, 124, 11};
constexpr engine::Color3B kRetryColor{5, 170, 239};

constexpr float kFirstItemY = 180;
constexpr float kButtonStep = 210;
constexpr float kButtonMargin = 200;
constexpr float kMessageWrapMargin = 100;
constexpr float kMessageStep = 210;
constexpr float kDurationShift = 30;
constexpr float kDurationStep = 100;
constexpr float kPhotoRaise = 150;
constexpr float kPhotoSide = 200;
constexpr float kTeacherStep = 300;
constexpr float kWordsTitleGap = 15;
constexpr float kWordsStep = 30;
constexpr float kTextMargin = 240;
constexpr float kDescriptionStep = 50;
constexpr float kRuleHalfWidth = 200;
constexpr float kRuleStep = 50;
constexpr float kTitleWrapMargin = 100;
constexpr float kTitleStep = 40;
constexpr float kBadgeScale = 1.5f;
constexpr float kNumberRaise = 3;
constexpr float kUnderlineHeight = 4;
// The no-network block keeps one height however often the learner retries.
constexpr float kDisconnectHeight = 0.8f * 1000;

// Can return null, which the callers check. The middle anchor suits texts placed by their centre;
// those stacked by their height switch to a bottom anchor afterwards.
engine::RefPtr<engine::Label> createText(const std::string& text, const char* font, float size,
                                         const engine::Color3B& color, float wrap = 0) {
    auto label = engine::Label::createWithSystemFont(text, font, size, {wrap, 0},
                                                     engine::TextHAlignment::CENTER);
    if (label) {
        label->setTextColor(engine::Color4B(color, 255));
        label->setAnchorPoint({0.5f, 0.5f});
    }
    return label;
}

}  // namespace

engine::RefPtr<InfoView> InfoView::create() {
    engine::RefPtr<InfoView> popup = engine::adoptRef(new InfoView());
    return popup->init() ? popup : nullptr;
}

// Only the background is animated here. The content has no final height until a reply has been
// shown, so its animation is started there.
void InfoView::initUI() {
    ZintraBasePopup::initUI();
    runBackAnimation();
}

void InfoView::initLessonContent(int lessonId) {
    lessonId_ = lessonId;
    startDownload();
}

void InfoView::startDownload() {
    ENGINE_ASSERT_MAIN_THREAD();
    showLoader();
    // A popup closed before the reply only lives on until then; it shows nothing more.
    engine::RefPtr<InfoView> self(this);
    ApiManager::getInstance()->requestLesson(
        std::to_string(lessonId_),
        [self] {
            // The loader is removed even when the popup is closing; only the drawing is skipped
            // then.
            self->removeLoader();
            if (!self->isClosing()) {
                self->showLessonContent();
            }
        },
        [self] {
            self->removeLoader();
            if (!self->isClosing()) {
                self->showDisconnect();
            }
        });
}

void InfoView::showLessonContent() {
    ENGINE_ASSERT_MAIN_THREAD();
    const Lesson lesson = ApiManager::getInstance()->getLessonInfo(lessonId_);
    // The request succeeded but there is no record for this id, so the learner gets the same
    // block, with its retry, as after a failed request.
    if (lesson.id == -1) {
        showDisconnect();
        return;
    }
    // After a retry the disconnect block is still in here.
    content->removeAllChildren();
    lessonNumber_ = lesson.num;
    // Phones with an aspect ratio of at most 1 get smaller type: the body is based on 41 instead
    // of 47, which at a scaled dpi of 1 gives 36.9 instead of 42.3. The difference is kept in a
    // member because createWordsPanel needs the same body size, so it must be set before that
    // call.
    fontDelta_ = ScreenConfig::getScreenAspectRatio() <= 1 && !ScreenConfig::isTablet() ? -6 : 0;
    const float scaledpi = ScreenConfig::getScaledpi();
    const float bodySize = (47 + fontDelta_) * scaledpi * 0.9f;
    const float titleSize = (65 + fontDelta_) * scaledpi * 0.9f;
    const float width = content->getContentSize().width;
    const float centre = width / 2;

    const std::string course = LessonHelper::getCurrentCourseKEY();
    const int theme = LessonHelper::getCurrentCategoryN(course);
    // An administrator gets the buttons for any lesson, even one that is unpublished or not yet
    // reached; everyone else needs the lesson to be both available and published.
    const bool open =
        (LessonHelper::isAvailableLessonID(course, theme, lessonId_) && lesson.published != 0) ||
        ApiManager::getInstance()->userInfo.is_admin;
    const bool testLike = lesson.isTest || lesson.isExam;
    float y = kFirstItemY;

    if (open) {
        const bool finished = LessonHelper::isFinishedLessonID(course, lessonId_);
        std::string mainCaption;
        if (testLike) {
            mainCaption = finished ? "Повторить экзамен" : "Начать экзамен";
        } else if (finished) {
            mainCaption = "Повторить урок";
        } else {
            mainCaption = LessonHelper::getKnowledgeIndex(course, lessonId_) >= 1
                              ? "Продолжить урок"
                              : "Начать урок";
        }
        // Takes y by reference and moves it up after each button. An ordinary lesson gets the test
        // button at 180 and the main one above it at 390, leaving y at 600; an exam has only the
        // main button, leaving y at 390. A button that cannot be made takes no room.
        auto addButton = [&](const std::string& caption, int tag) {
            auto button = ZintraButton::create(caption);
            if (!button) {
                return;
            }
            button->setTag(tag);
            button->setContentSize({width - kButtonMargin, button->getContentSize().height});
            button->setPosition(centre, y);
            button->addTouchEventListener(
                [this](engine::Ref* sender, TouchEventType type) { touchBackEvent(sender, type); });
            content->addChild(button);
            y += kButtonStep;
        };
        if (!testLike) {
            addButton(finished ? "Пересдать тест" : "Сдать тест досрочно", kTestButtonTag);
        }
        addButton(mainCaption, kMainButtonTag);
    } else {
        // An unpublished lesson is reported as such even when the previous one is unfinished too,
        // since finishing that would not open it.
        const char* message = lesson.published == 0
                                  ? "Урок будет доступен позже"
                                  : "Будет доступен после прохождения предыдущего";
        if (auto label =
                createText(message, kFont, bodySize, kGreyText, width - kMessageWrapMargin)) {
            label->setName("message");
            label->setPosition(centre, y);
            content->addChild(label);
        }
        y += kMessageStep;
    }

    // Started minutes count in full: 61 gives 2 and 120 gives 2 as well. Dividing by 60.0 keeps
    // the fraction that ceil has to round up.
    const int minutes = static_cast<int>(std::ceil(lesson.duration / 60.0));
    const std::string duration =
        std::to_string(minutes) +
        ZintraStringUtils::getStringForPlural(minutes, {" минута", " минуты", " минут"});
    if (auto label = createText(duration, kFont, bodySize, kGreyText)) {
        label->setName("duration");
        label->setPosition(centre + kDurationShift, y);
        content->addChild(label);
        if (auto timer = engine::Sprite::create("timer.png")) {
            // Icon and text are centred as a pair. For a text 200 wide, the text runs from centre
            // - 70 to centre + 130 and the middle of the icon lies at centre - 130.
            timer->setPosition(centre - label->getContentSize().width / 2 - kDurationShift, y);
            content->addChild(timer);
        }
    }
    y += kDurationStep;

    if (!lesson.teacher.empty()) {
        if (auto label = createText("Учитель " + lesson.teacher, kFont, bodySize, kGreyText)) {
            label->setName("teacher");
            label->setPosition(centre, y);
            content->addChild(label);
        }
        if (!lesson.teacher_img.empty()) {
            // The photo is 200 high and centred 150 above the name, so it covers y + 50 to y +
            // 250, within the step of 300 that follows.
            addTeacherPhoto(lesson.teacher_img, {centre, y + kPhotoRaise});
        }
    }
    // Added with or without a teacher, so the space stays reserved when there is none.
    y += kTeacherStep;

    if (!lesson.words.empty()) {
        // The panel goes in before its heading because the stack grows upwards: the heading has to
        // end up above the words.
        auto panel = createWordsPanel(lesson);
        panel->setAnchorPoint({0.5f, 0});
        panel->setPosition(centre, y);
        content->addChild(panel);
        y += panel->getContentSize().height + kWordsTitleGap;
        if (auto label = createText("Словарь урока", kFont, bodySize, engine::Color3B::black())) {
            label->setAnchorPoint({0.5f, 0});
            label->setPosition(centre, y);
            content->addChild(label);
            y += label->getContentSize().height;
        }
        y += kWordsStep;
    }

    auto description = ZintraLabel::create();
    description->setName("description");
    description->settextfont(lesson.description, static_cast<int>(bodySize));
    description->setContentSize({width - kTextMargin, 0});
    // Runs once the text and the width are set and before the height is read below; the height
    // passed in is only 0.
    description->formatText();
    description->setAnchorPoint({0.5f, 0});
    description->setPosition(centre, y);
    content->addChild(description);
    y += description->getContentSize().height + kDescriptionStep;

    auto rule = engine::LayerColor::create(engine::Color4B(kRuleColor, 255), 2 * kRuleHalfWidth, 2);
    rule->setPosition(centre - kRuleHalfWidth, y);
    content->addChild(rule);
    y += kRuleStep;

    const std::string title = testLike ? lesson.name_ru : "Урок «" + lesson.name_ru + "»";
    if (auto label = createText(title, kFont, titleSize, engine::Color3B::black(),
                                width - kTitleWrapMargin)) {
        label->setName("title");
        label->setAnchorPoint({0.5f, 0});
        label->setPosition(centre, y);
        content->addChild(label);
        y += label->getContentSize().height + kTitleStep;
    }

    // The badge stands on the panel's top edge, clear of the title.
    if (auto badge = engine::Sprite::create("bueOval.png")) {
        badge->setName("badge");
        badge->setScale(kBadgeScale * scaledpi);
        // The bounding box includes the scale, which the content size does not. Raising y by half
        // of it puts the lower edge of the badge where the title block ended. With a badge 120
        // high and y = 1000, its centre and the panel's top come to 1060, and the upper half
        // sticks out above the panel.
        y += badge->getBoundingBox().size.height / 2;
        badge->setPosition(centre, y);
        content->addChild(badge);
        if (auto number =
                createText(std::to_string(lesson.num), kFont, 40, engine::Color3B::white())) {
            number->setName("number");
            number->setPosition(centre, y + kNumberRaise);
            content->addChild(number);
        }
    }
    content->setContentSize({width, y});
    runContentAnimation();
}

void InfoView::addTeacherPhoto(const std::string& url, const engine::Vec2& centre) {
    auto photo =
        NodeUtils::getSpriteFromURL(url, {kPhotoSide, kPhotoSide}, nullptr, {0.5f, 0.5f}, nullptr);
    if (!photo) {
        return;
    }
    photo->setName("teacher_photo");
    photo->setAnchorPoint({0.5f, 0.5f});
    photo->setPosition(centre);
    content->addChild(photo);
    if (auto mask = engine::Sprite::create("res/avatar_mask.png")) {
        // Fits the mask to the photo's height: a picture 400 high is scaled by 0.5. It is added
        // after the photo so that it is drawn over it.
        mask->setScale(kPhotoSide / mask->getContentSize().height);
        mask->setPosition(centre);
        content->addChild(mask);
    }
}

// Sets the words out as buttons in wrapped lines. The panel's height is known only after the last
// line, so the buttons are first placed at negative y below a top of 0 and then all raised by the
// height. Three words of 200 × 50 in a width of 500 make two lines: height 100, with the tops at
// 100, 100 and 50.
engine::RefPtr<engine::Layout> InfoView::createWordsPanel(const Lesson& lesson) {
    const float scaledpi = ScreenConfig::getScaledpi();
    const float bodySize = (47 + fontDelta_) * scaledpi * 0.9f;
    const float width = content->getContentSize().width - kTextMargin;
    auto panel = engine::Layout::create();
    panel->setName("words");
    std::vector<engine::RefPtr<engine::Button>> buttons;
    float x = 0;
    float lineTop = 0;  // below the panel's top, growing downwards until the end
    float lineHeight = 0;
    for (size_t i = 0; i < lesson.words.size(); ++i) {
        const LessonWord& word = lesson.words[i];
        auto button = engine::Button::create();
        button->setTitleFontName(kFont);
        button->setTitleFontSize(bodySize);
        button->setTitleColor(engine::Color3B::black());
        button->setTitleText(word.word_en);
        // Measured before the comma is appended, so that the underline covers the word alone.
        const float wordWidth = button->getTitleLabel()->getContentSize().width;
        if (i + 1 < lesson.words.size()) {
            button->setTitleText(word.word_en + ", ");
        }
        // Measured again with the comma and space, so that the next word starts after them.
        const engine::Size size = button->getTitleLabel()->getContentSize();
        button->setContentSize(size);
        button->getTitleLabel()->setPosition(size.width / 2, size.height / 2);
        auto underline =
            engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), wordWidth, kUnderlineHeight);
        underline->setPosition(0, size.height * 0.12f);
        button->addChild(underline);
        button->setName(word.word_en);
        // The word and the lesson id are copied into the listener, because the lesson record is a
        // local of showLessonContent and is gone by the time of a touch.
        button->addTouchEventListener(
            [lessonId = lesson.id, word](engine::Ref*, TouchEventType type) {
                if (type != TouchEventType::ENDED) {
                    return;
                }
                if (auto popup = LessonWordPopup::create()) {
                    popup->showWord(lessonId, word);
                    SceneManager::showPopup(popup);
                }
            });
        button->setAnchorPoint({0, 1});
        // The check for x > 0 keeps a word wider than the panel on the line it starts, instead of
        // leaving an empty line above it.
        if (x > 0 && x + size.width > width) {
            x = 0;
            lineTop += lineHeight;
        }
        lineHeight = size.height;
        button->setPosition(x, -lineTop);
        x += size.width;
        panel->addChild(button);
        buttons.push_back(button);
    }
    const float height = lineTop + lineHeight;
    panel->setContentSize({width, height});
    for (const auto& button : buttons) {
        button->setPositionY(button->getPositionY() + height);
    }
    return panel;
}

void InfoView::showDisconnect() {
    ENGINE_ASSERT_MAIN_THREAD();
    content->removeAllChildren();
    const engine::Size size(content->getContentSize().width, kDisconnectHeight);
    content->setContentSize(size);
    // The popup owns the block and the block owns this callback, so a strong pointer would keep
    // the popup alive for good.
    engine::WeakPtr<InfoView> weak(this);
    auto block = NodeUtils::createDisconnectLayout(
        size,
        [weak] {
            if (auto self = weak.lock()) {
                self->startDownload();
            }
        },
        true, engine::Color3B::black(), kGreyText, kRetryColor);
    if (block) {
        block->setName("disconnect");
        block->setAnchorPoint({0, 0});
        block->setPosition(0, 0);
        content->addChild(block);
    }
    runContentAnimation();
}

void InfoView::touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType type) {
    if (type != TouchEventType::ENDED) {
        return;
    }
    auto* node = dynamic_cast<engine::Node*>(sender);
    // Only the two buttons tagged in showLessonContent may start a lesson; any other sender is
    // ignored.
    if (node == nullptr || (node->getTag() != kMainButtonTag && node->getTag() != kTestButtonTag)) {
        return;
    }
    const std::string course = LessonHelper::getCurrentCourseKEY();
    // The lesson and the test flag are stored before the scene is replaced, so that they are
    // already in place when the new scene is built.
    LessonHelper::setCurrentLessonID(course, lessonId_);
    // Set for the test button only, so that a flag left from an earlier visit never sends the
    // main button to the test.
    LessonHelper::_test_flag = node->getTag() == kTestButtonTag;
    SceneManager::replaceScene(SceneType::LessonVideoScene);
    close();
}
