#include <gtest/gtest.h>

#include "engine/widgets/ScrollView.h"
#include "support/EngineHarness.h"

namespace {

using engine::ScrollView;
using engine::Vec2;

// A 400 × 300 vertical view at the origin over a 400 × 1300 inner container: positions run
// from -1000 (top shown) to 0 (bottom shown).
class ScrollViewTest : public ::testing::Test {
protected:
    ScrollViewTest() {
        view_ = ScrollView::create();
        view_->setContentSize({400, 300});
        view_->setInnerContainerSize({400, 1300});
    }
    void show() {
        engine_.scene().addChild(view_);
        engine_.advanceFrames(1);
    }
    float y() const { return view_->getInnerContainerPosition().y; }
    // A drag of `dy` in steps of 20 units, one frame apart.
    void drag(float dy) {
        Vec2 at(200, 150);
        engine_.touchDown(at);
        const int steps = static_cast<int>(std::abs(dy) / 20);
        for (int i = 0; i < steps; ++i) {
            at.y += dy > 0 ? 20 : -20;
            engine_.advanceFrames(1);
            engine_.touchMove(at);
        }
        engine_.touchUp(at);
    }

    testing_support::EngineHarness engine_;
    engine::RefPtr<ScrollView> view_;
};

TEST_F(ScrollViewTest, StartsAtTheTopAndJumps) {
    show();
    EXPECT_FLOAT_EQ(y(), -1000);
    view_->jumpToBottom();
    EXPECT_FLOAT_EQ(y(), 0);
    view_->jumpToPercentVertical(50);
    EXPECT_FLOAT_EQ(y(), -500);
    view_->jumpToTop();
    EXPECT_FLOAT_EQ(y(), -1000);
    view_->jumpToPercentVertical(250);  // clamped
    EXPECT_FLOAT_EQ(y(), 0);
}

TEST_F(ScrollViewTest, AnimatedScrollRunsOnTheEngineClock) {
    show();
    bool ended = false;
    view_->addEventListener([&](engine::Ref*, ScrollView::EventType event) {
        ended = ended || event == ScrollView::EventType::AUTOSCROLL_ENDED;
    });
    view_->scrollToBottom(1.0f, false);
    engine_.advanceSeconds(0.5);
    EXPECT_NEAR(y(), -500, 20);
    EXPECT_FALSE(ended);
    engine_.advanceSeconds(0.6);
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(view_->isAutoScrolling());
    view_->addEventListener(nullptr);
}

TEST_F(ScrollViewTest, PendingPositionWinsOverTheDefaultTopAtTheNextLayout) {
    view_->setInnerContainerPosition({0, -300});
    view_->setInnerContainerSize({400, 1600});  // the layout applies the pending position
    show();
    EXPECT_FLOAT_EQ(y(), -300);
    view_->setInnerContainerSize({400, 2000});  // no pending position: the top gap is kept
    EXPECT_FLOAT_EQ(y(), -300 - 400);
    view_->setInnerContainerPosition({0, -5000});
    view_->setContentSize({400, 400});  // pending, clamped to the new bounds
    EXPECT_FLOAT_EQ(y(), -1600);
}

TEST_F(ScrollViewTest, WithoutBounceADragStopsAtTheEnd) {
    view_->setBounceEnabled(false);
    view_->setInertiaScrollEnabled(false);
    show();
    drag(-200);  // down past the top
    EXPECT_FLOAT_EQ(y(), -1000);
    drag(200);
    EXPECT_NEAR(y(), -800, 21);
    engine_.advanceSeconds(1);
    EXPECT_NEAR(y(), -800, 21);  // no inertia: it stays where the finger left it
}

TEST_F(ScrollViewTest, BounceSpringsBackAndInertiaCarriesOn) {
    show();
    bool bounced = false;
    view_->addEventListener([&](engine::Ref*, ScrollView::EventType event) {
        bounced = bounced || event == ScrollView::EventType::BOUNCE_ENDED;
    });
    drag(-200);
    EXPECT_LT(y(), -1000);  // pulled past the top
    engine_.advanceSeconds(0.5);
    EXPECT_FLOAT_EQ(y(), -1000);
    EXPECT_TRUE(bounced);

    drag(200);
    const float released = y();
    engine_.advanceSeconds(0.3);
    EXPECT_GT(y(), released + 50);  // still moving after the finger left
    view_->addEventListener(nullptr);
}

}  // namespace
