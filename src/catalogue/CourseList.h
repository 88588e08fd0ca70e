#pragma once

#include <string>
#include <vector>

#include "app/TeacherBaseScene.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Color.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Widget.h"

// Base of the introduction and the course list: a full-screen horizontal pager whose pages
// snap into place, shrink a little as they leave the centre (the scale effect), and show
// which one is current by a marker over a row of dots. Main thread; owned by the node tree.
//
// Pages are children of the scroll view's inner container, one pager width apart, page i at
// x = i × width; the scale effect reads each child's centre, so a page scales about its
// anchor. A swipe longer than a tenth of the width goes one page on (or back), a shorter one
// snaps back; the content never moves past the first or the last page. Swipes that begin on a
// button of a page count as well.
class CourseList : public TeacherBaseScene {
public:
    static constexpr int kPageActionTag = 8273;

    // Top panel (#05AAEF, "Метод Ларво" in white, no back button), the background layer and
    // the pager, both of the screen's size.
    void initUI() override;

    void setBackgroundColor(const engine::Color3B& colour);
    // n pages: the content becomes n pager widths wide (never narrower than the pager).
    void setScrollPagesCount(int n);
    // One `dotPicture` per page, 100 apart and centred at the bottom, with the marker on the
    // first one; no marker when there are no pages. Replaces dots made before.
    void initBottomDots(const std::string& dotPicture, const std::string& markerPicture);
    void setBottomDotsPositionY(float y);
    // Moves to `page` (ignored outside the pages): over 0.5 s when `animated`, else at once.
    virtual void setPageIndex(int page, bool animated);
    // The pager's touch handler (began, moved, ended or cancelled).
    void scrollTouchEvent(engine::Ref* sender, engine::Widget::TouchEventType eventType);

    // The scale effect: 1.0 for the centred page, 0.95 for its neighbours, 0.9 two pages away.
    void calculateScrollChildScale();
    void startCalculateUpdate();
    void stopCalculateUpdate();
    void calculateUpdate(float dt);

    int getPageIndex() const { return pageIndex; }
    int getScrollPagesCount() const { return pagesCount; }
    engine::ScrollView* getScrollView() const { return scrollView.get(); }
    const std::vector<engine::RefPtr<engine::Sprite>>& getBottomDots() const { return bottomDots; }
    engine::Sprite* getDotMarker() const { return dotMarker.get(); }

protected:
    CourseList() = default;

    engine::RefPtr<engine::ScrollView> scrollView;
    engine::RefPtr<engine::LayerColor> backgroundLayer;
    int pagesCount = 0;
    int pageIndex = 0;
    std::vector<engine::RefPtr<engine::Sprite>> bottomDots;
    engine::RefPtr<engine::Sprite> dotMarker;
    bool scalePages = true;

private:
    void placeMarker();

    engine::Vec2 touchBegan;
    engine::Vec2 touchEnded;
    int touchId = -1;
};
