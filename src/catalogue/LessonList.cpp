/*
 * Builds a scrolling list of lesson cards under a header that stays in place, and routes the
 * touches on them. initUI looks up the theme and sizes the header first, because initScroll needs
 * that height to place the picture and the cards below it. initScroll creates the cards in one
 * pass, summing their heights, and positions them in a second once the total is known. Cards and
 * the early-exam button share the handler touchBackEvent, which tells them apart by node name, tag
 * and user object. While the list scrolls, update switches the cards' visibility.
 */
#include "catalogue/LessonList.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "account/EmailBlockView.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "catalogue/BoxedBool.h"
#include "catalogue/CataloguePictures.h"
#include "catalogue/ProgressBar.h"
#include "engine/base/MainThread.h"
#include "engine/render/Sprite.h"
#include "mascot/PopUpWindowKovo.h"
#include "mascot/TalkLessonHelper.h"
#include "progress/LessonHelper.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

constexpr engine::Color3B kBarColor{0x05, 0xAA, 0xEF};
constexpr engine::Color3B kHeaderTextColor{50, 50, 50};
constexpr engine::Color3B kHintColor{166, 166, 166};
constexpr engine::Color3B kHeaderLineColor{200, 200, 200};
constexpr float kHeaderTextSize = 50 * 0.85f * 0.8f;
constexpr float kHintSize = 50 * 0.85f;
// Header: the bar 30 from the top, the count under it, the button under the count.
constexpr float kHeaderTextToTop = 100;
constexpr float kHeaderPadding = 150;
constexpr float kButtonGap = 30;
constexpr float kButtonBelowText = 50;
constexpr float kSkipButtonHeight = 150;
constexpr float kSideMargin = 100;
constexpr float kBarToTop = 60;
constexpr float kHintRaise = 10;
constexpr float kHintWrapMargin = 200;
constexpr float kHeaderLineHeight = 2;
// touchBackEvent tells the button from a card by this name; cards are named by their entry's num,
// so no num may equal it.
const char* const kSkipName = "skip";
const char* const kHeaderPrefix = "Выполнено уроков: ";
const char* const kHint = "Чтобы сдать эту тему досрочно,\nзавершите предыдущую тему";

}  // namespace

void LessonList::initUI() {
    ENGINE_ASSERT_MAIN_THREAD();
    courseKey_ = LessonHelper::getCurrentCourseKEY();
    theme_ = LessonHelper::getCurrentCategoryN(courseKey_);
    // Stays without lessons when the course is not found or the theme number is outside its
    // blocks; the method then stops after adding the bare list. Otherwise it is a local copy, so
    // initScroll must not keep a reference to it.
    CourseBlock theme;
    if (const CourseInfo* course = ApiManager::getInstance()->findCourseInfo(courseKey_);
        course != nullptr && theme_ >= 0 && theme_ < static_cast<int>(course->blocks.size())) {
        theme = course->blocks[static_cast<size_t>(theme_)];
    }
    initTopPanelWithBack(kBarColor, theme.title, engine::Color3B::white());

    const engine::Size size = getContentSize();
    scroll_ = engine::ScrollView::create();
    scroll_->setName("list");
    scroll_->setDirection(engine::ScrollView::Direction::VERTICAL);
    scroll_->setContentSize(size);
    scroll_->setAnchorPoint({0, 0});
    scroll_->setPosition(0, 0);
    scroll_->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    scroll_->setBackGroundColor(engine::Color3B::white());
    addChild(scroll_);
    if (theme.lessons.empty()) {
        return;
    }

    const float scaledpi = ScreenConfig::getScaledpi();
    // Measured on one line of the header's font; the counts are filled in with the cards.
    headerLabel_ = engine::Label::createWithSystemFont(kHeaderPrefix, "SegoeUI-Bold",
                                                       kHeaderTextSize * scaledpi, {},
                                                       engine::TextHAlignment::CENTER);
    if (!headerLabel_) {
        return;
    }
    headerLabel_->setName("header_text");
    headerLabel_->setTextColor(engine::Color4B(kHeaderTextColor, 255));
    headerLabel_->setAnchorPoint({0.5f, 0.5f});
    // One line's height is enough to fix the header's size before the counts are known, and the
    // centred anchor keeps the text in the middle when initScroll makes it longer.
    const float textHeight = headerLabel_->getContentSize().height;
    float headerHeight = textHeight + kHeaderPadding;

    if (!LessonHelper::isFinishedLessonID(courseKey_, theme.lessons.back())) {
        skipButton_ = ZintraButton::create("Сдать тему досрочно");
        if (skipButton_) {
            skipButton_->setstroked();
            skipButton_->setName(kSkipName);
            skipButton_->setAnchorPoint({0.5f, 1});
            skipButton_->setContentSize({size.width - kSideMargin, kSkipButtonHeight});
            skipButton_->setSwallowTouches(true);
            skipButton_->addTouchEventListener(
                [this](engine::Ref* sender, TouchEventType type) { touchBackEvent(sender, type); });
            // With a text 40 high the header grows from 190 to 370. The text's centre is then at
            // 270, the button's top at 270 - 40 - 50 = 180 and its bottom at 30, which is
            // kButtonGap. The text's height cancels out, so that margin holds at any font scale.
            headerHeight += skipButton_->getContentSize().height + kButtonGap;
        }
    }

    // Opaque: the picture and the cards scroll under it and are hidden there.
    header_ =
        engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), size.width, headerHeight);
    header_->setName("header");
    header_->setPosition(0, size.height - headerHeight);
    addChild(header_, 1);
    const float textY = headerHeight - kHeaderTextToTop;
    headerLabel_->setPosition(size.width / 2, textY);
    header_->addChild(headerLabel_);
    if (skipButton_) {
        skipButton_->setPosition(size.width / 2, textY - textHeight - kButtonBelowText);
        header_->addChild(skipButton_);
    }
    header_->addChild(engine::LayerColor::create(engine::Color4B(kHeaderLineColor, 255), size.width,
                                                 kHeaderLineHeight));

    initScroll(theme, headerHeight);
}

