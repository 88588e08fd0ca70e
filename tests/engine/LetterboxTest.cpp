#include "engine/app/Letterbox.h"

#include <gtest/gtest.h>

namespace {

using engine::Letterbox;

TEST(LetterboxTest, TheFrameFitsWithItsAspectKeptAndCentred) {
    const struct {
        const char* what;
        engine::Size drawable;
        int x, y, width, height;
    } cases[] = {
        {"the window it opened with", {529, 940}, 0, 0, 529, 940},
        {"wider: bars left and right", {900, 700}, 253, 0, 394, 700},
        {"higher: bars above and below", {540, 1200}, 0, 120, 540, 960},
        {"high-DPI drawable of twice the pixels", {1058, 1880}, 0, 0, 1058, 1880},
        {"minimised to nothing", {0, 0}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Letterbox fit({1080, 1920}, c.drawable);
        EXPECT_EQ(fit.x(), c.x);
        EXPECT_EQ(fit.y(), c.y);
        EXPECT_EQ(fit.width(), c.width);
        EXPECT_EQ(fit.height(), c.height);
    }
}

TEST(LetterboxTest, PointsMapBackThroughTheSameFit) {
    const Letterbox fit({1080, 1920}, {900, 700});  // picture at x 253, 394 × 700
    const struct {
        const char* what;
        engine::Vec2 drawable;
        bool onPicture;
        engine::Vec2 frame;  // clamped to the frame
    } cases[] = {
        {"the picture's centre", {450, 350}, true, {540, 960}},
        {"its top-left corner", {253, 0}, true, {0, 0}},
        {"the left bar", {100, 350}, false, {0, 960}},
        {"the right bar", {800, 350}, false, {1079, 960}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fit.contains(c.drawable), c.onPicture);
        const engine::Vec2 frame = fit.clampToFrame(fit.toFrame(c.drawable));
        EXPECT_NEAR(frame.x, c.frame.x, 1.5f);
        EXPECT_NEAR(frame.y, c.frame.y, 1.5f);
    }
}

}  // namespace
