/*
 * Checks a ring-shaped percent chart by sampling rendered pixels at points around its centre, and
 * its label by reading the node. Each sample gets a chart of its own, built, styled with a percent
 * and rendered by the fixture.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "ui/Ovalprogress.h"

namespace {

using ui_testing::near;

const engine::Color4B kGreen(0, 204, 0, 255);
const engine::Color4B kGrey(204, 204, 204, 255);
const engine::Color4B kWhite(255, 255, 255, 255);

class OvalprogressTest : public ui_testing::UiTest {
protected:
    // The former chart is removed first, or it would be drawn under the new one. The label belongs
    // to the chart in the scene, so the stored pointer is good only until the next call.
    engine::Image chart(int percent) {
        auto oval = Ovalprogress::create();
        oval->setPosition(500, 1000);
        oval->setpercents(percent);
        label = oval->getLabel();
        engine.scene().removeAllChildren();
        engine.scene().addChild(oval);
        return render();
    }
    engine::Label* label = nullptr;
};

TEST_F(OvalprogressTest, SectorCoversThePercentClockwiseFromTwelve) {
    // Points about 68 from the centre lie on the ring; (30, 35), about 46 away, is in the hole.
    // Small offsets of 3 or 5 test just beside a sector's edge. 140 draws like 100, and -20 like
    // 0.
    const struct {
        int percent;
        engine::Vec2 point;  // on the ring, relative to the centre
        engine::Color4B want;
    } cases[] = {
        {0, {0, 68}, kGrey},     {0, {5, 68}, kGrey},     {0, {-68, 0}, kGrey},
        {50, {68, 0}, kGreen},   {50, {-5, -68}, kGrey},  {50, {-68, 0}, kGrey},
        {75, {0, -68}, kGreen},  {75, {-68, -5}, kGreen}, {75, {-68, 5}, kGrey},
        {100, {-68, 3}, kGreen}, {25, {48, 48}, kGreen},  {25, {48, -48}, kGrey},
        {50, {30, 35}, kWhite},  {140, {-68, 3}, kGreen}, {-20, {68, 0}, kGrey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + " at " + std::to_string(c.point.x) + "," +
                     std::to_string(c.point.y));
        const auto picture = chart(c.percent);
        EXPECT_TRUE(near(pixelAt(picture, engine::Vec2(500, 1000) + c.point), c.want, 6));
    }
}

TEST_F(OvalprogressTest, LabelShowsThePercentInTheHole) {
    chart(42);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "42 %");
    // The chart's own origin is its centre.
    EXPECT_EQ(label->getPosition(), engine::Vec2(0, 0));
    EXPECT_EQ(label->getTextColor(), engine::Color4B(50, 50, 50, 255));
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 30 * 0.9f * 1.35f);
}

}  // namespace
