#include <gtest/gtest.h>

#include "engine/image/Image.h"
#include "engine/render/TextureCache.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

TEST(AsyncTextureTest, DecodesOnAWorkerAndHandsOverOnTheMainThread) {
    testing_support::EngineHarness engine;
    testing_support::TempDir dir;
    engine::Image picture(8, 4);
    picture.pixel(1, 1)[3] = 200;
    ASSERT_TRUE(engine::ImageCodec::save(picture, dir.file("p.png"), engine::ImageFormat::Png));
    auto& cache = engine::TextureCache::getInstance();

    std::vector<engine::RefPtr<engine::Texture>> loaded;
    int calls = 0;
    for (const std::string& name : {dir.file("p.png"), dir.file("missing.png")}) {
        cache.addImageAsync(name, [&](const engine::RefPtr<engine::Texture>& texture) {
            ++calls;
            loaded.push_back(texture);
        });
    }
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return calls == 2; }));
    cache.waitForAsyncLoads();
    ASSERT_EQ(loaded.size(), 2u);
    const auto& good = loaded[0] ? loaded[0] : loaded[1];
    ASSERT_TRUE(good);
    EXPECT_FALSE(loaded[0] && loaded[1]);  // the missing picture comes back as null
    EXPECT_EQ(good->getPixelsWide(), 8);
    EXPECT_EQ(good->getImage().pixel(1, 1)[3], 200);
    EXPECT_EQ(cache.getTextureForKey(dir.file("p.png")), good);

    // Cached: handed over in a later task, not from inside the call.
    bool again = false;
    cache.addImageAsync(dir.file("p.png"),
                        [&](const engine::RefPtr<engine::Texture>& t) { again = t == good; });
    EXPECT_FALSE(again);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return again; }));
    cache.removeAllTextures();
}

}  // namespace
