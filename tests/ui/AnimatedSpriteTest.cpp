/*
 * Drives a frame-by-frame sprite through single runs, loops, direct frame choice and loading by
 * name. The fixture registers numbered frames in the shared SpriteFrameCache, from which the
 * sprite collects its animation. The engine clock is then advanced by hand, and the frame on show
 * and the number of running actions tell what the sprite did.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "engine/image/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "ui/AnimatedSprite.h"

namespace {

class AnimatedSpriteTest : public ui_testing::UiTest {
protected:
    // Frames "test/0000" … of one texture, leaving out `missing`.
    void addFrames(int count, int missing) {
        auto texture = engine::Texture::create(engine::Image(8, 8));
        for (int i = 0; i < count; ++i) {
            if (i == missing) {
                continue;
            }
            // The sprite finds its frames by this pattern: the animation's name, a slash and a
            // four-digit number from 0000.
            char name[32];
            std::snprintf(name, sizeof name, "test/%04d", i);
            auto frame = engine::SpriteFrame::create(texture, {0, 0, 8, 8});
            // A skipped number takes no slot here, so after a gap the index runs behind the number
            // in the name.
            frames.push_back(frame);
            engine::SpriteFrameCache::getInstance().addSpriteFrame(frame, name);
        }
    }
    std::vector<engine::RefPtr<engine::SpriteFrame>> frames;
};

TEST_F(AnimatedSpriteTest, AMissingFrameEndsTheAnimation) {
    addFrames(6, 3);
    auto sprite = AnimatedSprite::create("test");
    ASSERT_NE(sprite, nullptr);
    // Numbers 0 to 2 count; the gap at 3 hides 4 and 5 although both are in the cache.
    EXPECT_EQ(sprite->getFrameCount(), 3u);
    EXPECT_FLOAT_EQ(sprite->getScale(), 1.75f);  // low-resolution screens
    EXPECT_EQ(sprite->getSpriteFrame(), frames[0]);
    engine.scene().addChild(sprite);

    bool done = false;
    sprite->playcallback([&] { done = true; });
    std::vector<engine::SpriteFrame*> shown;
    for (int frame = 0; frame < 20; ++frame) {
        engine.advanceFrames(1);
        // A picture stays up for several engine frames, so only changes are recorded.
        if (shown.empty() || shown.back() != sprite->getSpriteFrame().get()) {
            shown.push_back(sprite->getSpriteFrame().get());
        }
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(shown, (std::vector<engine::SpriteFrame*>{frames[0].get(), frames[1].get(),
                                                        frames[2].get()}));
    sprite->setframe(4);  // there is a frame 0004, but it is no part of the animation
    // With 0003 left out, frames[3] is the one named "test/0004".
    EXPECT_EQ(sprite->getSpriteFrame(), frames[3]);
    sprite->setframe(77);  // none: unchanged
    EXPECT_EQ(sprite->getSpriteFrame(), frames[3]);
}

TEST_F(AnimatedSpriteTest, PlayRunsOnceAndLoopKeepsGoingUntilStopped) {
    addFrames(4, -1);
    auto sprite = AnimatedSprite::create("test");
    engine.scene().addChild(sprite);
    sprite->play();
    // The extra hundredth carries the clock past the last frame's end, so rounding cannot leave
    // the action running.
    engine.advanceSeconds(4 * AnimatedSprite::kSecondsPerFrame + 0.01);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[3]);

    sprite->playloop();
    engine.advanceSeconds(10 * AnimatedSprite::kSecondsPerFrame + 0.01);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    // Ten steps through four frames are two full rounds and two more steps: 10 mod 4 = 2.
    EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);
    sprite->play();  // replaces the loop rather than fighting it
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    sprite->stop();
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimatedSpriteTest, MascotSheetsLoadFromTheLowResolutionFolder) {
    auto mascot = AnimatedSprite::create("kovo_idle");
    ASSERT_NE(mascot, nullptr);
    EXPECT_GE(mascot->getFrameCount(), 2u);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded(
        "animations/sd/kovo_idle-0.plist"));
    // Loading into an existing sprite swaps its animation and renames it.
    EXPECT_TRUE(mascot->load("kovo_look"));
    EXPECT_EQ(mascot->getName(), "kovo_look");
    // A name without frames gives null instead of an empty sprite.
    EXPECT_EQ(AnimatedSprite::create("no_such_animation"), nullptr);
}

}  // namespace
