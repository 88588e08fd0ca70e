/*
 * Checks a circular progress display by its child nodes and by rendered pixels. Below a hundred it
 * holds a ring and a percent label, which later values update in place. At a hundred both give way
 * to one finished picture, and a lower value afterwards builds them anew, so pointers to ring or
 * label must be fetched again after crossing that border.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "engine/render/TextureCache.h"
#include "ui/CircleProgress.h"

namespace {

using ui_testing::near;

class CircleProgressTest : public ui_testing::UiTest {
protected:
    // Colours and font are set before the first setPercent, the call after which ring and label
    // are there. The square spans 400 to 600 across and 800 to 1000 up, so its centre is at (500,
    // 900).
    engine::RefPtr<CircleProgress> ring() {
        auto progress = CircleProgress::create();
        progress->setContentSize({200, 200});
        progress->setPosition(400, 800);
        progress->ringColor = {101, 178, 137};
        progress->labelColor = {0, 0, 0};
        progress->labelFontName = "SegoeUI";
        progress->labelFontSize = 40;
        engine.scene().addChild(progress);
        return progress;
    }
};

TEST_F(CircleProgressTest, RingFillsClockwiseFromTwelveUpToThePercent) {
    auto progress = ring();
    progress->setPercent(40.7f);
    ASSERT_NE(progress->getRing(), nullptr);
    ASSERT_NE(progress->getPercentLabel(), nullptr);
    // The fraction is cut off, not rounded: 40.7 reads "40%".
    EXPECT_EQ(progress->getPercentLabel()->getString(), "40%");
    EXPECT_EQ(progress->getPercentLabel()->getSystemFontSize(), 40);
    EXPECT_FLOAT_EQ(progress->getRing()->getContentSize().height * progress->getRing()->getScaleY(),
                    200);
    EXPECT_EQ(progress->getRing()->getPosition(), engine::Vec2(100, 100));

    // Hidden so that the text stays out of the picture; the flag must also outlast the next
    // setPercent.
    progress->setPercentLabelVisible(false);
    const auto picture = render();
    // The ring's right side (a quarter turn) is filled; its left side (three quarters) is not.
    const auto filled = pixelAt(picture, {400 + 190, 900});
    const auto unfilled = pixelAt(picture, {400 + 10, 900});
    EXPECT_TRUE(near(filled, {101, 178, 137, 255}, 8));
    EXPECT_GT(unfilled.r, filled.r + 60);  // mostly white showing through
    EXPECT_LT(unfilled.g, 255);

    auto* sameRing = progress->getRing();
    progress->setPercent(55);
    // The same node is kept between two values below a hundred.
    EXPECT_EQ(progress->getRing(), sameRing);
    EXPECT_EQ(progress->getPercentLabel()->getString(), "55%");
    EXPECT_FALSE(progress->getPercentLabel()->isVisible());
}

TEST_F(CircleProgressTest, AHundredShowsTheFinishedPictureAndLaterValuesANewRing) {
    auto progress = ring();
    progress->setPercent(30);
    progress->setPercent(100);
    EXPECT_EQ(progress->getRing(), nullptr);
    EXPECT_EQ(progress->getPercentLabel(), nullptr);
    // The finished picture replaces both children, so nothing of the ring may stay behind it.
    ASSERT_EQ(progress->getChildrenCount(), 1u);
    auto* finished = dynamic_cast<engine::Sprite*>(progress->getChildren()[0].get());
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->getTexture(),
              engine::TextureCache::getInstance().addImage("res/exam_progress_a.png"));
    // The picture is scaled to the height of the control, whatever the size of its texture.
    EXPECT_FLOAT_EQ(finished->getContentSize().height * finished->getScaleY(), 200);
    EXPECT_EQ(finished->getPosition(), engine::Vec2(100, 100));

    progress->setPercent(250);  // still finished
    EXPECT_EQ(progress->getChildrenCount(), 1u);

    progress->setPercent(12);
    ASSERT_NE(progress->getRing(), nullptr);
    EXPECT_EQ(progress->getPercentLabel()->getString(), "12%");
    // Ring and label only: the finished picture has to be gone.
    EXPECT_EQ(progress->getChildrenCount(), 2u);

    progress->setPercent(-5);  // nonsense values show as nothing done
    EXPECT_EQ(progress->getPercentLabel()->getString(), "0%");
    // NaN compares false with everything, so a plain range check could let it through to the
    // label.
    progress->setPercent(std::nanf(""));
    EXPECT_EQ(progress->getPercentLabel()->getString(), "0%");
}

}  // namespace
