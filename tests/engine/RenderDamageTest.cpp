#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/image/Image.h"
#include "engine/render/DrawNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/LayerGradient.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/text/Label.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"

namespace {

using engine::Color4B;
using engine::Image;

// A picture of one colour with a transparent left half and a half-transparent top row.
engine::RefPtr<engine::Texture> picture(int w, int h, const Color4B& color) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixel(x, y);
            p[0] = color.r;
            p[1] = color.g;
            p[2] = color.b;
            p[3] = x < w / 2 ? 0 : (y == 0 ? 128 : color.a);
        }
    }
    return engine::Texture::create(image);
}

int differingPixels(const Image& a, const Image& b, int tolerance = 0) {
    int count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (size_t k = 0; k < 4; ++k) {
            if (std::abs(a.rgba[i + k] - b.rgba[i + k]) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// A small device (200 × 400 pixels, two pixels a unit) with a scene of layers, a gradient,
// pictures, a label and lines. `renderer` draws frame after frame; a fresh renderer draws the
// same scene from nothing, which every later frame must equal.
class RenderDamageTest : public ::testing::Test {
protected:
    RenderDamageTest() : engine_(engine::DeviceProfile{200, 400, 160}) {
        engine_.director().setDesignWidth(100);
        renderer_ = engine::Renderer::create(200, 400, 2);
        auto& scene = engine_.scene();
        background_ = engine::LayerColor::create({240, 240, 240, 255}, 100, 200);
        scene.addChild(background_);
        auto gradient = engine::LayerGradient::create({255, 0, 0, 255}, {0, 0, 255, 128});
        gradient->setContentSize({100, 30});
        gradient->setPosition(0, 160);
        scene.addChild(gradient);
        sprite_ = engine::Sprite::createWithTexture(picture(20, 10, {0, 128, 0, 255}));
        sprite_->setPosition(30, 100);
        scene.addChild(sprite_);
        label_ = engine::Label::createWithSystemFont("Урок 1", "SegoeUI", 8);
        label_->setTextColor({20, 20, 20, 255});
        label_->setPosition(50, 60);
        scene.addChild(label_);
        auto lines = engine::DrawNode::create();
        lines->drawLine({5, 5}, {95, 40}, engine::Color4F(1, 0, 1, 1));
        scene.addChild(lines);
    }

    Image frame() {
        renderer_->renderScene(engine_.scene(), {0, 0, 0, 255});
        return renderer_->readPixels();
    }
    Image fromScratch() {
        auto fresh = engine::Renderer::create(200, 400, 2);
        fresh->renderScene(engine_.scene(), {0, 0, 0, 255});
        return fresh->readPixels();
    }
    int redrawnPixels() const {
        const auto& r = renderer_->getLastFrameStats().redrawn;
        return r.w * r.h;
    }

    testing_support::EngineHarness engine_;
    std::unique_ptr<engine::Renderer> renderer_;
    engine::RefPtr<engine::LayerColor> background_;
    engine::RefPtr<engine::Sprite> sprite_;
    engine::RefPtr<engine::Label> label_;
};

TEST_F(RenderDamageTest, AnUnchangedFrameIsNotDrawnAgain) {
    const Image first = frame();
    EXPECT_EQ(redrawnPixels(), 200 * 400);
    const Image second = frame();
    EXPECT_EQ(redrawnPixels(), 0);
    EXPECT_EQ(differingPixels(first, second), 0);
    // A new background colour is a change of every pixel.
    renderer_->renderScene(engine_.scene(), {9, 9, 9, 255});
    EXPECT_EQ(redrawnPixels(), 200 * 400);
}

TEST_F(RenderDamageTest, AChangeRedrawsItsAreaAndTheFrameEqualsOneDrawnFromScratch) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        int mostPixels;  // the redrawn rectangle stays this small
    };
    const Case cases[] = {
        {"sprite moved", [this] { sprite_->setPosition(36, 104); }, 60 * 40},
        {"sprite faded", [this] { sprite_->setOpacity(100); }, 50 * 30},
        {"sprite tinted",
         [this] {
             sprite_->setColor({255, 0, 0});
         },
         50 * 30},
        {"picture replaced in place",
         [this] {
             sprite_->setTexture(picture(20, 10, {0, 0, 200, 255}));
         },
         50 * 30},
        {"label text", [this] { label_->setString("Урок 22"); }, 200 * 60},
        {"layer colour",
         [this] {
             background_->setColor({200, 220, 255});
         },
         200 * 400},
        // The opaque background spares the rows it covers their clearing: where it no
        // longer reaches, or no longer hides what lies beneath, they are cleared again.
        {"background narrowed",
         [this] {
             background_->setContentSize({70, 200});
         },
         200 * 400},
        {"background made shorter",
         [this] {
             background_->setContentSize({100, 120});
         },
         200 * 400},
        {"background made translucent", [this] { background_->setOpacity(128); }, 200 * 400},
        {"node removed", [this] { sprite_->removeFromParent(); }, 50 * 30},
        {"node hidden", [this] { label_->setVisible(false); }, 200 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        frame();
        c.apply();
        const Image incremental = frame();
        EXPECT_GT(redrawnPixels(), 0);
        EXPECT_LE(redrawnPixels(), c.mostPixels);
        EXPECT_EQ(differingPixels(incremental, fromScratch()), 0);
    }
}

TEST_F(RenderDamageTest, WhatLiesUnderADimmingLayerIsKeptWhileItStaysTheSame) {
    // A popup: the whole screen dimmed by a see-through layer, a panel and a picture above.
    auto dimming = engine::LayerColor::create({0, 0, 0, 200}, 100, 200);
    engine_.scene().addChild(dimming);
    auto panel = engine::LayerColor::create({250, 250, 250, 255}, 60, 80);
    panel->setPosition(20, 60);
    engine_.scene().addChild(panel);
    auto above = engine::Sprite::createWithTexture(picture(20, 10, {200, 0, 0, 255}));
    above->setPosition(50, 100);
    engine_.scene().addChild(above);
    struct Step {
        const char* change;
        std::function<void()> apply;
        int mostPixels;    // the redrawn rectangle stays this small
        size_t mostDrawn;  // commands drawn: the three above the dimming once it is kept
    };
    const size_t all = 9;
    const Step steps[] = {
        {"first frame", [] {}, 200 * 400, all},
        // Steady beneath since the frame before: drawn whole once, to keep what lies beneath.
        {"picture above moved", [&] { above->setPosition(52, 100); }, 200 * 400, all},
        {"picture above moved again", [&] { above->setPosition(54, 102); }, 60 * 40, 2},
        {"frame drawn whole",
         [&] {
             renderer_->clear({1, 2, 3, 255});
         },
         200 * 400, 2},
        {"picture beneath moved", [&] { sprite_->setPosition(36, 104); }, 60 * 40, all},
        {"picture above moved after it", [&] { above->setPosition(50, 100); }, 200 * 400, all},
        {"dimming lighter", [&] { dimming->setOpacity(100); }, 200 * 400, all},
        {"picture above moved at last", [&] { above->setPosition(52, 104); }, 200 * 400, all},
        {"and again", [&] { above->setPosition(50, 104); }, 60 * 40, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        const Image incremental = frame();
        EXPECT_LE(redrawnPixels(), step.mostPixels);
        EXPECT_LE(renderer_->getLastFrameStats().drawn, step.mostDrawn);
        EXPECT_EQ(differingPixels(incremental, fromScratch()), 0);
    }
}

TEST_F(RenderDamageTest, ANewTextureNeverShowsTheFreedOneItMayReplace) {
    // Textures made and freed in turn may share an address; each must still show its own
    // pixels, not a copy prepared for the one before.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const uint8_t shade = static_cast<uint8_t>(40 * i);
        sprite_->setTexture(picture(20, 10, {shade, 0, 0, 255}));
        const Image image = frame();
        const uint8_t* p = image.pixel(70, 400 - 2 * 100);  // right half of the sprite
        EXPECT_EQ(p[0], shade);
    }
}

TEST_F(RenderDamageTest, ASavedFrameHoldsItsPixelsAndLeavesThemAsTheyWere) {
    const Image drawn = frame();
    testing_support::TempDir dir;
    for (const char* name : {"frame.png", "frame.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(renderer_->saveFrame(dir.file(name)));
        EXPECT_EQ(differingPixels(renderer_->readPixels(), drawn), 0);
        Image saved;
        ASSERT_TRUE(engine::ImageCodec::decodeFile(dir.file(name), saved));
        ASSERT_EQ(saved.width, 200);
        ASSERT_EQ(saved.height, 400);
        // PNG keeps every pixel; JPEG is near, but for a few around sharp edges.
        if (std::string(name).ends_with(".png")) {
            EXPECT_EQ(differingPixels(saved, drawn), 0);
        } else {
            EXPECT_LT(differingPixels(saved, drawn, 40), 200 * 400 / 50);
        }
    }
    // The next frame is drawn over what is still there: nothing changed, nothing redrawn.
    EXPECT_EQ(differingPixels(frame(), drawn), 0);
    EXPECT_EQ(redrawnPixels(), 0);
}

}  // namespace