void LessonList::initScroll(const CourseBlock& theme, float headerHeight) {
    const engine::Size view = scroll_->getContentSize();
    auto picture = catalogue_pictures::createThemePicture(courseKey_, theme_);
    float pictureHeight = 0;
    if (picture) {
        picture->setName("theme_picture");
        picture->setAnchorPoint({0.5f, 1});
        picture->setScale(view.width / picture->getContentSize().width);
        pictureHeight = picture->getContentSize().height * picture->getScaleY();
    }

    int finished = 0;
    float cardsHeight = 0;
    for (size_t i = 0; i < theme.lessons.size(); ++i) {
        const CourseBlockLesson& entry = theme.lessons[i];
        // Counted before the card is made, so a finished entry whose card cannot be created still
        // counts, in step with the total, which is the number of entries.
        if (LessonHelper::isFinishedLessonID(courseKey_, entry.lesson_id)) {
            ++finished;
        }
        auto card = ZintraLesson::create(entry);
        if (!card) {
            continue;
        }
        card->setAnchorPoint({0, 1});
        card->setNmbr(std::atoi(entry.num.c_str()));
        card->setName(entry.num);
        if (entry.is_talk) {
            card->setUserObject(BoxedBool::create(true));
        }
        card->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { touchBackEvent(sender, type); });
        if (entry.isExam) {
            card->setExam();
        }
        if (i + 1 == theme.lessons.size() && skipButton_) {
            // The button carries the last entry's id just as a card carries its own, so
            // touchBackEvent can open that entry's details without a separate path.
            skipButton_->setTag(entry.lesson_id);
        }
        cardsHeight += static_cast<float>(card->getCardHeight());
        cards_.push_back(card);
    }

    // The content grows to hold everything; an earlier card is drawn over the later ones.
    const float total = headerHeight + pictureHeight + cardsHeight;
    // At least the view's height, so that a short theme still starts right under the header: with
    // a view of 1000 and a total of 700, the spare 300 falls below the last card.
    const float contentHeight = std::max(total, view.height);
    scroll_->setInnerContainerSize({view.width, contentHeight});
    // Positions count upwards from the content's bottom. With a view of 1000, a header of 300, a
    // picture of 400 and five cards of 200, the content is 1700 high, the picture's top is at 1400
    // and the cards' tops run from 1000 down to 200, so the last card ends at 0.
    float top = contentHeight - headerHeight;
    int z = static_cast<int>(cards_.size()) + 1;
    if (picture) {
        picture->setPosition(view.width / 2, top);
        scroll_->addChild(picture, z);
        top -= pictureHeight;
    }
    const int current = LessonHelper::getCurrentLessonID(courseKey_);
    // Sums the heights of the cards before the current one: 400 when the third of those five is
    // current. If no card has the current id, currentFound stays false and the sum is not used.
    float above = 0;
    bool currentFound = false;
    for (const auto& card : cards_) {
        card->setPosition(0, top);
        scroll_->addChild(card, --z);
        if (card->getTag() == current && current != -1 && !currentFound) {
            currentFound = true;
        } else if (!currentFound) {
            above += static_cast<float>(card->getCardHeight());
        }
        top -= static_cast<float>(card->getCardHeight());
    }

    headerLabel_->setString(kHeaderPrefix + std::to_string(finished) + " из " +
                            std::to_string(theme.lessons.size()));
    if (auto bar = ProgressBar::create()) {
        bar->setName("progress_bar");
        bar->setPosition(0, headerHeight - kBarToTop);
        header_->addChild(bar);
        bar->setCounter(static_cast<int>(theme.lessons.size()));
        bar->gotoCounter(finished);
    }

    if (!LessonHelper::isPrevExamCompleted(courseKey_, theme_)) {
        auto hint = engine::Label::createWithSystemFont(
            kHint, "SegoeUI", kHintSize * ScreenConfig::getScaledpi(),
            {header_->getContentSize().width - kHintWrapMargin, 0}, engine::TextHAlignment::CENTER);
        if (hint) {
            hint->setName("hint");
            hint->setTextColor(engine::Color4B(kHintColor, 255));
            hint->setAnchorPoint({0.5f, 1});
            if (skipButton_) {
                // Both have a top-centre anchor, so the hint can take over the button's position,
                // read before the button is removed. The header keeps its height, since the
                // picture and the cards are already placed by it.
                hint->setPosition(skipButton_->getPosition() + engine::Vec2(0, kHintRaise));
                skipButton_->removeFromParent();
            } else {
                hint->setPosition(header_->getContentSize().width / 2,
                                  header_->getContentSize().height / 2);
            }
            header_->addChild(hint);
        }
        skipButton_ = nullptr;
    }

    // Open at the current lesson (it takes the first card's place), never past the end.
    if (currentFound) {
        // The list's start is at view.height - contentHeight, and adding the sum moves the list up
        // by that much. For the third card above, -700 + 400 = -300 puts its top at 600 - 300 =
        // 300, where the first card's would have been.
        scroll_->setInnerContainerPosition({0, view.height - contentHeight + above});
    }
    showCardsInView();
    scheduleUpdate();
}

