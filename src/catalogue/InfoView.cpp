/*
 * Fills a popup with one lesson's details and opens the lesson or its test. `initLessonContent`
 * stores the id, `startDownload` requests the lesson under the loader, and the reply leads to
 * `showLessonContent` or to `showDisconnect`, whose retry runs the download again. The lesson
 * panel is stacked from its bottom upwards: buttons or a message, then the details, then the
 * badge. The details are collected in `Details` first, because their total height decides whether
 * they go straight into the panel or into a scroll area. Both lesson buttons end in
 * `touchBackEvent`, which saves the choice before it changes the scene.
 */
#include "catalogue/InfoView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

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
#include "ui/ScrollViewWithBar.h"
#include "ui/ZintraButton.h"
#include "ui/ZintraLabel.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

const char* const kFont = "SegoeUI";
constexpr engine::Color3B kGreyText{100, 100, 100};
constexpr engine::Color3B kRuleColor{231, 124, 11};
constexpr engine::Color3B kRetryColor{5, 170, 239};

// The middle of the lowest button or message, measured up from the panel's bottom.
constexpr float kFirstItemY = 180;
constexpr float kButtonStep = 210;
// Taken off the panel's width as a whole, which leaves 100 free on each side of a centred button.
constexpr float kButtonMargin = 200;
constexpr float kMessageWrapMargin = 100;
constexpr float kMessageStep = 210;
constexpr float kDurationShift = 30;
constexpr float kDurationStep = 100;
// From the middle of the teacher's name to the middle of the photo. With a photo side of 200 the
// photo starts 50 above that middle and ends 250 above it, inside the step of 300.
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
// Between the popup's badge and the screen's edges.
constexpr float kScreenMargin = 50;
// The no-network block keeps one height however often the learner retries.
constexpr float kDisconnectHeight = 0.8f * 1000;

// A `wrap` of 0 sets no width limit. The result can be null, so callers check it before they place
// it or advance by its height.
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

// The nodes of the lesson's details with their places, kept until their parent is known:
// the panel itself, or a scroll area in it when they are taller than the room.
class Details {
public:
    // Positions are relative to the bottom of the details, not to the panel.
    void add(const engine::RefPtr<engine::Node>& node, const engine::Vec2& position) {
        nodes_.emplace_back(node, position);
    }
    // Adds every node to `parent` in the order given, raised by `bottom`.
    void placeIn(engine::Node& parent, float bottom) const {
        // `bottom` lifts the nodes over the buttons when the parent is the panel; inside a scroll
        // area it is 0.
        for (const auto& [node, position] : nodes_) {
            node->setPosition(position.x, position.y + bottom);
            parent.addChild(node);
        }
    }

private:
    // Holds counted references, because the nodes have no parent to keep them alive until
    // `placeIn` runs.
    std::vector<std::pair<engine::RefPtr<engine::Node>, engine::Vec2>> nodes_;
};

// The photo from `url` in a 200 × 200 box under the round mask, centred at `centre`.
void addTeacherPhoto(Details& details, const std::string& url, const engine::Vec2& centre) {
    auto photo =
        NodeUtils::getSpriteFromURL(url, {kPhotoSide, kPhotoSide}, nullptr, {0.5f, 0.5f}, nullptr);
    if (!photo) {
        return;
    }
    photo->setName("teacher_photo");
    photo->setAnchorPoint({0.5f, 0.5f});
    details.add(photo, centre);
    if (auto mask = engine::Sprite::create("res/avatar_mask.png")) {
        mask->setScale(kPhotoSide / mask->getContentSize().height);
        // Added after the photo so that it covers it; without a photo there is no mask either.
        details.add(mask, centre);
    }
}

