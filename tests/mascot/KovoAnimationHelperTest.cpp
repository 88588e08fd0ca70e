/*
 * Checks that preloading a mascot variant fills the shared texture cache with that variant's
 * sheets and that moving to another variant empties it of the old ones. The preload list changes
 * at once, while the pictures arrive asynchronously, so tests call finishAsyncLoads() before
 * counting them. Cache sizes are compared exactly, which exposes both leftover sheets and pictures
 * loaded twice.
 */
#include "mascot/KovoAnimationHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MascotTestEnvironment.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "mascot/Kovo.h"

namespace {

class KovoAnimationHelperTest : public MascotTestEnvironment {
protected:
    static engine::TextureCache& textures() { return engine::TextureCache::getInstance(); }
    static engine::RefPtr<engine::Texture> pictureOf(const std::string& base) {
        // Textures are keyed by full path, so the short name is resolved first; null means the
        // picture is not in the cache.
        return textures().getTextureForKey(
            engine::FileSystem::getInstance().fullPathForFilename(base + ".png"));
    }
    static std::vector<std::string> expectedList(const std::string& suffix) {
        std::vector<std::string> list;
        // Eight animations with three sheets each make the 24 textures counted below. Suffix "3"
        // with "_idle" and sheet 0 gives "animations/sd/kovo3_idle-0". The order matters, because
        // whole vectors are compared.
        for (const char* name : {"_answ_cor_1", "_answ_cor_2", "_answ_incor_1", "_answ_incor_2",
                                 "_idle_1", "_idle", "_speak_1", "_speak_2"}) {
            for (int sheet = 0; sheet < 3; ++sheet) {
                list.push_back("animations/sd/kovo" + suffix + name + "-" + std::to_string(sheet));
            }
        }
        return list;
    }
};

TEST_F(KovoAnimationHelperTest, PreloadsTheSheetsOfTheVariantInTheBackground) {
    KovoAnimationHelper::cacheAnimations(KovoAnimationHelper::KovoAnimationLastKnowledge);
    EXPECT_EQ(KovoAnimationHelper::getPreloadList(), expectedList("3"));
    finishAsyncLoads();
    EXPECT_EQ(textures().size(), 24u);
    for (const std::string& base : expectedList("3")) {
        SCOPED_TRACE(base);
        EXPECT_NE(pictureOf(base), nullptr);
    }

    // The mascot's frames take the preloaded pictures: nothing is decoded again.
    auto kovo = Kovo::create("3");
    ASSERT_NE(kovo, nullptr);
    kovo->correct();
    kovo->speek();
    EXPECT_EQ(textures().size(), 24u);
    // After speek() the name is one of the speaking animations, and its current frame must share
    // the texture of that animation's sheet 0.
    EXPECT_EQ(kovo->getSpriteFrame()->getTexture(),
              pictureOf("animations/sd/" + kovo->getName() + "-0"));
}

TEST_F(KovoAnimationHelperTest, TheNextPreloadFreesTheLastOne) {
    KovoAnimationHelper::cacheAnimations(KovoAnimationHelper::KovoAnimationLastKnowledge);
    finishAsyncLoads();
    {
        // The mascot is released at the end of this block, yet its frames stay in the frame cache,
        // as the next assertion confirms.
        auto kovo = Kovo::create("3");
        ASSERT_NE(kovo, nullptr);
    }
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance().getSpriteFrameByName("kovo3_idle/0000"));

    KovoAnimationHelper::cacheAnimations(KovoAnimationHelper::KovoAnimationOrdinary);
    EXPECT_EQ(KovoAnimationHelper::getPreloadList(), expectedList(""));
    // Checked before the new loads finish: the old frames and pictures go when the switch is made,
    // not when their replacements arrive.
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance().getSpriteFrameByName("kovo3_idle/0000"));
    for (const std::string& base : expectedList("3")) {
        SCOPED_TRACE(base);
        EXPECT_EQ(pictureOf(base), nullptr);
    }
    finishAsyncLoads();
    EXPECT_EQ(textures().size(), 24u);

    KovoAnimationHelper::clearAnimationCache();
    EXPECT_TRUE(KovoAnimationHelper::getPreloadList().empty());
    EXPECT_EQ(textures().size(), 0u);
}

TEST_F(KovoAnimationHelperTest, APictureFreedWhileLoadingIsDroppedWhenItArrives) {
    KovoAnimationHelper::cacheAnimations(KovoAnimationHelper::KovoAnimationTestLesson);
    // Clearing comes before any load is waited for, so a late arrival must not put its picture
    // back into the cache.
    KovoAnimationHelper::clearAnimationCache();
    finishAsyncLoads();
    EXPECT_EQ(textures().size(), 0u);
}

TEST_F(KovoAnimationHelperTest, SwitchingVariantsKeepsOnlyTheLastVariantsSheets) {
    const KovoAnimationHelper::KovoAnimationType types[] = {
        KovoAnimationHelper::KovoAnimationOrdinary, KovoAnimationHelper::KovoAnimationLastKnowledge,
        KovoAnimationHelper::KovoAnimationTestLesson};
    engine::RefPtr<Kovo> shown;
    for (int i = 0; i < 20; ++i) {
        const auto type = types[i % 3];
        KovoAnimationHelper::cacheAnimations(type);
        if (i % 2 == 0) {
            finishAsyncLoads();  // every other switch waits; the others free loads in flight
        }
        // On odd passes the mascot is created without waiting for the preload, and creation must
        // still succeed.
        shown = Kovo::create(KovoAnimationHelper::suffixFor(type));  // replaces the last one
        ASSERT_NE(shown, nullptr);
    }
    // Drops the last mascot before the count. The final pass, 19, is odd, so its loads are only
    // waited for here; 19 % 3 is 1, which selects LastKnowledge.
    shown = nullptr;
    finishAsyncLoads();
    EXPECT_EQ(textures().size(), 24u);
    for (const std::string& base : expectedList(KovoAnimationHelper::suffixFor(types[19 % 3]))) {
        EXPECT_NE(pictureOf(base), nullptr) << base;
    }
}

}  // namespace