void LessonList::update(float dt) {
    TeacherBaseScene::update(dt);
    showCardsInView();
}

void LessonList::showCardsInView() {
    const float innerY = scroll_->getInnerContainerPosition().y;
    // The optional starts empty and equals no position, so the first call does the work; later
    // calls return at once while the list stands still.
    if (cardsShownAt_ == innerY) {
        return;
    }
    cardsShownAt_ = innerY;
    const float viewHeight = scroll_->getContentSize().height;
    for (const auto& card : cards_) {
        const float top = card->getPositionY() + innerY;
        // A card's y is its top edge. With the list at -300 in a view of 1000, cards 200 high at
        // 1000, 800, 600 and 400 get tops from 700 to 100 and are shown, while the one at 200 gets
        // -100 and is hidden. A card that merely touches an edge is hidden too.
        card->setVisible(top > 0 && top - static_cast<float>(card->getCardHeight()) < viewHeight);
    }
}

void LessonList::touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType type) {
    if (type != TouchEventType::ENDED) {
        return;
    }
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node == nullptr) {
        return;
    }
    const int lessonId = node->getTag();
    if (node->getName() != kSkipName) {
        if (auto* card = dynamic_cast<ZintraLesson*>(node)) {
            card->touch();
        }
        // Past the first lesson an account must have its address confirmed.
        if (ApiManager::getInstance()->userInfo.not_confirm &&
            std::atoi(node->getName().c_str()) >= 2) {
            if (auto popup = EmailBlockView::create()) {
                SceneManager::showPopup(popup);
            }
            return;
        }
    }
    // Without a user object the cast yields null, and the touch goes on to the ordinary details
    // popup.
    const auto* talk = dynamic_cast<const BoxedBool*>(node->getUserObject());
    if (talk != nullptr && talk->getValue()) {
        if (LessonHelper::isAvailableLessonID(courseKey_, theme_, lessonId)) {
            offerTalkLesson(lessonId);
        }
        return;
    }
    openLessonInfo(lessonId);
}

void LessonList::offerTalkLesson(int lessonId) {
    const std::string course = courseKey_;
    // Skipping finishes the lesson: the list is built again, so the next card opens at once.
    PopUpWindowKovo::showTalkLessonPopup([lessonId] { TalkLessonHelper::signUp(lessonId); },
                                         [course, lessonId] {
                                             // Must come before the scene is replaced, because the
                                             // new list reads the progress while it is being
                                             // built.
                                             TalkLessonHelper::skip(course, lessonId);
                                             SceneManager::replaceScene(SceneType::LessonList);
                                         });
}

void LessonList::openLessonInfo(int lessonId) {
    // The pointer is weak, so the screen does not keep a closed popup alive: once it is freed,
    // lock yields null and a new one may open. A popup that is still closing does not block the
    // next tap either.
    if (auto shown = infoView_.lock(); shown && !shown->isClosing()) {
        return;
    }
    auto popup = InfoView::create();
    if (!popup) {
        return;
    }
    infoView_ = engine::WeakPtr<InfoView>(popup);
    popup->initLessonContent(lessonId);
    SceneManager::showPopup(popup);
}

void LessonList::back() {
    TeacherBaseScene::back();
    SceneManager::replaceScene(SceneType::CategoryList);
}
