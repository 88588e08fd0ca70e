#include <gtest/gtest.h>

#include <vector>

#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollView.h"
#include "support/EngineHarness.h"

namespace {

using engine::Widget;
using Event = Widget::TouchEventType;

// A 200 × 100 button centred at (300, 300), recording its events and whether the finger was
// inside at each.
class ButtonTest : public ::testing::Test {
protected:
    ButtonTest() {
        button_ = engine::Button::create();
        button_->setContentSize({200, 100});
        button_->setPosition(300, 300);
        button_->setTitleText("Войти");
        button_->addTouchEventListener([this](engine::Ref* sender, Event event) {
            events_.push_back(event);
            inside_.push_back(static_cast<engine::Button*>(sender)->isHighlighted());
        });
        button_->addClickEventListener([this](engine::Ref*) { ++clicks_; });
        engine_.scene().addChild(button_);
    }

    // Declared before the engine: the engine's teardown cancels touches, which still report.
    std::vector<Event> events_;
    std::vector<bool> inside_;
    int clicks_ = 0;
    testing_support::EngineHarness engine_;
    engine::RefPtr<engine::Button> button_;
};

TEST_F(ButtonTest, TapInsideClicks) {
    engine_.tap({300, 300});
    EXPECT_EQ(events_, (std::vector<Event>{Event::BEGAN, Event::ENDED}));
    EXPECT_EQ(clicks_, 1);
    EXPECT_FALSE(button_->isHighlighted());
}

TEST_F(ButtonTest, FingerLeavingAndComingBackIsReportedOnMoves) {
    engine_.touchDown({300, 300});
    engine_.touchMove({600, 300});
    engine_.touchMove({310, 290});
    engine_.touchMove({600, 300});
    engine_.touchUp({600, 300});
    EXPECT_EQ(events_, (std::vector<Event>{Event::BEGAN, Event::MOVED, Event::MOVED, Event::MOVED,
                                           Event::CANCELED}));
    EXPECT_EQ(inside_, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(clicks_, 0);
}

TEST_F(ButtonTest, TouchOutsideOrDisabledIsIgnored) {
    engine_.tap({450, 300});  // just right of the button
    button_->setEnabled(false);
    engine_.tap({300, 300});
    EXPECT_TRUE(events_.empty());
    button_->setEnabled(true);
    button_->setTouchEnabled(false);
    engine_.tap({300, 300});
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(clicks_, 0);
}

TEST_F(ButtonTest, CancelledTouchEndsCancelled) {
    engine_.touchDown({300, 300});
    engine_.touchCancel();
    EXPECT_EQ(events_, (std::vector<Event>{Event::BEGAN, Event::CANCELED}));
}

TEST_F(ButtonTest, ZoomsWhilePressedOnlyWhenAsked) {
    engine_.touchDown({300, 300});
    EXPECT_FLOAT_EQ(button_->getTitleLabel()->getScale(), 1.1f);
    engine_.touchUp({300, 300});
    EXPECT_FLOAT_EQ(button_->getTitleLabel()->getScale(), 1.0f);
    button_->setPressedActionEnabled(false);
    engine_.touchDown({300, 300});
    EXPECT_FLOAT_EQ(button_->getTitleLabel()->getScale(), 1.0f);
}

TEST_F(ButtonTest, DragOverAButtonInAScrollViewScrollsAndCancelsTheButton) {
    button_->removeFromParent();
    auto list = engine::ScrollView::create();
    list->setContentSize({600, 400});
    list->setInnerContainerSize({600, 1200});
    list->setBounceEnabled(false);
    list->setInertiaScrollEnabled(false);
    list->addChild(button_);          // into the inner container
    button_->setPosition(300, 1000);  // on screen: inner starts at y = -800
    engine_.scene().addChild(list);
    engine_.advanceFrames(1);

    engine_.touchDown({300, 200});
    engine_.touchMove({300, 180});
    engine_.touchMove({300, 150});
    engine_.touchUp({300, 150});
    EXPECT_EQ(events_.front(), Event::BEGAN);
    EXPECT_EQ(events_.back(), Event::CANCELED);
    EXPECT_EQ(clicks_, 0);
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -800);  // already at the top: clamped

    engine_.touchDown({300, 200});
    engine_.touchMove({300, 230});
    engine_.touchMove({300, 300});
    engine_.touchUp({300, 300});
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -700);  // follows the finger
}

}  // namespace
