/*
 * Shows the current course's themes as a column of cards and stores the one the learner touches.
 * `initUI` makes the scroll view, then fills it through `initScroll` or, when the course is not
 * held yet, waits under the loader for `requestCourse`. A late reply does not fill the waiting
 * screen; it replaces the scene, and `initUI` runs again with the course at hand. A card's
 * position in `cards` is the number saved as the current theme and used to scroll back to it, so
 * the order of that list matters.
 */
#include "catalogue/CategoryList.h"

#include <algorithm>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "catalogue/CourseDataRetry.h"
#include "progress/LessonHelper.h"

engine::RefPtr<CategoryList> CategoryList::create(SceneType type) {
    return createScene<CategoryList>(type);
}

void CategoryList::initUI() {
    courseKey = LessonHelper::getCurrentCourseKEY();
    ApiManager* api = ApiManager::getInstance();
    const CoursePreviewInfo preview = api->getCoursePreviewInfo(courseKey);
    initTopPanelWithBack({5, 170, 239}, preview.name_ru, engine::Color3B::white());

    const engine::Size size = getContentSize();
    scrollView = engine::ScrollView::create();
    scrollView->setDirection(engine::ScrollView::Direction::VERTICAL);
    scrollView->setBounceEnabled(false);
    scrollView->setAnchorPoint({0, 0});
    scrollView->setPosition(0, 0);
    scrollView->setContentSize(size);
    scrollView->setInnerContainerSize(size);
    scrollView->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    scrollView->setBackGroundColor(engine::Color3B::white());
    scrollView->setName("themes");
    addChild(scrollView);

    if (api->findCourseInfo(courseKey) == nullptr) {
        requestCourse();
    }
    // Looked up again because the request may be answered before it returns. In that case
    // `waitingForCourse` is still false, the callback does nothing, and the list is filled here.
    if (api->findCourseInfo(courseKey) != nullptr) {
        initScroll(api->getCourseInfo(courseKey));
    } else {
        waitingForCourse = true;
        showLoader();
    }
}

void CategoryList::requestCourse() {
    // Weak, so that a pending request does not keep a screen alive that has left the tree.
    engine::WeakPtr<CategoryList> self(this);
    auto done = [self] {
        auto list = self.lock();
        // Lets only the first reply after the wait began act; later ones find the flag cleared.
        if (!list || !list->waitingForCourse) {
            return;
        }
        list->waitingForCourse = false;
        list->removeLoader();
        const bool held = ApiManager::getInstance()->findCourseInfo(list->courseKey) != nullptr;
        // Replacing the scene after the learner has moved on would pull them back here.
        if (held && SceneManager::getCurrScene() == list.get()) {
            SceneManager::replaceScene(SceneType::CategoryList);
        } else if (!held) {
            course_data_retry::showDisconnect(*list, {50, 50, 50});
        }
    };
    // One callback serves success and failure, since it judges the outcome by whether the course
    // is now held.
    ApiManager::getInstance()->requestCourse(courseKey, done, done);
}

void CategoryList::initScroll(const CourseInfo& course) {
    const float visible = scrollView->getContentSize().height;
    float sum = 0;
    cards.clear();
    // What is about to be forgotten comes first.
    reviewCard = ReviewCard::create(scrollView->getContentSize().width);
    if (reviewCard) {
        reviewCard->setAnchorPoint({0, 1});
        reviewCard->setPosition(0, visible);
        // With 5 themes the review card gets order 6 and the cards 5 down to 1, so it draws above
        // them all.
        scrollView->addChild(reviewCard, static_cast<int>(course.blocks.size()) + 1);
        sum += reviewCard->getContentSize().height;
    }
    for (size_t i = 0; i < course.blocks.size(); ++i) {
        const CourseBlock& theme = course.blocks[i];
        const int entries = static_cast<int>(theme.lessons.size());
        const int finished = static_cast<int>(std::count_if(
            theme.lessons.begin(), theme.lessons.end(), [this](const CourseBlockLesson& entry) {
                return LessonHelper::isFinishedLessonID(courseKey, entry);
            }));
        auto card = ZintraCategory::create(theme.title, entries, static_cast<float>(finished),
                                           "Уроков: " + std::to_string(entries), theme.n);
        if (!card) {
            continue;
        }
        card->setAnchorPoint({0, 1});
        // The y axis points up and cards hang from their top edge: in a view 1800 high, after a
        // review card of 300, the first card's top is at 1500.
        card->setPosition(0, visible - sum);
        card->setNmbr(static_cast<int>(i) + 1);
        card->addTouchEventListener(
            [this](engine::Ref* sender, engine::Widget::TouchEventType type) {
                touchBackEvent(sender, type);
            });
        // Earlier cards draw above later ones.
        scrollView->addChild(card, static_cast<int>(course.blocks.size() - i));
        cards.push_back(card);
        sum += card->getCardHeight();
    }

    const float contentHeight = scrollView->getInnerContainerSize().height;
    // Content taller than the view grows upwards, so everything placed so far moves up by the
    // difference: 2500 in a view of 1800 lifts each child by 700.
    if (sum > contentHeight) {
        scrollView->setInnerContainerSize({scrollView->getContentSize().width, sum});
        for (const auto& child : scrollView->getInnerContainer()->getChildren()) {
            child->setPositionY(child->getPositionY() + sum - contentHeight);
        }
    }

    const int current = LessonHelper::getCurrentCategoryN(courseKey);
    // The first theme needs no scrolling, and an index outside the cards is ignored.
    if (current > 0 && current < static_cast<int>(cards.size())) {
        const float top = cards[static_cast<size_t>(current)]->getPositionY();
        // The current card at the top of the view, unless that would scroll past the end.
        const float y = top > visible ? visible - top : 0;
        // With a view of 1800, a card whose top is at 2100 gives -300 and lands on the view's top
        // edge; one at 1300 gives 0, the end of the list.
        scrollView->setInnerContainerPosition({0, y});
    }
}

void CategoryList::touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType eventType) {
    if (eventType != engine::Widget::TouchEventType::ENDED) {
        return;
    }
    const auto found = std::find_if(cards.begin(), cards.end(),
                                    [sender](const auto& card) { return card.get() == sender; });
    if (found == cards.end()) {
        return;
    }
    // Saved before the scene is replaced, because the lesson list reads it.
    LessonHelper::setCurrentCategoryN(courseKey, static_cast<int>(found - cards.begin()));
    SceneManager::replaceScene(SceneType::LessonList);
}

void CategoryList::back() {
    TeacherBaseScene::back();
    SceneManager::replaceScene(SceneType::CourseListScene);
}