// Lowers the title's font size until the title is at most `width` wide.
void shrinkTitleToWidth(engine::Button& button, float width) {
    // The width is measured again after every change, since text does not shrink exactly in
    // proportion to its font size.
    float size = button.getTitleFontSize();
    for (float wide = button.getTitleLabel()->getContentSize().width; wide > width && size > 1;
         wide = button.getTitleLabel()->getContentSize().width) {
        // Jumps near the fitting size at once: 40 points at 800 wide for a limit of 600 gives 30.
        // Taking at least one point off each round makes the loop end, and size 1 is the floor
        // even if the title is still too wide.
        size = std::max(1.0f, std::min(size - 1, std::floor(size * width / wide)));
        button.setTitleFontSize(size);
    }
}

}  // namespace

engine::RefPtr<InfoView> InfoView::create() {
    engine::RefPtr<InfoView> popup = engine::adoptRef(new InfoView());
    return popup->init() ? popup : nullptr;
}

void InfoView::initUI() {
    ZintraBasePopup::initUI();
    // Only the dimming starts here; the panel slides in once its content, and with it its height,
    // is known.
    runBackAnimation();
}

void InfoView::initLessonContent(int lessonId) {
    // Kept in a field because a retry requests the same lesson again.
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
            // The loader goes whatever the state, but content is built only when the popup is not
            // already closing.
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
    // A request can succeed and still leave no such lesson at hand; an id of -1 marks that, and it
    // is treated as a failed download.
    if (lesson.id == -1) {
        showDisconnect();
        return;
    }
    // Clears what an earlier attempt left, such as the no-network block.
    content->removeAllChildren();
    lessonNumber_ = lesson.num;
    // Six points smaller on screens that are not taller than this ratio allows, tablets excepted:
    // body text goes from 47 to 41 before scaling. Set before `createWordsPanel`, which reads it.
    fontDelta_ = ScreenConfig::getScreenAspectRatio() <= 1 && !ScreenConfig::isTablet() ? -6 : 0;
    const float scaledpi = ScreenConfig::getScaledpi();
    const float bodySize = (47 + fontDelta_) * scaledpi * 0.9f;
    const float titleSize = (65 + fontDelta_) * scaledpi * 0.9f;
    const float width = content->getContentSize().width;
    const float centre = width / 2;

    const std::string course = LessonHelper::getCurrentCourseKEY();
    const int theme = LessonHelper::getCurrentCategoryN(course);
    // A learner needs the lesson both unlocked and published; an administrator needs neither.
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
            // An unfinished lesson counts as begun from a knowledge index of 1.
            mainCaption = LessonHelper::getKnowledgeIndex(course, lessonId_) >= 1
                              ? "Продолжить урок"
                              : "Начать урок";
        }
        // Takes `y` by reference, so each button moves the next item up by one step. A button that
        // cannot be made leaves no gap.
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
        // Added first, so the test button sits under the main one: their middles are at 180 and
        // 390, and `y` ends at 600. Exams have the main button alone.
        if (!testLike) {
            addButton(finished ? "Пересдать тест" : "Сдать тест досрочно", kTestButtonTag);
        }
        addButton(mainCaption, kMainButtonTag);
    } else {
        // An unpublished lesson gets its own message even when it is also locked.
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

    // The details, from the duration up to the title, are laid out from their own bottom,
    // half a duration step under the duration's middle; they scroll when the popup would
    // otherwise grow past the screen.
    const float detailsBottom = y - kDurationStep / 2;
    Details details;
    // With `y` at 600 the details begin at 550, and this offset of 50 puts the middle of the
    // duration back on 600.
    float dy = kDurationStep / 2;

    // Rounds a started minute up, so 61 seconds show as 2 minutes; dividing by 60.0 keeps the
    // fraction that `ceil` needs.
    const int minutes = static_cast<int>(std::ceil(lesson.duration / 60.0));
    const std::string duration =
        std::to_string(minutes) +
        ZintraStringUtils::getStringForPlural(minutes, {" минута", " минуты", " минут"});
    if (auto label = createText(duration, kFont, bodySize, kGreyText)) {
        label->setName("duration");
        details.add(label, {centre + kDurationShift, dy});
        if (auto timer = engine::Sprite::create("timer.png")) {
            // The label is shifted 30 to the right, and the icon's middle lies 60 left of the
            // label's left edge, so the pair looks centred.
            details.add(timer, {centre - label->getContentSize().width / 2 - kDurationShift, dy});
        }
    }
    dy += kDurationStep;

    if (!lesson.teacher.empty()) {
        if (auto label = createText("Учитель " + lesson.teacher, kFont, bodySize, kGreyText)) {
            label->setName("teacher");
            details.add(label, {centre, dy});
        }
        if (!lesson.teacher_img.empty()) {
            addTeacherPhoto(details, lesson.teacher_img, {centre, dy + kPhotoRaise});
        }
    }
    // Added without a teacher as well, so the items above keep their distance from the duration.
    dy += kTeacherStep;

    if (!lesson.words.empty()) {
        // The layout grows upwards, so the words are placed before the heading that stands over
        // them.
        auto panel = createWordsPanel(lesson);
        panel->setAnchorPoint({0.5f, 0});
        details.add(panel, {centre, dy});
        dy += panel->getContentSize().height + kWordsTitleGap;
        if (auto label = createText("Словарь урока", kFont, bodySize, engine::Color3B::black())) {
            label->setAnchorPoint({0.5f, 0});
            details.add(label, {centre, dy});
            dy += label->getContentSize().height;
        }
        dy += kWordsStep;
    }

    auto description = ZintraLabel::create();
    description->setName("description");
    description->settextfont(lesson.description, static_cast<int>(bodySize));
    // The width must be set before `formatText` lays the text out; the height starts at 0 and is
    // read only afterwards.
    description->setContentSize({width - kTextMargin, 0});
    description->formatText();
    description->setAnchorPoint({0.5f, 0});
    details.add(description, {centre, dy});
    dy += description->getContentSize().height + kDescriptionStep;

    auto rule = engine::LayerColor::create(engine::Color4B(kRuleColor, 255), 2 * kRuleHalfWidth, 2);
    // The rule is placed by its left end, hence half its length left of the centre.
    details.add(rule, {centre - kRuleHalfWidth, dy});
    dy += kRuleStep;

    const std::string title = testLike ? lesson.name_ru : "Урок «" + lesson.name_ru + "»";
    if (auto label = createText(title, kFont, titleSize, engine::Color3B::black(),
                                width - kTitleWrapMargin)) {
        label->setName("title");
        label->setAnchorPoint({0.5f, 0});
        details.add(label, {centre, dy});
        dy += label->getContentSize().height + kTitleStep;
    }

    // The badge stands on the panel's top edge, clear of the title; half of it sticks out.
    auto badge = engine::Sprite::create("bueOval.png");
    if (badge) {
        badge->setName("badge");
        badge->setScale(kBadgeScale * scaledpi);
    }
    // Measured before the fit test because the panel's height includes the lower half of the
    // badge.
    const float badgeHalf = badge ? badge->getBoundingBox().size.height / 2 : 0;
    // The tallest panel whose badge stays on the screen.
    const float room = getContentSize().height - 2 * (kScreenMargin + badgeHalf);
    // On a screen 1920 high with a half badge of 60, the room is 1700. Centred, that leaves 110
    // above the panel: 60 for the badge's upper half and 50 of margin.
    if (detailsBottom + dy + badgeHalf <= room) {
        details.placeIn(*content, detailsBottom);
        y = detailsBottom + dy;
    } else {
        auto scroll = ScrollViewWithBar::create();
        scroll->setName("details");
        scroll->setDirection(engine::ScrollView::Direction::VERTICAL);
        scroll->setBounceEnabled(false);
        scroll->setAnchorPoint({0, 0});
        scroll->setPosition(0, detailsBottom);
        // Takes what the buttons and the badge leave: 1700 - 60 - 550 = 1090. The lower bound of 0
        // keeps the height from turning negative on a very low screen.
        scroll->setContentSize({width, std::max(0.0f, room - badgeHalf - detailsBottom)});
        scroll->setInnerContainerSize({width, dy});
        details.placeIn(*scroll->getInnerContainer(), 0);
        // The title is the topmost detail, so the area opens at its upper end.
        scroll->jumpToTop();
        content->addChild(scroll);
        y = detailsBottom + scroll->getContentSize().height;
    }

    if (badge) {
        // Puts the badge's lower edge on top of the details and its middle on the panel's top
        // edge, since this `y` becomes the panel's height.
        y += badgeHalf;
        badge->setPosition(centre, y);
        content->addChild(badge);
        if (auto number =
                createText(std::to_string(lesson.num), kFont, 40, engine::Color3B::white())) {
            number->setName("number");
            number->setPosition(centre, y + kNumberRaise);
            content->addChild(number);
        }
    }
    // The height is final only here. Children are placed from the bottom, so setting it last does
    // not disturb them, and the slide must start from the finished size.
    content->setContentSize({width, y});
    runContentAnimation();
}

