/*
 * Checks a button drawn from an option record: derived colours, raised look, overlays, gradient
 * and caption. The fixture's helper builds the button and puts it into the scene. The tests then
 * send touches or render a picture and compare child positions, overlay visibility, click counts
 * or pixels. Coordinates of touches and pixels are in the scene, those of the button's parts are
 * in the button.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "ui/ColorButton.h"

namespace {

using ui_testing::near;

class ColorButtonTest : public ui_testing::UiTest {
protected:
    // The button starts at (300, 600) and by default ends at (700, 800), so the touches at (500,
    // 700) hit its middle. A failed creation is passed on as null, for the caller to assert on.
    engine::RefPtr<ColorButton> add(const ColorButton::Option& option,
                                    const engine::Size& size = {400, 200}) {
        auto button = ColorButton::createWithOption(size, option);
        if (button) {
            button->setPosition(300, 600);
            engine.scene().addChild(button);
        }
        return button;
    }
};

TEST_F(ColorButtonTest, OptionHelpersDeriveBaseAndDisabledColours) {
    ColorButton::Option option;
    EXPECT_EQ(option.baseColor, engine::Color4B(166, 166, 166, 255));
    EXPECT_EQ(option.fontSize, 14);
    EXPECT_EQ(option.gradientDirection, engine::Vec2(0, -1));
    option.setColor({101, 178, 137, 200});
    EXPECT_EQ(option.startColor, option.endColor);
    // The base is half of each colour channel, rounded down, with alpha kept: 101, 178, 137 give
    // 50, 89, 68.
    EXPECT_EQ(option.baseColor, engine::Color4B(50, 89, 68, 200));
    EXPECT_EQ(option.disabledColor, engine::Color4B(0, 0, 0, 0));
    option.setGradient({255, 0, 0, 255}, {9, 201, 255, 255})
        .addText("Далее", 40, {255, 255, 255, 255}, "SegoeUI", true);
    // With a gradient the base follows the end colour: 9, 201, 255 give 4, 100, 127.
    EXPECT_EQ(option.baseColor, engine::Color4B(4, 100, 127, 255));
    EXPECT_EQ(option.text, "Далее");
    EXPECT_TRUE(option.centeredText);
}

// A raised button splits its height of 200 into a body of 190 and a lip of 10 below, where the
// base shows. Pressing moves body and caption down by those 10 while the base stays.
TEST_F(ColorButtonTest, RaisedButtonSinksOntoItsBaseWhilePressed) {
    ColorButton::Option option;
    option.setColor({5, 170, 239, 255})
        .addText("Начать", 40, {255, 255, 255, 255}, "SegoeUI", true);
    option.cornerRadius = 30;
    option.raised = true;
    option.hasPressedOverlay = true;
    option.pressedColor = {0, 0, 0, 60};
    auto button = add(option);
    ASSERT_NE(button, nullptr);
    auto* body = button->getBody();
    auto* base = button->getBase();
    ASSERT_NE(base, nullptr);
    EXPECT_FLOAT_EQ(body->getContentSize().height, 190);
    EXPECT_FLOAT_EQ(body->getPositionY(), 200);  // its top-left corner at the top
    EXPECT_FLOAT_EQ(base->getPositionY(), 0);
    EXPECT_FLOAT_EQ(button->getCaption()->getPositionY(), 100);
    EXPECT_FALSE(button->getPressedOverlay()->isVisible());

    int clicks = 0;
    button->addClickEventListener([&](engine::Ref*) { ++clicks; });
    // The press is checked before the release, since the sunken state lasts only while the finger
    // is down.
    engine.touchDown({500, 700});
    EXPECT_TRUE(button->isBodyDown());
    EXPECT_FLOAT_EQ(body->getPositionY(), 190);
    EXPECT_FLOAT_EQ(button->getCaption()->getPositionY(), 90);
    EXPECT_FLOAT_EQ(base->getPositionY(), 0);
    EXPECT_TRUE(button->getPressedOverlay()->isVisible());
    engine.touchUp({500, 700});
    EXPECT_FALSE(button->isBodyDown());
    EXPECT_FLOAT_EQ(body->getPositionY(), 200);
    EXPECT_FLOAT_EQ(button->getCaption()->getPositionY(), 100);
    EXPECT_FALSE(button->getPressedOverlay()->isVisible());
    // The click comes once for the whole press and release.
    EXPECT_EQ(clicks, 1);

    // A cancelled touch must raise the body again but count no click.
    engine.touchDown({500, 700});
    engine.touchCancel();
    EXPECT_FLOAT_EQ(body->getPositionY(), 200);
    EXPECT_EQ(clicks, 1);
}

// The overlay follows setEnabled in both directions, and the listener is added after disabling, so
// the tap proves that the state alone blocks the click.
TEST_F(ColorButtonTest, DisabledButtonShowsItsOverlayAndTakesNoTouch) {
    ColorButton::Option option;
    option.setColor({5, 170, 239, 255});
    option.disabledColor = {255, 255, 255, 120};
    auto button = add(option);
    EXPECT_FALSE(button->getDisabledOverlay()->isVisible());
    button->setEnabled(false);
    EXPECT_TRUE(button->getDisabledOverlay()->isVisible());
    int clicks = 0;
    button->addClickEventListener([&](engine::Ref*) { ++clicks; });
    engine.tap({500, 700});
    EXPECT_EQ(clicks, 0);
    button->setEnabled(true);
    EXPECT_FALSE(button->getDisabledOverlay()->isVisible());
}

TEST_F(ColorButtonTest, RoundedGradientBodyShadesFromTopToBottomInsideItsCorners) {
    ColorButton::Option option;
    option.setGradient({255, 0, 0, 255}, {0, 0, 255, 255});
    option.cornerRadius = 60;
    auto button = add(option);
    ASSERT_NE(button, nullptr);
    // A black background makes any uncovered pixel read near zero in every channel.
    const auto picture = render({0, 0, 0, 255});
    // Ten units from the top of 200 the blend is 5% done, so red is about 242.
    EXPECT_GT(pixelAt(picture, {500, 790}).r, 230);  // top: the start colour
    EXPECT_GT(pixelAt(picture, {500, 610}).b, 230);  // bottom: the end colour
    const auto middle = pixelAt(picture, {500, 700});
    EXPECT_NEAR(middle.r, 128, 20);
    EXPECT_NEAR(middle.b, 128, 20);
    // This point is 3 in from both sides. The corner's arc is centred 60 in, about 81 away, which
    // is more than the radius of 60.
    EXPECT_TRUE(near(pixelAt(picture, {303, 797}), {0, 0, 0, 255}, 10));  // outside a corner
    EXPECT_GT(pixelAt(picture, {303, 700}).r, 100);  // the straight edge is filled
    // The arc ends at x = 300 + 60 = 360, so the scan passes over the joint in half-unit steps.
    for (float x = 356; x <= 366; x += 0.5f) {       // no crack where a corner meets the top edge
        EXPECT_GT(pixelAt(picture, {x, 796}).r, 200) << x;
    }
}

TEST_F(ColorButtonTest, CaptionIsCentredOrLeftAligned) {
    ColorButton::Option option;
    option.addText("Войти", 30, {0, 0, 0, 255}, "SegoeUI", false);
    auto left = add(option);
    EXPECT_EQ(left->getCaption()->getAnchorPoint(), engine::Vec2(0, 0.5f));
    // Left-aligned text starts 20 in from the edge and is centred in height.
    EXPECT_EQ(left->getCaption()->getPosition(), engine::Vec2(20, 100));
    EXPECT_EQ(left->getCaption()->getTextColor(), engine::Color4B(0, 0, 0, 255));
    option.centeredText = true;
    // The same option record is reused with one field changed, so each button takes its look from
    // the record as it is at creation.
    auto centred = add(option);
    EXPECT_EQ(centred->getCaption()->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(centred->getCaption()->getPosition(), engine::Vec2(200, 100));
    option.text.clear();
    // Empty text creates no caption node, so callers of getCaption must expect null.
    EXPECT_EQ(add(option)->getCaption(), nullptr);

    centred->addBorder({0, 0, 0, 255});
    EXPECT_EQ(centred->getChildrenCount(), 4u);  // body, disabled overlay, caption, border
}

}  // namespace
