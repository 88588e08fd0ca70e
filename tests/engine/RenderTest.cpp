/*
 * Draws small scenes with the engine's renderer and checks single pixels of the picture read back.
 * A test builds nodes placed in design units and adds them to the harness's scene; render() then
 * draws that scene over opaque black and at() picks out a pixel. Scene y grows upwards from the
 * bottom while image rows count from the top, so a point y units high lies at row 400 - 2 * y. The
 * fixture holds the engine and the renderer for the length of one test.
 */
#include <gtest/gtest.h>

#include "engine/image/Image.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/LayerGradient.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"

namespace {

using engine::Color4B;
using engine::Image;

// A small device: 200 × 400 pixels on a 100-unit-wide design, so one unit is two pixels.
class RenderTest : public ::testing::Test {
protected:
    // The 200 pixel width over 100 units gives a scale of 2, so the 400 pixel height makes 200
    // units. The renderer gets the same size and the same 2, and the pixel numbers in the tests
    // rest on these agreeing.
    RenderTest() : engine_(engine::DeviceProfile{200, 400, 160}) {
        engine_.director().setDesignWidth(100);
        renderer_ = engine::Renderer::create(200, 400, 2);
    }

    // The clear colour is opaque black, so a pixel that nothing covered reads as (0, 0, 0, 255).
    // The tests use that value to show where a node ends.
    Image render() {
        renderer_->renderScene(engine_.scene(), {0, 0, 0, 255});
        return renderer_->readPixels();
    }
    // Takes a pixel's four bytes in the order red, green, blue, alpha. The coordinates are not
    // checked here, so they must lie inside the image.
    static Color4B at(const Image& image, int x, int y) {
        const uint8_t* p = image.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    // A picture of one colour with a differently coloured top-left pixel block.
    static engine::RefPtr<engine::Texture> marked(int w, int h) {
        Image image(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = image.pixel(x, y);
                // Integer halves: for 20 × 20 the red block is columns 0..9 and rows 0..9, and the
                // rest is green. With one corner marked, a flip in either direction brings green
                // to the top left.
                const bool corner = x < w / 2 && y < h / 2;
                p[0] = corner ? 255 : 0;
                p[1] = corner ? 0 : 255;
                p[2] = 0;
                p[3] = 255;
            }
        }
        return engine::Texture::create(image);
    }

    // Declared before the renderer, so it is destroyed after it: members go in reverse order.
    testing_support::EngineHarness engine_;
    std::unique_ptr<engine::Renderer> renderer_;
};

TEST_F(RenderTest, ColourLayerAndSpriteLandOnTheirPixels) {
    // 50 × 100 units become 100 × 200 pixels: columns 0..99 and rows 200..399.
    auto layer = engine::LayerColor::create({0, 0, 255, 255}, 50, 100);
    layer->setPosition(0, 0);
    engine_.scene().addChild(layer);
    auto sprite = engine::Sprite::createWithTexture(marked(20, 20));
    ASSERT_TRUE(sprite);
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(60, 150);  // pixels: columns 120..160, rows 60..100
    engine_.scene().addChild(sprite);

    const Image image = render();
    EXPECT_EQ(at(image, 10, 399), Color4B(0, 0, 255, 255));  // layer, bottom-left
    EXPECT_EQ(at(image, 99, 201), Color4B(0, 0, 255, 255));  // layer, its top-right pixel
    EXPECT_EQ(at(image, 101, 201), Color4B(0, 0, 0, 255));   // just outside
    EXPECT_EQ(at(image, 10, 190), Color4B(0, 0, 0, 255));    // above it
    // The 10 × 10 red block is drawn at twice its size, over columns 120..139 and rows 60..79.
    EXPECT_EQ(at(image, 125, 65), Color4B(255, 0, 0, 255));  // sprite: picture's top-left
    EXPECT_EQ(at(image, 155, 95), Color4B(0, 255, 0, 255));  // sprite: bottom-right
    EXPECT_EQ(at(image, 165, 80), Color4B(0, 0, 0, 255));    // right of the sprite
}

TEST_F(RenderTest, ATexturesNextPictureReplacesTheLastAtItsOwnSizeAndScaled) {
    // A video's pictures: an opaque one, then one with a transparent left half, then opaque
    // again, each drawn in the storage of the one before.
    const auto picture = [](uint8_t red, bool leftTransparent) {
        Image image(20, 20);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                uint8_t* p = image.pixel(x, y);
                p[0] = red;
                p[1] = 0;
                p[2] = 255;
                // The transparent half keeps its red and blue bytes, so a draw that ignored alpha
                // would show colour where black is expected.
                p[3] = leftTransparent && x < 10 ? 0 : 255;
            }
        }
        return image;
    };
    auto texture = engine::Texture::create(picture(10, false));
    // Both sprites share the one texture, so a single update() must change what both of them show.
    auto own = engine::Sprite::createWithTexture(texture);
    own->setAnchorPoint({0, 0});
    own->setPosition(0, 190);  // columns 0..20, rows 0..20
    own->setScale(0.5f);       // its own size: 20 × 20 pixels
    auto scaled = engine::Sprite::createWithTexture(texture);
    scaled->setAnchorPoint({0, 0});
    scaled->setPosition(50, 150);  // columns 100..140, rows 60..100
    engine_.scene().addChild(own);
    engine_.scene().addChild(scaled);
    // Red differs from frame to frame, which tells a new picture from a leftover one. The order
    // goes from opaque to transparent and back, so a state kept from the frame before would show
    // either way.
    const struct {
        uint8_t red;
        bool leftTransparent;
    } frames[] = {{10, false}, {200, true}, {90, false}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.red);
        texture->update(picture(f.red, f.leftTransparent));
        const Image image = render();
        const Color4B left =
            f.leftTransparent ? Color4B(0, 0, 0, 255) : Color4B(f.red, 0, 255, 255);
        EXPECT_EQ(at(image, 2, 2), left);
        EXPECT_EQ(at(image, 15, 15), Color4B(f.red, 0, 255, 255));
        // At two pixels per texel, column 104 shows texel 2 in the left half and column 135 shows
        // texel 17 in the right half.
        EXPECT_EQ(at(image, 104, 64), left);
        EXPECT_EQ(at(image, 135, 95), Color4B(f.red, 0, 255, 255));
    }
}

