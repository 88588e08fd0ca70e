/*
 * Runs a horizontal pager that snaps to whole pages, with a scale effect and a dot marker that
 * follow the current page. Touches reach the list through the listener of its scroll view, which
 * keeps the first finger's id and positions and passes the event to scrollTouchEvent; a lifted
 * finger ends in setPageIndex, which moves the content and the marker. While the content glides, a
 * scheduled update recomputes the page scales. initUI must come first, as it makes the scroll
 * view, then setScrollPagesCount, because the dots and the page bounds are taken from the page
 * count.
 */
#include "catalogue/CourseList.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeActions.h"

namespace {

constexpr float kDotSpacing = 100;
constexpr float kDotsY = 50;
constexpr float kPageSeconds = 0.5f;
constexpr float kSwipeShare = 0.1f;  // of the pager's width: shorter swipes snap back
constexpr const char* kScaleUpdateKey = "pager_scale";

// The pager's scroll view. Every touch it sees, its own and those that began on a widget of a
// page (a card's button), is reported to the pager as well, so that a swipe over a button
// snaps like any other.
class PagerView : public engine::ScrollView {
public:
    using Listener = std::function<void(engine::Widget::TouchEventType, const engine::Touch&)>;

    static engine::RefPtr<PagerView> create(Listener listener) {
        engine::RefPtr<PagerView> view = engine::adoptRef(new PagerView());
        if (!view->init()) {
            return nullptr;
        }
        view->listener_ = std::move(listener);
        return view;
    }

    // The base class handles the event first, so the page move that the listener may start on
    // touch end comes after the scroll view's own reaction to the same event.
    void interceptTouchEvent(TouchEventType event, engine::Widget* sender,
                             const engine::Touch& touch) override {
        ScrollView::interceptTouchEvent(event, sender, touch);
        if (listener_) {
            listener_(event, touch);
        }
    }

private:
    PagerView() = default;
    Listener listener_;
};

}  // namespace

void CourseList::initUI() {
    initTopPanel({5, 170, 239}, "Метод Ларво", engine::Color3B::white());
    const engine::Size size = getContentSize();
    backgroundLayer =
        engine::LayerColor::create(engine::Color4B(34, 173, 236, 255), size.width, size.height);
    backgroundLayer->setName("background");
    addChild(backgroundLayer, -1);

    // The list owns the pager and the pager owns this listener, so a strong pointer here would
    // form a cycle and the list would never be freed.
    engine::WeakPtr<CourseList> self(this);
    auto pager =
        PagerView::create([self](engine::Widget::TouchEventType type, const engine::Touch& touch) {
            auto list = self.lock();
            if (!list) {
                return;
            }
            // One finger drives the pager; others are ignored until it lifts.
            if (type == engine::Widget::TouchEventType::BEGAN) {
                if (list->touchId != -1) {
                    return;
                }
                list->touchId = touch.getId();
                list->touchBegan = touch.getLocation();
            } else if (touch.getId() != list->touchId) {
                return;
            }
            if (type == engine::Widget::TouchEventType::ENDED ||
                type == engine::Widget::TouchEventType::CANCELED) {
                // Stored before scrollTouchEvent runs, which measures the swipe from touchBegan to
                // touchEnded. Clearing the id lets the next finger take over.
                list->touchEnded = touch.getLocation();
                list->touchId = -1;
            }
            list->scrollTouchEvent(list->scrollView.get(), type);
        });
    scrollView = pager;
    scrollView->setName("pager");
    scrollView->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    // Without bounce and inertia, the move started by setPageIndex alone decides where the content
    // comes to rest after a swipe.
    scrollView->setBounceEnabled(false);
    scrollView->setInertiaScrollEnabled(false);
    scrollView->setAnchorPoint({0, 0});
    scrollView->setPosition(0, 0);
    scrollView->setContentSize(size);
    scrollView->setInnerContainerSize(size);
    addChild(scrollView);
}

void CourseList::setBackgroundColor(const engine::Color3B& colour) {
    if (backgroundLayer) {
        backgroundLayer->setColor(colour);
    }
}

// A negative n counts as no pages: pagesCount becomes 0 and setPageIndex then ignores every
// request, while the inner container keeps the width of one pager.
void CourseList::setScrollPagesCount(int n) {
    pagesCount = std::max(0, n);
    const engine::Size view = scrollView->getContentSize();
    scrollView->setInnerContainerSize(
        {view.width * static_cast<float>(std::max(1, pagesCount)), view.height});
}

void CourseList::initBottomDots(const std::string& dotPicture, const std::string& markerPicture) {
    for (const auto& dot : bottomDots) {
        dot->removeFromParent();
    }
    bottomDots.clear();
    if (dotMarker) {
        dotMarker->removeFromParent();
        dotMarker.reset();
    }
    const float width = getContentSize().width;
    const float n = static_cast<float>(pagesCount);
    for (int i = 0; i < pagesCount; ++i) {
        auto dot = engine::Sprite::create(dotPicture);
        if (!dot) {
            // A missing picture still gives an empty sprite, so there is one dot for each page and
            // pageIndex can be used as an index into bottomDots.
            dot = engine::Sprite::create();
        }
        // The row is centred on the screen: with three pages the factor runs -1, 0, 1, so the dots
        // stand at width / 2 - 100, width / 2 and width / 2 + 100.
        dot->setPosition(width / 2 + (static_cast<float>(i) + (1 - n) / 2) * kDotSpacing, kDotsY);
        dot->setName("dot");
        addChild(dot, 1);
        bottomDots.push_back(dot);
    }
    if (bottomDots.empty()) {
        return;
    }
    dotMarker = engine::Sprite::create(markerPicture);
    if (dotMarker) {
        dotMarker->setName("dot_marker");
        addChild(dotMarker, 2);
        placeMarker();
    }
}