// Lays the words out like running text, left to right with line breaks, each as its own button.
// Uses `fontDelta_`, so `showLessonContent` must have set it first.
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
        const std::string caption =
            i + 1 < lesson.words.size() ? word.word_en + ", " : word.word_en;
        button->setTitleText(caption);
        // Fitted with the comma included, because that is the text finally shown.
        shrinkTitleToWidth(*button, width);
        // The comma is dropped for a moment to measure the bare word, so that the underline does
        // not run under it.
        button->setTitleText(word.word_en);
        const float wordWidth = button->getTitleLabel()->getContentSize().width;
        button->setTitleText(caption);
        const engine::Size size = button->getTitleLabel()->getContentSize();
        button->setContentSize(size);
        button->getTitleLabel()->setPosition(size.width / 2, size.height / 2);
        auto underline =
            engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), wordWidth, kUnderlineHeight);
        underline->setPosition(0, size.height * 0.12f);
        button->addChild(underline);
        button->setName(word.word_en);
        // The listener copies the id and the word, since `lesson` belongs to the caller and is
        // gone by the time of a tap.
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
        // With 600 of 800 used, a word 250 wide starts a new line. The test for `x` > 0 keeps a
        // word that opens a line from leaving an empty one before it.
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
    // `lineTop` counts finished lines only, so the last line's height is added.
    const float height = lineTop + lineHeight;
    panel->setContentSize({width, height});
    for (const auto& button : buttons) {
        // Turns offsets below the top into positions above the bottom: two lines of 60 move from 0
        // and -60 to 120 and 60.
        button->setPositionY(button->getPositionY() + height);
    }
    return panel;
}

void InfoView::showDisconnect() {
    ENGINE_ASSERT_MAIN_THREAD();
    content->removeAllChildren();
    const engine::Size size(content->getContentSize().width, kDisconnectHeight);
    content->setContentSize(size);
    // Weak, because the block belongs to the popup's own content and a counted reference in its
    // callback would form a cycle.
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
    // Anything but the two lesson buttons is ignored, including a sender that is not a node.
    if (node == nullptr || (node->getTag() != kMainButtonTag && node->getTag() != kTestButtonTag)) {
        return;
    }
    const std::string course = LessonHelper::getCurrentCourseKEY();
    // The lesson and the test flag are stored before the scene is replaced, so the new scene can
    // read them as it is built.
    LessonHelper::setCurrentLessonID(course, lessonId_);
    // Set for the test button only, so that a flag left from an earlier visit never sends the
    // main button to the test.
    LessonHelper::_test_flag = node->getTag() == kTestButtonTag;
    SceneManager::replaceScene(SceneType::LessonVideoScene);
    close();
}