TEST_F(RenderTest, SpriteFlipOpacityAndColourChangeItsPixels) {
    struct Case {
        const char* name;
        bool flipX;
        bool flipY;
        uint8_t opacity;
        engine::Color3B tint;
        // The colour expected at pixel (5, 5), inside the quarter that is red when unflipped. At
        // opacity 128 over black, red becomes 255 * 128 / 255 = 128, and a tint of 128 gives the
        // same.
        Color4B topLeft;
    };
    const Case cases[] = {
        {"plain", false, false, 255, {255, 255, 255}, {255, 0, 0, 255}},
        {"flip x", true, false, 255, {255, 255, 255}, {0, 255, 0, 255}},
        {"flip y", false, true, 255, {255, 255, 255}, {0, 255, 0, 255}},
        {"half opacity", false, false, 128, {255, 255, 255}, {128, 0, 0, 255}},
        {"tinted", false, false, 255, {128, 128, 128}, {128, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the last case's sprite. Otherwise the half-opacity sprite would blend with the
        // green of the flipped one below it instead of with black.
        engine_.scene().removeAllChildren();
        auto sprite = engine::Sprite::createWithTexture(marked(20, 20));
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(0, 180);  // rows 0..40, columns 0..40
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        sprite->setOpacity(c.opacity);
        sprite->setColor(c.tint);
        engine_.scene().addChild(sprite);
        const Color4B got = at(render(), 5, 5);
        // The tolerance of 2 leaves room for rounding in the blend and the tint.
        EXPECT_NEAR(got.r, c.topLeft.r, 2);
        EXPECT_NEAR(got.g, c.topLeft.g, 2);
        EXPECT_EQ(got.b, c.topLeft.b);
    }
}

TEST_F(RenderTest, GradientDrawNodeAndClippingDraw) {
    auto gradient = engine::LayerGradient::create({255, 0, 0, 255}, {0, 0, 255, 255});
    // 100 units high is rows 200..399, so rows 202 and 398 lie close to the two ends and hold
    // nearly pure start and end colours.
    gradient->setContentSize({100, 100});
    engine_.scene().addChild(gradient);
    auto clip = engine::ClippingNode::create();
    clip->setContentSize({10, 10});
    clip->setPosition(0, 150);
    auto dots = engine::DrawNode::create();
    // The rectangle alone would cover columns 0..99 and rows 300..399 moved up by the clip's 150
    // units, that is rows 0..99. The clip leaves columns 0..19 and rows 80..99 of it.
    dots->drawSolidRect({0, 0}, {50, 50}, {1, 1, 1, 1});
    clip->addChild(dots);
    engine_.scene().addChild(clip);

    const Image image = render();
    const Color4B top = at(image, 100, 202);
    const Color4B bottom = at(image, 100, 398);
    EXPECT_GT(top.r, 240);
    EXPECT_LT(top.b, 15);
    EXPECT_GT(bottom.b, 240);
    EXPECT_LT(bottom.r, 15);
    EXPECT_EQ(at(image, 10, 95), Color4B(255, 255, 255, 255));  // inside the clip
    EXPECT_EQ(at(image, 30, 95), Color4B(0, 0, 0, 255));        // cut off by the clip
}

TEST_F(RenderTest, NineSliceKeepsCornersAndStretchesTheCentre) {
    Image picture(30, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            uint8_t* p = picture.pixel(x, y);
            // A red border 10 pixels wide around a green centre of 10 × 10. Blue is not set, and
            // the checks below look at red or green alone.
            const bool border = x < 10 || x >= 20 || y < 10 || y >= 20;
            p[0] = border ? 255 : 0;
            p[1] = border ? 0 : 255;
            p[3] = 255;
        }
    }
    auto panel = engine::Scale9Sprite::createWithSpriteFrame(
        engine::SpriteFrame::create(engine::Texture::create(picture), engine::Rect(0, 0, 30, 30)));
    ASSERT_TRUE(panel);
    panel->setCapInsets({10, 10, 10, 10});
    panel->setContentSize({90, 60});
    panel->setAnchorPoint({0, 0});
    engine_.scene().addChild(panel);  // pixels 0..180 wide, rows 280..400

    const Image image = render();
    EXPECT_EQ(at(image, 10, 390).r, 255);  // corner: 20 pixels of border
    EXPECT_EQ(at(image, 30, 390).r, 255);
    // The border stays 10 units, or 20 pixels, so the centre spans columns 20..159. Stretching the
    // whole picture evenly would widen the border to 60 pixels and make column 45 red.
    EXPECT_EQ(at(image, 45, 340).g, 255);  // the stretched centre
    EXPECT_EQ(at(image, 170, 340).r, 255);
}

TEST_F(RenderTest, RenderTextureKeepsWhatWasDrawnIntoIt) {
    auto canvas = engine::RenderTexture::create(20, 20);
    ASSERT_TRUE(canvas);
    // The dot is not a child of the scene. It is drawn by hand between beginWithClear() and end(),
    // and the image is read after end().
    auto dot = engine::LayerColor::create({255, 255, 0, 255}, 10, 10);
    canvas->beginWithClear({0, 0, 0, 0});
    canvas->visitNode(*dot);
    canvas->end();
    const Image picture = canvas->newImage();
    ASSERT_EQ(picture.width, 40);
    // 10 units are 20 pixels at the lower left of the 40 × 40 image: columns 0..19, rows 20..39.
    // The opposite corner keeps the transparent clear colour.
    EXPECT_EQ(at(picture, 5, 35), Color4B(255, 255, 0, 255));
    EXPECT_EQ(at(picture, 35, 5).a, 0);

    canvas->setPosition(0, 0);
    engine_.scene().addChild(canvas);
    EXPECT_EQ(at(render(), 5, 395), Color4B(255, 255, 0, 255));
}

TEST_F(RenderTest, CaptureScreenWritesThePngAndReports) {
    testing_support::TempDir dir;
    engine_.scene().addChild(engine::LayerColor::create({10, 20, 30, 255}, 100, 200));
    bool reported = false;
    // The capture is asked for before the frame is drawn, and the report is expected after one
    // render and one engine frame. The callback holds references to locals, which are still alive
    // then.
    renderer_->captureScreen(dir.file("shot.png"), [&](bool ok, const std::string& path) {
        reported = ok && path == dir.file("shot.png");
    });
    render();
    engine_.advanceFrames(1);
    ASSERT_TRUE(reported);
    Image saved;
    ASSERT_TRUE(engine::ImageCodec::decodeFile(dir.file("shot.png"), saved));
    EXPECT_EQ(saved.width, 200);
    EXPECT_EQ(saved.height, 400);
    EXPECT_EQ(at(saved, 100, 200), Color4B(10, 20, 30, 255));
}

}  // namespace
