/*
 * Checks the loading bar, the check box and the texture cache. Each test creates its own
 * EngineHarness as the first local, so the engine exists before the widgets and outlives them. The
 * texture cache is a singleton, reached through getInstance, so the loading bar test empties it
 * when done.
 */
#include <gtest/gtest.h>

#include "engine/image/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LoadingBar.h"
#include "support/EngineHarness.h"

namespace {

TEST(LoadingBarTest, PercentIsClampedAndSetsTheShownPart) {
    testing_support::EngineHarness engine;
    engine::TextureCache::getInstance().addImage(engine::Image(100, 10), "bar.png");
    auto bar = engine::LoadingBar::create("bar.png", 30);
    ASSERT_TRUE(bar);
    bar->setScale9Enabled(true);
    bar->setContentSize({400, 20});
    struct Case {
        float percent;
        float shownWidth;
    };
    // The widths are shares of the 400 set above, not of the 100 pixel picture: 30 percent gives
    // 120. The values -5 and 250 are clamped to 0 and 100 percent.
    for (const Case& c : {Case{30, 120}, Case{-5, 0}, Case{100, 400}, Case{250, 400}}) {
        SCOPED_TRACE(c.percent);
        bar->setPercent(c.percent);
        EXPECT_FLOAT_EQ(bar->getShownRect().size.width, c.shownWidth);
    }
    bar->setDirection(engine::LoadingBar::Direction::RIGHT);
    bar->setPercent(25);
    // Filling now starts at the right edge: 25 percent is 100 wide, so the shown part begins at
    // 400 - 100 = 300.
    EXPECT_FLOAT_EQ(bar->getShownRect().origin.x, 300);
    engine::TextureCache::getInstance().removeAllTextures();
}

TEST(CheckBoxTest, TapTogglesAndReports) {
    testing_support::EngineHarness engine;
    auto box = engine::CheckBox::create();
    box->setContentSize({50, 50});
    box->setPosition(100, 100);
    engine.scene().addChild(box);
    std::vector<engine::CheckBox::EventType> events;
    box->addEventListener(
        [&](engine::Ref*, engine::CheckBox::EventType e) { events.push_back(e); });
    engine.tap({100, 100});
    engine.tap({100, 100});
    // Lands outside the box, so it must add no third event.
    engine.tap({300, 300});
    EXPECT_EQ(events,
              (std::vector<engine::CheckBox::EventType>{engine::CheckBox::EventType::SELECTED,
                                                        engine::CheckBox::EventType::UNSELECTED}));
    // The two taps left the box unselected, so a tap that still got through would show up as
    // selected.
    box->setEnabled(false);
    engine.tap({100, 100});
    EXPECT_FALSE(box->isSelected());
}

TEST(TextureCacheTest, RemovesOnlyUnusedTextures) {
    testing_support::EngineHarness engine;
    auto& cache = engine::TextureCache::getInstance();
    auto held = cache.addImage(engine::Image(2, 2), "held");
    // The returned reference is dropped at once, leaving the cache as the only owner, while held
    // keeps the other texture in use.
    cache.addImage(engine::Image(2, 2), "loose");
    cache.removeUnusedTextures();
    EXPECT_TRUE(cache.getTextureForKey("held"));
    EXPECT_FALSE(cache.getTextureForKey("loose"));
    // Removal by key takes no account of use: the local held still owns this texture, yet its
    // entry goes.
    cache.removeTextureForKey("held");
    EXPECT_FALSE(cache.getTextureForKey("held"));
    EXPECT_FALSE(cache.addImage("/nonexistent/picture.png"));
}

}  // namespace
