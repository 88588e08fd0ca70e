/*
 * Builds a popup panel as a stack that grows upwards: a shared cursor marks where the next item's
 * bottom centre goes, and adding a button, a label or the stars lifts it past that item. Each
 * ready-made variant therefore adds its two buttons first and its texts above them. The closing
 * step puts the head at the cursor and makes the panel as high as the cursor has come, so items
 * added after it would not be counted. Button taps run the caller's action and then close the
 * popup.
 */
#include "mascot/PopUpWindowKovo.h"

#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/render/Sprite.h"
#include "mascot/RateUsRequest.h"

namespace {

constexpr const char* kFont = "SegoeUI";
constexpr const char* kBoldFont = "SegoeUI-Bold";
const engine::Color4B kTextColour{50, 50, 50, 255};
const engine::Color4B kBulletColour{22, 176, 240, 255};  // #16B0F0
constexpr float kCursorStartY = 100;
constexpr float kLabelMargin = 200;

// The rating request.
constexpr float kWideButtonMargin = 200;
constexpr float kStarScale = 1.5f;
constexpr float kStarSpacing = 200;
constexpr float kStarsHeight = 200;
constexpr float kCloseBoxSide = 200;
constexpr float kCloseBoxLift = 300;
constexpr float kCloseMarkShare = 0.8f;

// The teacher offer and the continue question.
constexpr float kNarrowButtonShare = 0.6f;
constexpr float kLineSpacing = 10;

float fontSize() {
    return 50 * ScreenConfig::getScaledpi() * 0.85f;
}

void setWidth(engine::Node& node, float width) {
    node.setContentSize({width, node.getContentSize().height});
}

}  // namespace

engine::RefPtr<PopUpWindowKovo> PopUpWindowKovo::create() {
    auto popup = engine::adoptRef(new PopUpWindowKovo());
    return popup->init() ? popup : nullptr;
}

void PopUpWindowKovo::initUI() {
    ZintraBasePopup::initUI();
    // `content` must have its final width here: the cursor's x is taken from it once and then
    // centres the buttons, the labels, the stars and the head.
    cursor = {contentWidth() / 2, kCursorStartY};
}

engine::RefPtr<ZintraButton> PopUpWindowKovo::addButton(const std::string& title) {
    ENGINE_ASSERT_MAIN_THREAD();
    auto button = ZintraButton::create(title);
    if (!button) {
        engine::logf("PopUpWindowKovo: no button \"%s\"", title.c_str());
        // The cursor has not moved, so a missing button leaves no gap; callers must check for
        // null.
        return nullptr;
    }
    setWidth(*button, contentWidth() / 2);
    button->setAnchorPoint({0.5f, 0});
    button->setPosition(cursor);
    content->addChild(button);
    cursor.y += button->getContentSize().height + kItemSpacing;
    return button;
}

engine::RefPtr<engine::Label> PopUpWindowKovo::addLabel(const std::string& text,
                                                        const std::string& font) {
    ENGINE_ASSERT_MAIN_THREAD();
    auto label = engine::Label::createWithSystemFont(
        text, font, fontSize(), {contentWidth() - kLabelMargin, 0}, engine::TextHAlignment::CENTER);
    label->setTextColor(kTextColour);
    label->setAnchorPoint({0.5f, 0});
    label->setPosition(cursor);
    content->addChild(label);
    cursor.y += label->getContentSize().height + kItemSpacing;
    return label;
}

void PopUpWindowKovo::finalaze() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (auto head = engine::Sprite::create("head.png")) {
        head->setName("head");
        head->setAnchorPoint({0.5f, 0});
        head->setPosition(cursor);
        content->addChild(head);
        // Half the head's height counts as panel, the rest sticks out: a cursor at 500 and a head
        // 200 high give a panel of 600 with the head reaching 700. Without the picture the panel
        // ends at the cursor.
        cursor.y += head->getContentSize().height / 2;
    }
    content->setContentSize({content->getContentSize().width, cursor.y});
    runBackAnimation();
    runContentAnimation();
}

void PopUpWindowKovo::closeAfter(ZintraButton& button, std::function<void()> action) {
    // The listener holds a plain `this`: a counted reference stored in a button of the popup's own
    // tree would keep the popup alive through itself.
    button.addTouchEventListener(
        [this, action = std::move(action)](engine::Ref*, TouchEventType type) {
            // Further taps while the popup is closing are ignored, so the action runs no second
            // time.
            if (type != TouchEventType::ENDED || isClosing()) {
                return;
            }
            // The popup may be released by what the action does; keep it for `close`.
            engine::RefPtr<PopUpWindowKovo> self(this);
            if (action) {
                action();
            }
            close();
        });
}

void PopUpWindowKovo::addChoice(const std::string& lowerTitle, std::function<void()> lowerAction,
                                const std::string& upperTitle, std::function<void()> upperAction,
                                float width) {
    // The lower button has to come first because the cursor climbs. A new width keeps the button
    // centred, as its anchor is at half its width.
    if (auto lower = addButton(lowerTitle)) {
        lower->setstroked();
        setWidth(*lower, width);
        closeAfter(*lower, std::move(lowerAction));
    }
    if (auto upper = addButton(upperTitle)) {
        setWidth(*upper, width);
        closeAfter(*upper, std::move(upperAction));
    }
}

