/*
 * Checks the shared node builders: the no-network block with its retry, an invisible touch area,
 * the login field, smoothed copies of a node and the render target. Layout is compared by reading
 * the built nodes, and the drawing helpers by reading texels back from their textures. The retry
 * test also fixes an order: the block leaves the scene before the callback runs.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "engine/render/LayerColor.h"
#include "engine/render/TextureCache.h"
#include "engine/text/Label.h"
#include "ui/ExtendedRenderTexture.h"
#include "ui/NodeUtils.h"

namespace {

using ui_testing::near;

class NodeUtilsTest : public ui_testing::UiTest {
protected:
    // Finds a label anywhere below the root by its exact text, or returns null. Searching by text
    // keeps the tests free of the order in which children were added.
    engine::Label* labelWithText(const engine::Node& root, const std::string& text) {
        return dynamic_cast<engine::Label*>(root.findDescendant([&](const engine::Node& node) {
            auto* label = dynamic_cast<const engine::Label*>(&node);
            return label && label->getString() == text;
        }));
    }
    // Reads four bytes as red, green, blue, alpha. Row 0 is the top of the image, while node
    // coordinates grow upwards.
    static engine::Color4B texel(const engine::Image& image, int x, int y) {
        const uint8_t* p = image.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(NodeUtilsTest, DisconnectLayoutStacksTitleMessageAndRetry) {
    // The three colours go to the title, the message and the retry picture, in that order.
    auto block = NodeUtils::createDisconnectLayout({1000, 1200}, nullptr, true, {0, 0, 0},
                                                   {100, 100, 100}, {5, 170, 239});
    ASSERT_NE(block, nullptr);
    auto* message = labelWithText(*block, "Не удалось загрузить данные");
    auto* title = labelWithText(*block, "Нет сети");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(title, nullptr);
    // The expected sizes multiply a base size by 0.9 and 1.35: the message's 55 becomes 66.825.
    EXPECT_FLOAT_EQ(message->getSystemFontSize(), 55 * 0.9f * 1.35f);  // compact, phone
    EXPECT_FLOAT_EQ(title->getSystemFontSize(), 75 * 0.9f * 1.35f);
    EXPECT_EQ(message->getTextColor(), engine::Color4B(100, 100, 100, 255));
    EXPECT_EQ(title->getTextColor(), engine::Color4B(0, 0, 0, 255));
    // The message stands with its bottom at half of the block's height of 1200; the title sits 20
    // above the message's top.
    EXPECT_EQ(message->getPosition(), engine::Vec2(500, 600));
    EXPECT_EQ(message->getAnchorPoint(), engine::Vec2(0.5f, 0));
    EXPECT_FLOAT_EQ(title->getPositionY(), 600 + message->getContentSize().height + 20);

    auto large = NodeUtils::createDisconnectLayout({1000, 1200}, nullptr, false, {0, 0, 0},
                                                   {0, 0, 0}, {0, 0, 0});
    // The larger variant starts from 78 for the title instead of 75.
    EXPECT_FLOAT_EQ(labelWithText(*large, "Нет сети")->getSystemFontSize(), 78 * 0.9f * 1.35f);
}

TEST_F(NodeUtilsTest, RetryRemovesTheBlockBeforeTheRetryRuns) {
    int retries = 0;
    bool removedFirst = false;
    // The callback needs the block before createDisconnectLayout has returned it, so it reads this
    // pointer, which is filled in afterwards and must be set before the tap.
    engine::Node* blockSeen = nullptr;
    auto block = NodeUtils::createDisconnectLayout(
        {1000, 1200},
        [&] {
            ++retries;
            removedFirst = blockSeen->getParent() == nullptr;
            // A new failure shows a fresh block.
            engine.scene().addChild(NodeUtils::createDisconnectLayout(
                {1000, 1200}, nullptr, true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}));
        },
        true, {0, 0, 0}, {0, 0, 0}, {5, 170, 239});
    blockSeen = block.get();
    engine.scene().addChild(block);
    engine.advanceFrames(1);

    // The retry area: 220 × 184 hanging 125 below the message's bottom, holding the tinted
    // picture.
    auto* icon = block->findDescendant([](const engine::Node& node) {
        return dynamic_cast<const engine::Sprite*>(&node) != nullptr &&
               node.getParent() != nullptr && node.getParent()->getAnchorPoint().y == 1;
    });
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getColor(), engine::Color3B(5, 170, 239));
    EXPECT_FLOAT_EQ(icon->getContentSize().width * icon->getScaleX(), 220);
    // The block lies at the scene's origin, so world coordinates equal the block's own: the area's
    // top is at 600 - 125 = 475.
    const engine::Rect area = icon->getParent()->getWorldBoundingBox();
    EXPECT_FLOAT_EQ(area.size.width, 220);
    EXPECT_FLOAT_EQ(area.getMaxY(), 600 - 125);

    engine.tap({area.getMidX(), area.getMidY()});
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(removedFirst);
    // The local reference keeps the removed block alive, so it can still be asked for its parent.
    EXPECT_EQ(block->getParent(), nullptr);
    // The one child left is the fresh block added by the callback; removing the old one after the
    // callback, or clearing the scene, would break this flow.
    EXPECT_EQ(engine.scene().getChildrenCount(), 1u);
}

TEST_F(NodeUtilsTest, AlphaButtonAndLoginEditBoxHaveTheirSizes) {
    auto area = NodeUtils::createAlphaButton({300, 120}, {0.5f, 1});
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getContentSize(), engine::Size(300, 120));
    EXPECT_EQ(area->getAnchorPoint(), engine::Vec2(0.5f, 1));
    EXPECT_TRUE(area->isTouchEnabled());

    auto box = NodeUtils::createZintraLoginEditBox();
    ASSERT_NE(box, nullptr);
    // The field is the design width of 1536 less 300, and 125 × 1.35 = 168.75 high.
    EXPECT_EQ(box->getContentSize(), engine::Size(1536 - 300, 125 * 1.35f));
    EXPECT_EQ(box->getAnchorPoint(), engine::Vec2(0.5f, 1));
    EXPECT_EQ(box->getReturnType(), engine::EditBox::KeyboardReturnType::DONE);
    EXPECT_EQ(box->getInputMode(), engine::EditBox::InputMode::SINGLE_LINE);
    // The placeholder gives the display label something to show before its font size is read.
    box->setPlaceHolder(" E-mail");
    EXPECT_FLOAT_EQ(box->getDisplayLabel()->getSystemFontSize(), 57);  // int(50 × 0.85 × 1.35)
}

TEST_F(NodeUtilsTest, AntialiasedCopyHasTheScaledSizeAndStaysUpright) {
    // Red above blue, scaled by 2, placed away from the origin.
    auto node = engine::Node::create();
    node->setContentSize({40, 20});
    node->setScale(2);
    node->setPosition(300, 400);
    auto blue = engine::LayerColor::create({0, 0, 255, 255}, 40, 10);
    auto red = engine::LayerColor::create({255, 0, 0, 255}, 40, 10);
    // Moved up by its own height, red fills the upper half of the 40 × 20 node.
    red->setPosition(0, 10);
    node->addChild(blue);
    node->addChild(red);

    // Both variants must give the same size and orientation, so one set of checks serves for the
    // two.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        auto copy = pass == 1 ? NodeUtils::antialiasNode(*node) : NodeUtils::antialiasNode2x(*node);
        ASSERT_NE(copy, nullptr);
        // The node's scale is baked into the picture: 40 × 20 at scale 2 gives 80 × 40.
        EXPECT_EQ(copy->getContentSize(), engine::Size(80, 40));
        EXPECT_EQ(copy->getAnchorPoint(), engine::Vec2(0, 0));
        const auto& texture = copy->getTexture();
        EXPECT_TRUE(texture->isAntiAliasEnabled());
        const engine::Image& picture = texture->getImage();
        // A copy turned upside down would swap these two colours.
        EXPECT_TRUE(near(texel(picture, 40, 5), {255, 0, 0, 255}));   // top row: red
        EXPECT_TRUE(near(texel(picture, 40, 35), {0, 0, 255, 255}));  // bottom row: blue
    }
    // A node without a size has nothing to draw into and gives null.
    auto empty = engine::Node::create();
    EXPECT_EQ(NodeUtils::antialiasNode(*empty), nullptr);
}

TEST_F(NodeUtilsTest, RenderTargetHoldsStraightAlphaAndCanTakeInMore) {
    auto target = ExtendedRenderTexture::create(100, 50);
    ASSERT_NE(target, nullptr);
    // A zero side is refused with null.
    EXPECT_EQ(ExtendedRenderTexture::create(0, 10), nullptr);
    auto layer = engine::LayerColor::create({255, 0, 0, 128}, 100, 50);
    target->beginWithClear({0, 0, 0, 0});
    target->visitNode(*layer);
    target->end();
    const engine::Image& picture = target->getTexture()->getImage();
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 50);
    // Straight alpha keeps red at 255; a premultiplied result would hold about 128 there.
    EXPECT_TRUE(near(texel(picture, 50, 25), {255, 0, 0, 128}));

    // Twice the half-size: the full-size layer now covers the middle half only.
    target->setProjectionHalfSize(2, 2);
    // Clearing again matters: without it the first, full-size picture would still fill the corners
    // checked below.
    target->beginWithClear({0, 0, 0, 0});
    target->visitNode(*layer);
    target->end();
    const engine::Image& shrunk = target->getTexture()->getImage();
    EXPECT_TRUE(near(texel(shrunk, 50, 25), {255, 0, 0, 128}));
    // At half size the layer covers x from 25 to 75 and y from 12.5 to 37.5, so both corner points
    // stay transparent.
    EXPECT_EQ(texel(shrunk, 10, 5).a, 0);
    EXPECT_EQ(texel(shrunk, 90, 45).a, 0);
}

}  // namespace