void CourseList::setBottomDotsPositionY(float y) {
    for (const auto& dot : bottomDots) {
        dot->setPositionY(y);
    }
    if (dotMarker) {
        dotMarker->setPositionY(y);
    }
}

// Copies the whole position of the current dot, so the marker also keeps a height set by
// setBottomDotsPositionY. With no dots, or an index beyond them, it stays where it is.
void CourseList::placeMarker() {
    if (dotMarker && pageIndex >= 0 && pageIndex < static_cast<int>(bottomDots.size())) {
        dotMarker->setPosition(bottomDots[static_cast<size_t>(pageIndex)]->getPosition());
    }
}

void CourseList::setPageIndex(int page, bool animated) {
    if (page < 0 || page >= pagesCount) {
        return;
    }
    pageIndex = page;
    engine::Layout* content = scrollView->getInnerContainer();
    // The content moves left to bring later pages into view: with a pager 1000 wide, page 2 needs
    // x = -2000.
    const float x = -static_cast<float>(page) * scrollView->getContentSize().width;
    // A move still running would go on pulling the content towards the former page.
    content->stopActionByTag(kPageActionTag);
    if (animated) {
        // The scale depends on where the pages are at the moment, so it is recomputed throughout
        // the move; the callback at the end stops that and makes one last pass with the content at
        // rest.
        startCalculateUpdate();
        engine::WeakPtr<CourseList> self(this);
        auto move =
            engine::Sequence::create(engine::EaseExponentialOut::create(engine::MoveTo::create(
                                         kPageSeconds, {x, content->getPositionY()})),
                                     engine::CallFunc::create([self] {
                                         if (auto list = self.lock()) {
                                             list->stopCalculateUpdate();
                                             list->calculateScrollChildScale();
                                         }
                                     }));
        move->setTag(kPageActionTag);
        content->runAction(move);
    } else {
        content->setPositionX(x);
    }
    placeMarker();
    calculateScrollChildScale();
}

void CourseList::scrollTouchEvent(engine::Ref* /*sender*/,
                                  engine::Widget::TouchEventType eventType) {
    switch (eventType) {
        case engine::Widget::TouchEventType::BEGAN:
            // The finger takes over from a running move. Stopping the action also drops its final
            // callback, so the scheduled update has to be stopped here as well.
            scrollView->getInnerContainer()->stopActionByTag(kPageActionTag);
            calculateScrollChildScale();
            stopCalculateUpdate();
            break;
        case engine::Widget::TouchEventType::MOVED:
            calculateScrollChildScale();
            break;
        case engine::Widget::TouchEventType::ENDED:
        case engine::Widget::TouchEventType::CANCELED: {
            const float dx = touchEnded.x - touchBegan.x;
            int page = pageIndex;
            // With a pager 1000 wide, a drag from x = 700 to 550 gives dx = -150, which is beyond
            // 100 and leads to the next page; a drag of 80 keeps the page, and setPageIndex glides
            // back to it. Without pages the result is 0 or -1, and setPageIndex ignores both.
            if (std::fabs(dx) > scrollView->getContentSize().width * kSwipeShare) {
                page = dx > 0 ? std::max(0, page - 1) : std::min(pagesCount - 1, page + 1);
            }
            setPageIndex(page, true);
            break;
        }
    }
}

void CourseList::calculateScrollChildScale() {
    if (!scalePages || !scrollView) {
        return;
    }
    const float width = scrollView->getContentSize().width;
    if (width <= 0) {
        return;
    }
    for (const auto& page : scrollView->getInnerContainer()->getChildren()) {
        const engine::Size size = page->getContentSize();
        // Going through world space expresses the centre in the pager's own coordinates, which
        // takes the current scroll offset into account.
        const engine::Vec2 centre = scrollView->convertToNodeSpace(
            page->convertToWorldSpace({size.width / 2, size.height / 2}));
        // Distance from the middle, in pager widths. A page halfway out has d = 0.5 and gets 0.9 +
        // 0.1 × 0.75 = 0.975; from d = 2 on the scale stays at 0.9.
        const float d = std::fabs(centre.x - width / 2) / width;
        page->setScale(0.9f + std::max(0.0f, 0.1f * (1 - 0.5f * d)));
    }
}

void CourseList::startCalculateUpdate() {
    schedule([this](float dt) { calculateUpdate(dt); }, kScaleUpdateKey);
}

void CourseList::stopCalculateUpdate() {
    unschedule(kScaleUpdateKey);
}

void CourseList::calculateUpdate(float /*dt*/) {
    calculateScrollChildScale();
}
