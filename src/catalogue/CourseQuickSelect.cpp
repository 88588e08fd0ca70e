/*
 * Builds a scrolling column of course cards under a heading and turns a touch on a card into the
 * current course. initUI lays the column out from the top of the screen downwards, taking each
 * card from addCourse, and afterwards enlarges the scroll area if the cards run below the bottom
 * edge. The name of a card carries its course key to touchBackEvent, which stores it and moves on
 * to the course list.
 */
#include "catalogue/CourseQuickSelect.h"

#include <algorithm>
#include <cmath>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "catalogue/CourseDataRetry.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "progress/LessonHelper.h"

namespace {

constexpr engine::Color4B kDarkText(50, 50, 50, 255);
constexpr float kCardGap = 50;

engine::RefPtr<engine::Label> createText(const std::string& text, float fontSize,
                                         const engine::Color4B& colour, float wrapWidth) {
    auto label = engine::Label::createWithSystemFont(text, "SegoeUI", fontSize, {wrapWidth, 0},
                                                     engine::TextHAlignment::CENTER);
    label->setTextColor(colour);
    return label;
}

}  // namespace

engine::RefPtr<CourseQuickSelect> CourseQuickSelect::create(SceneType type) {
    return createScene<CourseQuickSelect>(type);
}

void CourseQuickSelect::initUI() {
    const engine::Size size = getContentSize();
    if (auto background = engine::Sprite::create("res/blueback.png")) {
        // Each axis has its own factor, so the picture fills the screen exactly, whatever its
        // proportions.
        background->setAnchorPoint({0, 0});
        background->setScale(size.width / background->getContentSize().width,
                             size.height / background->getContentSize().height);
        background->setName("background");
        addChild(background, -1);
    }

    const std::vector<CoursePreviewInfo> courses = ApiManager::getInstance()->getCoursePreviews();
    if (courses.empty()) {
        course_data_retry::showDisconnect(*this, engine::Color3B::white());
        return;
    }

    scrollView = engine::ScrollView::create();
    scrollView->setDirection(engine::ScrollView::Direction::VERTICAL);
    scrollView->setBounceEnabled(false);
    scrollView->setAnchorPoint({0, 0});
    scrollView->setContentSize(size);
    // One screen high to begin with, so the positions below can be counted down from size.height;
    // the height is corrected once the cards are placed.
    scrollView->setInnerContainerSize(size);
    scrollView->setName("levels");
    addChild(scrollView);

    const float scaledpi = ScreenConfig::getScaledpi();
    auto heading = createText("Выберите ваш уровень знаний, мы подберем вам подходящий курс",
                              50 * 0.85f * scaledpi, {255, 255, 255, 255}, size.width - 200);
    heading->setAnchorPoint({0.5f, 1});
    heading->setPosition(size.width / 2, size.height - 200);
    heading->setName("heading");
    scrollView->addChild(heading);

    // When every course is kept off the level cards, they all stand here: a first choice
    // without any card would leave the learner nowhere to go.
    const bool anyShown = std::any_of(courses.begin(), courses.end(),
                                      [](const auto& course) { return !course.not_show_on_start; });
    // From here on y is the top edge of the next card, as the cards hang from their top anchor.
    // The heading hangs from its top too, so its own height is taken off before the gap of 200.
    float y = heading->getPositionY() - heading->getContentSize().height - 200;
    for (const CoursePreviewInfo& course : courses) {
        if (course.not_show_on_start && anyShown) {
            continue;
        }
        auto card = addCourse(course);
        if (!card) {
            // y has not moved yet, so a card that could not be made leaves no hole in the column.
            continue;
        }
        card->setAnchorPoint({0.5f, 1});
        card->setPosition(size.width / 2, y);
        scrollView->addChild(card);
        y -= card->getContentSize().height + kCardGap;
    }
    // Coordinates start at the bottom, so a negative y is the height that is lacking. With a
    // screen 2000 high and y = -300, the area becomes 2300 high and every child rises by 300: the
    // heading goes from 1800 to 2100, still 200 below the top, and the last card ends 50 above the
    // bottom.
    if (y < 0) {
        const float extra = std::fabs(y);
        scrollView->setInnerContainerSize({size.width, size.height + extra});
        for (const auto& child : scrollView->getInnerContainer()->getChildren()) {
            child->setPositionY(child->getPositionY() + extra);
        }
        // The area has grown, so the view is moved to its top, where the heading is.
        scrollView->jumpToTop();
    }
}

// Stacks the texts from the bottom up, because the height of the card is known only when they have
// been measured. With an action 60 high, a subtitle 120 and a title 80, the subtitle stands at
// 260, the title at 480, and the card is 660 high.
engine::RefPtr<engine::Button> CourseQuickSelect::addCourse(const CoursePreviewInfo& course) {
    auto card = engine::Button::create("res/square_shadow.png", "res/square.png");
    if (!card) {
        return nullptr;
    }
    const float scaledpi = ScreenConfig::getScaledpi();
    const float width = getContentSize().width - 100;
    card->setScale9Enabled(true);
    card->setPressedActionEnabled(false);
    card->setName(course.key);

    auto action = createText("Начать обучение >", 50 * 0.85f * scaledpi, {5, 170, 239, 255}, 0);
    auto subtitle =
        createText(course.short_preview_subtitle, 50 * 0.85f * scaledpi, kDarkText, width - 200);
    auto title = createText(course.short_preview_title, 70 * 0.9f * scaledpi, kDarkText, 0);
    action->setAnchorPoint({0.5f, 0});
    action->setPosition(width / 2, 100);
    subtitle->setAnchorPoint({0.5f, 0});
    subtitle->setPosition(width / 2, 100 + action->getContentSize().height + 100);
    title->setAnchorPoint({0.5f, 0});
    title->setPosition(width / 2,
                       subtitle->getPositionY() + subtitle->getContentSize().height + 100);
    const float height = title->getPositionY() + title->getContentSize().height + 100;
    card->setContentSize({width, height});
    card->addChild(action);
    card->addChild(subtitle);
    card->addChild(title);
    card->addTouchEventListener([this](engine::Ref* sender, engine::Widget::TouchEventType type) {
        touchBackEvent(sender, type);
    });
    return card;
}

void CourseQuickSelect::touchBackEvent(engine::Ref* sender,
                                       engine::Widget::TouchEventType eventType) {
    if (eventType != engine::Widget::TouchEventType::ENDED) {
        return;
    }
    // The key is stored before the scene changes, since the course list reads the current course
    // while it builds its pages. The cast is unchecked: this handler is meant for nodes named by a
    // course key, as addCourse makes them.
    LessonHelper::setCurrentCourseKEY(static_cast<engine::Node*>(sender)->getName());
    SceneManager::replaceScene(SceneType::CourseListScene);
}
