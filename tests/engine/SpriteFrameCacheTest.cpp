/*
 * Runs the sprite frame cache on small property-list sheets built as strings, one of which is also
 * saved to disk, loaded back and drawn. frameEntry builds the entry of one frame and sheet wraps
 * the joined entries into a whole document, which the tests hand to the cache under a sheet name.
 * The cache is a singleton shared by the tests, so the fixture's destructor empties it together
 * with the texture cache. The frames given as data lie on the fixture's texture, while the file
 * test lets the cache find its own picture.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"

namespace {

using engine::SpriteFrameCache;

// The arguments are pasted in without escaping, so they must not hold XML markup characters. The
// frame text is not checked either, which lets a test pass "nonsense" as a broken rectangle.
std::string frameEntry(const std::string& name, const std::string& frame, bool rotated,
                       const std::string& sourceSize) {
    return "<key>" + name + "</key><dict><key>frame</key><string>" + frame +
           "</string><key>offset</key><string>{0,0}</string><key>rotated</key>" +
           (rotated ? "<true/>" : "<false/>") +
           "<key>sourceColorRect</key><string>{{0,0},{1,1}}</string><key>sourceSize</key>"
           "<string>" +
           sourceSize + "</string></dict>";
}

// Takes one or more frameEntry results joined together. The texture name in the metadata must stay
// sheet.png, because the file test saves its picture under that name, and the size matches the 64
// by 32 images used here.
std::string sheet(const std::string& frames) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>frames</key><dict>" +
           frames +
           "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
           "<key>textureFileName</key><string>sheet.png</string><key>size</key>"
           "<string>{64,32}</string></dict></dict></plist>";
}

class SpriteFrameCacheTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so engine_ and texture_ still exist while the two
    // singletons let go of what they hold.
    ~SpriteFrameCacheTest() override {
        SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
    }
    // Must stay above texture_: members are built in this order and destroyed in reverse, so the
    // texture lives entirely within the life of the harness.
    testing_support::EngineHarness engine_;
    engine::RefPtr<engine::Texture> texture_ = engine::Texture::create(engine::Image(64, 32));
};

TEST_F(SpriteFrameCacheTest, ReadsFramesPlainAndRotated) {
    auto& cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithData(
        sheet(frameEntry("a.png", "{{2,4},{10,20}}", false, "{10,20}") +
              frameEntry("b.png", "{{30,0},{12,8}}", true, "{12,8}")),
        texture_, "sheet.plist"));
    auto a = cache.getSpriteFrameByName("a.png");
    auto b = cache.getSpriteFrameByName("b.png");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getRect(), engine::Rect(2, 4, 10, 20));
    EXPECT_FALSE(a->isRotated());
    EXPECT_TRUE(b->isRotated());
    // Width and height trade places for a rotated frame: listed as 12 by 8 at (30,0), it covers 8
    // by 12 in the texture. The sprite made from it still reports the upright 12 by 8.
    EXPECT_EQ(b->getSourceRect(), engine::Rect(30, 0, 8, 12));
    EXPECT_EQ(engine::Sprite::createWithSpriteFrameName("b.png")->getContentSize(),
              engine::Size(12, 8));

    // The local a still holds its frame here, so the failed lookup below shows that removal by
    // sheet name does not wait for frames to fall out of use.
    cache.removeSpriteFramesFromFile("sheet.plist");
    EXPECT_FALSE(cache.getSpriteFrameByName("a.png"));
    EXPECT_FALSE(engine::Sprite::createWithSpriteFrameName("a.png"));
}

TEST_F(SpriteFrameCacheTest, BrokenSheetAddsNothingAndKeepsEarlierFrames) {
    auto& cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithData(
        sheet(frameEntry("keep.png", "{{0,0},{4,4}}", false, "{4,4}")), texture_, "one"));
    // Starts only after the good sheet is in, so the message looked for at the end has to come
    // from a rejected one.
    engine::LogCapture log;
    // The second case puts the valid x.png ahead of the broken frame. Since x.png must be missing
    // afterwards, a sheet has to be taken whole or not at all.
    const std::string cases[] = {
        "<plist><dict><key>frames</key>",  // not XML
        sheet(frameEntry("x.png", "{{0,0},{4,4}}", false, "{4,4}") +
              frameEntry("bad.png", "nonsense", false, "{4,4}")),                  // a broken frame
        "<plist version=\"1.0\"><dict><key>metadata</key><dict/></dict></plist>",  // no frames
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(cache.addSpriteFramesWithData(text, texture_, "two"));
    }
    EXPECT_FALSE(cache.getSpriteFrameByName("x.png"));
    EXPECT_TRUE(cache.getSpriteFrameByName("keep.png"));
    EXPECT_TRUE(log.containsFragment("SpriteFrameCache:"));
}

TEST_F(SpriteFrameCacheTest, LoadsSheetFileWithItsTexture) {
    testing_support::TempDir dir;
    engine::Image picture(64, 32);
    // Paints columns 30 to 41 and rows 0 to 7 opaque red, exactly the {{30,0},{12,8}} rectangle of
    // the frame below.
    for (int y = 0; y < 8; ++y) {
        for (int x = 30; x < 42; ++x) {
            picture.pixel(x, y)[0] = 255;
            picture.pixel(x, y)[3] = 255;
        }
    }
    ASSERT_TRUE(engine::ImageCodec::save(picture, dir.file("sheet.png"), engine::ImageFormat::Png));
    ASSERT_TRUE(engine::FileSystem::getInstance().writeStringToFile(
        sheet(frameEntry("red.png", "{{30,0},{12,8}}", false, "{12,8}")), dir.file("sheet.plist")));
    auto& cache = SpriteFrameCache::getInstance();
    // No texture is passed in, so it has to come from the sheet.png named in the metadata, which
    // must already lie beside the sheet.
    ASSERT_TRUE(cache.addSpriteFramesWithFile(dir.file("sheet.plist")));
    auto sprite = engine::Sprite::createWithSpriteFrameName("red.png");
    ASSERT_TRUE(sprite);
    sprite->setAnchorPoint({0, 0});
    // Equal to the renderer's width, so the 12 units of the sprite should cover 12 pixels.
    engine_.director().setDesignWidth(1080);
    engine_.scene().addChild(sprite);
    auto renderer = engine::Renderer::create(1080, 1920, 1);
    renderer->renderScene(engine_.scene(), {0, 0, 0, 255});
    const engine::Image drawn = renderer->readPixels();
    // Image rows count from the top and the scene from the bottom: row 1915 of 1920 lies about 5
    // units up, inside the sprite's height of 8. Column 5 is within its width of 12, while column
    // 13 is past the edge and shows the black background.
    EXPECT_EQ(drawn.pixel(5, 1915)[0], 255);
    EXPECT_EQ(drawn.pixel(13, 1915)[0], 0);
}

TEST_F(SpriteFrameCacheTest, UnusedFramesGoAndASheetGoesOnlyWhole) {
    auto& cache = SpriteFrameCache::getInstance();
    const std::string two = frameEntry("a.png", "{{0,0},{4,4}}", false, "{4,4}") +
                            frameEntry("b.png", "{{4,0},{4,4}}", false, "{4,4}");
    ASSERT_TRUE(cache.addSpriteFramesWithData(sheet(two), texture_, "held.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithData(
        sheet(frameEntry("c.png", "{{0,0},{4,4}}", false, "{4,4}")), texture_, "free.plist"));
    // These two belong to no sheet, so each stands or falls alone: nothing holds alone.png, while
    // the local kept holds the other.
    cache.addSpriteFrame(engine::SpriteFrame::create(texture_, {0, 0, 2, 2}), "alone.png");
    cache.addSpriteFrame(engine::SpriteFrame::create(texture_, {0, 0, 2, 2}), "kept.png");
    // Only the frame of a.png is held by the sprite; b.png has no user of its own and survives
    // through their common sheet.
    auto sprite = engine::Sprite::createWithSpriteFrameName("a.png");
    auto kept = cache.getSpriteFrameByName("kept.png");

    cache.removeUnusedSpriteFrames();
    EXPECT_TRUE(cache.getSpriteFrameByName("a.png"));
    EXPECT_TRUE(cache.getSpriteFrameByName("b.png"));  // its sheet is still in use
    EXPECT_TRUE(cache.isSpriteFramesWithFileLoaded("held.plist"));
    EXPECT_FALSE(cache.getSpriteFrameByName("c.png"));
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("free.plist"));
    EXPECT_FALSE(cache.getSpriteFrameByName("alone.png"));
    EXPECT_TRUE(cache.getSpriteFrameByName("kept.png"));

    // With the last outside references dropped, the second pass has to remove the held sheet and
    // the single frame as well.
    sprite = nullptr;
    kept = nullptr;
    cache.removeUnusedSpriteFrames();
    EXPECT_FALSE(cache.getSpriteFrameByName("a.png"));
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("held.plist"));
    EXPECT_FALSE(cache.getSpriteFrameByName("kept.png"));
}

}  // namespace
