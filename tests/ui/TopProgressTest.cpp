/*
 * Checks a segmented progress bar both by its state (marker indexes, sprite positions, textures,
 * child count) and by the pixels of a rendered scene. Tests that read pixels put the bar at y =
 * 1000 and add it to the running scene before render(), because the sample points are world
 * coordinates. Correct answers fill steps from the left and wrong ones colour steps from the
 * right, while both move the current index on. The expected geometry is recomputed here from the
 * bar width and the gap, so a layout change in the widget must be mirrored in these formulas.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "engine/render/TextureCache.h"
#include "engine/text/Label.h"
#include "ui/TopProgress.h"

namespace {

using ui_testing::near;

const engine::Color4B kFilled(106, 191, 115, 255);
const engine::Color4B kEmpty(233, 239, 222, 255);
const engine::Color4B kWrong(209, 80, 71, 255);
// The design is 1536 units wide and the bar leaves 75 free on either side, which gives 1386. The
// same 75 returns as the x offset in the position checks.
constexpr float kBarWidth = 1536 - 150;

class TopProgressTest : public ui_testing::UiTest {
protected:
    // The colour shown in the middle of step `i` of a bar of `steps` steps with 6-unit gaps,
    // the bar placed at y = 1000.
    engine::Color4B stepColour(const engine::Image& picture, int steps, int i) const {
        // For 10 steps the 9 gaps take 54 units, so a step is (1386 − 54) / 10 = 133.2 wide and
        // step 2 is sampled at x = 75 + 139.2 × 2 + 66.6 = 420. The y of 1045 is the middle of the
        // 90-unit-high widget.
        const float width = (kBarWidth - static_cast<float>(steps - 1) * 6) / steps;
        return pixelAt(picture, {75 + (width + 6) * static_cast<float>(i) + width / 2, 1045});
    }
    static bool shows(const TopProgress::CutOffInfo& marker, const std::string& picture) {
        // Compares texture identity, not content, so it relies on the cache handing out one
        // texture per path.
        return marker.sprite->getTexture() == engine::TextureCache::getInstance().addImage(picture);
    }
};

TEST_F(TopProgressTest, CalcMinIndexIsTheStepWhereTheShareIsReached) {
    // The wanted index is the first i with (i + 1) / total at or above the fraction: 0.75 of 3 is
    // 2.25, so three steps are needed and the index is 2. Since 0.3f lies slightly above 0.3,
    // rounding an exact product up would give 3 for ten steps instead of 2. A total of 0 must give
    // 0.
    const struct {
        float fraction;
        int total;
        int want;
    } cases[] = {
        {0.3f, 1, 0},  {0.3f, 10, 2}, {0.6f, 10, 5}, {0.9f, 10, 8},
        {0.75f, 4, 2}, {0.75f, 3, 2}, {0.3f, 3, 0},  {0.5f, 0, 0},
        {0.9f, 7, 6},  {0.6f, 5, 2},  {0.3f, 20, 5}, {0.75f, 2000, 1499},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fraction) + " of " + std::to_string(c.total));
        EXPECT_EQ(TopProgress::calcMinIndex(c.fraction, c.total), c.want);
    }
}

TEST_F(TopProgressTest, MarkersSitOverTheirStepsAndShowHowTheyWereReached) {
    auto stars = TopProgress::create(TopProgress::StarSteps, 10, -1);
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->getContentSize(), engine::Size(1536, 90));
    const auto& markers = stars->getMarkers();
    ASSERT_EQ(markers.size(), 3u);
    const float width = (kBarWidth - 9 * 6) / 10;
    const int steps[] = {2, 5, 8};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(markers[k].index, steps[k]);
        EXPECT_FLOAT_EQ(markers[k].sprite->getPositionX(),
                        width / 2 + (width + 6) * static_cast<float>(steps[k]) + 75);
        EXPECT_FLOAT_EQ(markers[k].sprite->getPositionY(), 45);
        EXPECT_TRUE(shows(markers[k], "res/star_progress.png"));
    }
    for (int i = 0; i < 3; ++i) {
        stars->addCorrect();
    }
    stars->addWrong();
    stars->addWrong();
    // Starting from −1, three correct and two wrong answers lead to 4, so a wrong answer advances
    // the position although it fills nothing on the left.
    EXPECT_EQ(stars->getCurrent(), 4);
    EXPECT_TRUE(shows(markers[0], "res/star_progress_a.png"));  // step 2 < 3 filled
    EXPECT_TRUE(shows(markers[1], "res/star_progress.png"));
    EXPECT_TRUE(shows(markers[2], "res/star_progress_w.png"));  // step 8 ≥ 10 − 2 wrong

    auto exam = TopProgress::create(TopProgress::ExamSteps, 4, -1);
    ASSERT_EQ(exam->getMarkers().size(), 1u);
    EXPECT_EQ(exam->getMarkers()[0].index, 2);
    EXPECT_TRUE(shows(exam->getMarkers()[0], "res/exam_progress.png"));
    EXPECT_TRUE(TopProgress::create(0, 4, -1)->getMarkers().empty());
}

TEST_F(TopProgressTest, FilledStepsGrowFromTheLeftAndWrongOnesFromTheRight) {
    auto bar = TopProgress::create(0, 10, 2);  // steps 0-2 start filled
    bar->setPosition(0, 1000);
    engine.scene().addChild(bar);
    // These move the current index to 4, yet steps 3 and 4 must stay empty: the fill follows
    // correct answers, not the position.
    bar->addWrong();
    bar->addWrong();
    auto picture = render();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const engine::Color4B want = i < 3 ? kFilled : i >= 8 ? kWrong : kEmpty;
        EXPECT_TRUE(near(stepColour(picture, 10, i), want));
    }
    // The widget's white shows in the gaps and around the bar.
    EXPECT_TRUE(near(pixelAt(picture, {30, 1045}), {255, 255, 255, 255}));

    bar->reset();
    picture = render();
    EXPECT_TRUE(near(stepColour(picture, 10, 0), kEmpty));
    EXPECT_TRUE(near(stepColour(picture, 10, 9), kEmpty));
}

TEST_F(TopProgressTest, TooManyStepsForGapsAreDrawnWithoutThem) {
    auto exam = TopProgress::create(TopProgress::ExamSteps, 2000, -1);
    ASSERT_NE(exam, nullptr);
    const float width = kBarWidth / 2000;  // no gap: (bar − 1999 × 6) / 2000 is below 1
    // Here width is 0.693, which puts the marker at 0.3465 + 0.693 × 1499 + 75, about 1114.15.
    EXPECT_FLOAT_EQ(exam->getMarkers()[0].sprite->getPositionX(), width / 2 + width * 1499 + 75);

    auto none = TopProgress::create(0, 0, -1);  // no steps at all: nothing to divide by
    ASSERT_NE(none, nullptr);
    // Nothing is asserted afterwards; the check is that updating a bar without steps returns
    // normally.
    none->addCorrect();
}

TEST_F(TopProgressTest, KnowledgeStepsEndInATestBlock) {
    auto bar = TopProgress::create(TopProgress::KnowledgeSteps, 4, 0);
    bar->setPosition(0, 1000);
    engine.scene().addChild(bar);
    auto* label = dynamic_cast<engine::Label*>(bar->getChildByName("test_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Тест");
    EXPECT_EQ(label->getSystemFontName(), "SegoeUI-Bold");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 40 * 0.9f * 1.35f);
    // The test block takes the last 200 units of the bar, so its caption is centred 100 units
    // before the bar's right end.
    EXPECT_EQ(label->getPosition(), engine::Vec2(75 + kBarWidth - 100, 45));
    EXPECT_EQ(label->getTextColor(), engine::Color4B(0, 0, 0, 255));  // not reached yet
    // Three steps share the bar but its last 200 units.
    const float width = (kBarWidth - 200 - 6 * 3) / 3;
    auto picture = render();
    EXPECT_TRUE(near(pixelAt(picture, {75 + width / 2, 1045}), kFilled));
    EXPECT_TRUE(near(pixelAt(picture, {75 + (width + 6) * 2 + width / 2, 1045}), kEmpty));
    // Samples 10 units inside the block's left edge, well away from the caption's centre, and at y
    // = 1018, low in the widget, to show that the block reaches further down than the middle line.
    EXPECT_TRUE(near(pixelAt(picture, {75 + kBarWidth - 190, 1018}), kEmpty));  // full height

    bar->addCorrect();
    bar->addCorrect();
    bar->addCorrect();  // current 3 = the test
    // Looked up again by name because a redraw may replace the caption; the child count below then
    // catches an old one left behind.
    label = dynamic_cast<engine::Label*>(bar->getChildByName("test_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(bar->getChildrenCount(), 3u);  // background, bar and one caption
    EXPECT_EQ(label->getTextColor(), engine::Color4B(255, 255, 255, 255));
    picture = render();
    EXPECT_TRUE(near(pixelAt(picture, {75 + kBarWidth - 190, 1018}), kFilled));
}

}  // namespace
