/*
 * Checks a scroll view that draws its own bar. The inner container's height decides whether bar
 * and track show, how long the bar is and where it stands. Scrolling by jump or by drag must move
 * the bar after the next frame.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "ui/ScrollViewWithBar.h"

namespace {

class ScrollViewWithBarTest : public ui_testing::UiTest {
protected:
    // The view is 1000 × 500, so a content height above 500 is what makes it scroll.
    engine::RefPtr<ScrollViewWithBar> view(float contentHeight) {
        auto scroll = ScrollViewWithBar::create();
        scroll->setContentSize({1000, 500});
        scroll->setInnerContainerSize({1000, contentHeight});
        engine.scene().addChild(scroll);
        return scroll;
    }
};

TEST_F(ScrollViewWithBarTest, ContentThatFitsShowsNoBar) {
    auto scroll = view(300);
    ASSERT_NE(scroll->getBar(), nullptr);
    EXPECT_FALSE(scroll->getBar()->isVisible());
    EXPECT_FALSE(scroll->getTrack()->isVisible());
    EXPECT_EQ(scroll->getBar()->getParent(), scroll.get());  // not in the scrolling content

    // The limit is strict: equal heights need no bar.
    scroll->setInnerContainerSize({1000, 500});  // exactly the view's height
    EXPECT_FALSE(scroll->getBar()->isVisible());
    scroll->setInnerContainerSize({1000, 2000});
    EXPECT_TRUE(scroll->getBar()->isVisible());
    scroll->setInnerContainerSize({1000, 100});
    EXPECT_FALSE(scroll->getTrack()->isVisible());
}

TEST_F(ScrollViewWithBarTest, BarShowsTheVisibleShareAndFollowsTheContent) {
    auto scroll = view(2000);
    auto* track = scroll->getTrack();
    auto* bar = scroll->getBar();
    ASSERT_TRUE(bar->isVisible());
    // The track leaves 8 free at each end.
    EXPECT_EQ(track->getContentSize(), engine::Size(15, 500 - 16));
    EXPECT_EQ(track->getAnchorPoint(), engine::Vec2(1, 0));
    EXPECT_EQ(track->getPosition(), engine::Vec2(999, 8));
    EXPECT_EQ(track->getColor(), engine::Color3B(235, 235, 235));
    EXPECT_EQ(track->getOpacity(), 100);
    EXPECT_FLOAT_EQ(bar->getContentSize().width, 12);
    // The bar's travel is 500 less 13 at each end, 474. A quarter of the content is visible, so
    // the bar is 118.5 long.
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 500.0f / 2000 * (500 - 26));
    // Half the difference between the widths 15 and 12 centres the bar on the track.
    EXPECT_FLOAT_EQ(bar->getPositionX(), 999 - 1.5f);
    EXPECT_EQ(bar->getColor(), engine::Color3B(172, 172, 172));
    // At the top the bar's top meets the travel's top.
    EXPECT_FLOAT_EQ(bar->getPositionY() + bar->getContentSize().height, 500 - 13);

    scroll->jumpToBottom();
    engine.advanceFrames(1);
    EXPECT_FLOAT_EQ(bar->getPositionY(), 13);

    // A drag upwards by 300 shows content further down: the bar moves down with it.
    scroll->jumpToTop();
    // The bar is read after a frame, so that it has followed the jump.
    engine.advanceFrames(1);
    const float top = bar->getPositionY();
    engine.touchDown({500, 100});
    engine.touchMove({500, 250});
    engine.touchMove({500, 400});
    engine.advanceFrames(1);
    // 300 of 2000 units of content are 15% of the travel, about 71 down.
    EXPECT_NEAR(bar->getPositionY(), top - 300.0f / 2000 * (500 - 26), 0.5f);
    engine.touchUp({500, 400});
}

}  // namespace