void PopUpWindowKovo::finalazeAndShow() {
    finalaze();
    SceneManager::showPopup(this);
}

float PopUpWindowKovo::contentWidth() const {
    return content->getContentSize().width;
}

engine::RefPtr<PopUpWindowKovo> PopUpWindowKovo::showRateUsPopup() {
    auto popup = create();
    if (!popup) {
        return nullptr;
    }
    // Stored before any answer, so the pause also starts when the learner closes the popup without
    // choosing. A popup that could not be created has returned above and starts no pause.
    RateUsRequest::markShown();
    popup->addChoice(
        "Мне не нравится это приложение",
        [] {
            SceneManager::showSceneFromBottom(SceneType::FeedbackView);
            RateUsRequest::markDeclined();
        },
        "Поставить оценку",
        [] {
            // The mark comes before the page opens, so it is kept even when there is no address or
            // the opening fails.
            RateUsRequest::markRated();
            const std::string url = engine::BuildSettings::getInstance().get("store_url");
            if (url.empty() || !engine::Application::getInstance().openURL(url)) {
                engine::log("PopUpWindowKovo: the store page could not be opened");
            }
        },
        popup->contentWidth() - kWideButtonMargin);
    popup->addLabel("Будем признательны, если вы поставите оценку и напишете отзыв.");
    popup->addLabel("Вам нравится наше приложение?", kBoldFont);
    popup->addRatingStars();
    popup->addCloseMark();
    popup->finalazeAndShow();
    return popup;
}

void PopUpWindowKovo::addRatingStars() {
    for (int i = -2; i <= 2; ++i) {
        auto star = engine::Sprite::create("res/star.png");
        if (!star) {
            continue;
        }
        star->setScale(kStarScale);
        star->setAnchorPoint({0.5f, 0});
        // The stars sit at offsets of -400, -200, 0, 200 and 400 from the centre: on a panel 1000
        // wide, at 100 to 900.
        star->setPosition(cursor.x + static_cast<float>(i) * kStarSpacing, cursor.y);
        content->addChild(star);
    }
    cursor.y += kStarsHeight;
}

void PopUpWindowKovo::addCloseMark() {
    // Only a picture: a tap on it is a tap outside the panel, which closes the popup.
    auto box = engine::Node::create();
    box->setName("close");
    box->setContentSize({kCloseBoxSide, kCloseBoxSide});
    box->setAnchorPoint({1, 0});
    // The box hangs by its bottom right corner on the panel's right edge. The cursor stays where
    // it is, so the head and the panel height take no notice of it.
    box->setPosition(contentWidth(), cursor.y + kCloseBoxLift);
    if (auto mark = engine::Sprite::create("res/close2.png")) {
        // The mark fills 0.8 of the box: a picture 80 wide is scaled by 160 / 80 = 2.
        mark->setScale(kCloseBoxSide * kCloseMarkShare / mark->getContentSize().width);
        mark->setPosition(kCloseBoxSide / 2, kCloseBoxSide / 2);
        box->addChild(mark);
    }
    content->addChild(box);
}

engine::RefPtr<PopUpWindowKovo> PopUpWindowKovo::showTalkLessonPopup(std::function<void()> onSignUp,
                                                                     std::function<void()> onSkip) {
    auto popup = create();
    if (!popup) {
        return nullptr;
    }
    popup->addChoice("Пропустить урок", std::move(onSkip), "Записаться на урок",
                     std::move(onSignUp), popup->contentWidth() * kNarrowButtonShare);
    popup->addTalkLessonLines();
    popup->addLabel("Урок с преподавателем", kBoldFont);
    popup->finalazeAndShow();
    return popup;
}

void PopUpWindowKovo::addTalkLessonLines() {
    // On a panel 1000 wide: 1000 * 0.4 / 2 = 200, where a centred button of 600 also begins.
    const float left = contentWidth() * (1 - kNarrowButtonShare) / 2;  // the buttons' left edge
    for (const char* text : {" Живые преподаватели", " Индивидуальные занятия",
                             " Исправление ошибок", " Это очень полезно"}) {
        auto bullet = engine::Label::createWithSystemFont("•", kBoldFont, fontSize());
        bullet->setTextColor(kBulletColour);
        bullet->setAnchorPoint({0, 0});
        bullet->setPosition(left, cursor.y);
        content->addChild(bullet);

        auto line = engine::Label::createWithSystemFont(text, kFont, fontSize());
        line->setTextColor(kTextColour);
        line->setAnchorPoint({0, 0});
        line->setPosition(left + bullet->getContentSize().width, cursor.y);
        content->addChild(line);
        cursor.y += line->getContentSize().height + kLineSpacing;
    }
    // The last line has left a gap of 10; 40 more makes the usual 50 before the heading.
    cursor.y += kItemSpacing - kLineSpacing;
}

engine::RefPtr<PopUpWindowKovo> PopUpWindowKovo::showContinue(const std::string& text,
                                                              std::function<void()> onRestart) {
    auto popup = create();
    if (!popup) {
        return nullptr;
    }
    popup->addChoice("Начать заново", std::move(onRestart), "Продолжить", nullptr,
                     popup->contentWidth() * kNarrowButtonShare);
    popup->addLabel(text, kBoldFont);
    popup->finalazeAndShow();
    return popup;
}
