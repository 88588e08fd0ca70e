/*
 * Exercises a button whose looks are chosen by setter calls: its size, its pictures at rest and
 * under a finger, its title style, and its shake. Buttons are created and put into the running
 * scene by add(), then driven with simulated touches on the engine's manual clock. Pictures are
 * recognised by the texture of the renderer currently shown, so the engine is advanced by a frame
 * after a look or touch change before the look table is checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UiTestEnvironment.h"
#include "engine/render/TextureCache.h"
#include "ui/UiMetrics.h"
#include "ui/ZintraButton.h"

namespace {

class ZintraButtonTest : public ui_testing::UiTest {
protected:
    engine::RefPtr<ZintraButton> add(const std::string& title) {
        // A failed creation is returned as null and not added, so the tests assert the pointer
        // before using it.
        auto button = ZintraButton::create(title);
        if (button) {
            button->setPosition(400, 800);
            engine.scene().addChild(button);
        }
        return button;
    }
    // Whether the picture shown now is the picture of `name`.
    static bool shows(const ZintraButton& button, const std::string& name) {
        auto* shown = button.getRendererShown();
        // A button showing no renderer or no frame counts as not showing the picture, so the test
        // fails cleanly instead of following a null pointer.
        return shown && shown->getSpriteFrame() &&
               shown->getSpriteFrame()->getTexture() ==
                   engine::TextureCache::getInstance().addImage(name);
    }
};

TEST_F(ZintraButtonTest, IsSizedToItsTitleWithAMinimumWidth) {
    auto longTitle = add("Продолжить обучение");
    auto shortTitle = add("");
    ASSERT_NE(longTitle, nullptr);
    ASSERT_NE(shortTitle, nullptr);
    const float height = 125 * UiMetrics::getScaledpi();
    // The width is the title's plus 50, with a floor of 100: an empty title would give 50 and is
    // raised to 100. The height depends on the screen factor alone, not on the title.
    EXPECT_FLOAT_EQ(longTitle->getContentSize().width,
                    longTitle->getTitleLabel()->getContentSize().width + 50);
    EXPECT_FLOAT_EQ(longTitle->getContentSize().height, height);
    EXPECT_FLOAT_EQ(shortTitle->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(longTitle->getTitleFontSize(), 50 * UiMetrics::getScaledpi() * 0.85f);
}

TEST_F(ZintraButtonTest, EachLookShowsItsPicturesAtRestAndWhilePressed) {
    struct Case {
        const char* look;
        // Holds both the lambda and the pointers to member functions, since std::function calls
        // the latter on the button passed in.
        std::function<void(ZintraButton&)> apply;
        const char* normal;
        const char* pressed;
    };
    // Some looks use one picture for both states, so their press is invisible here. setwrong
    // changes just the pressed picture, while seterror changes the one at rest.
    const Case cases[] = {
        {"plain", [](ZintraButton&) {}, "buttons/button.png", "buttons/button_prd.png"},
        {"setstroked", &ZintraButton::setstroked, "buttons/buttonstroke.png",
         "buttons/buttonstroke_fill.png"},
        {"setgreen", &ZintraButton::setgreen, "buttons/buttongreen.png", "buttons/button_prd.png"},
        {"setzintra", &ZintraButton::setzintra, "buttons/button_trainings1.png",
         "buttons/button_trainings1.png"},
        {"setwrong", &ZintraButton::setwrong, "buttons/button.png",
         "buttons/button_trainings2.png"},
        {"seterror", &ZintraButton::seterror, "buttons/button_trainings2.png",
         "buttons/button_prd.png"},
        {"setlink", &ZintraButton::setlink, "buttons/white.png", "buttons/grey.png"},
        {"setOrange", &ZintraButton::setOrange, "buttons/button_orange.png",
         "buttons/button_orange.png"},
        {"setBlue", &ZintraButton::setBlue, "buttons/button.png", "buttons/button.png"},
        {"setGray", &ZintraButton::setGray, "buttons/button_grey.png", "buttons/button_grey.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        auto button = add("Далее");
        ASSERT_NE(button, nullptr);
        c.apply(*button);
        engine.advanceFrames(1);
        EXPECT_TRUE(shows(*button, c.normal));
        // Converted from the button's own space, so the touch lands in the middle whatever the
        // anchor point and size are.
        const engine::Vec2 centre = button->convertToWorldSpace(
            {button->getContentSize().width / 2, button->getContentSize().height / 2});
        engine.touchDown(centre);
        engine.advanceFrames(1);
        EXPECT_TRUE(shows(*button, c.pressed));
        engine.touchUp(centre);
        // Every case puts its button at the same point, so one left in the scene would overlap the
        // next and could take its touch.
        button->removeFromParent();
    }
}

TEST_F(ZintraButtonTest, StrokedTitleIsBlueAndCompleteTurnsWhiteAndStopsTouches) {
    auto stroked = add("выбрать");
    ASSERT_NE(stroked, nullptr);
    stroked->setstroked();
    EXPECT_EQ(stroked->getTitleColor(), engine::Color3B(22, 176, 240));

    auto done = add("word");
    ASSERT_NE(done, nullptr);
    int clicks = 0;
    // The listener is added before complete(), so a count of 0 shows that disabling the button
    // stops a listener already in place.
    done->addClickEventListener([&clicks](engine::Ref*) { ++clicks; });
    done->complete();
    EXPECT_EQ(done->getTitleColor(), engine::Color3B(255, 255, 255));
    EXPECT_FALSE(done->isEnabled());
    EXPECT_TRUE(shows(*done, "buttons/button_trainings1.png"));
    // Local (10, 10) is inside the button, whose width is at least 100, so a miss can't explain
    // the missing click.
    engine.tap(done->convertToWorldSpace({10, 10}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ZintraButtonTest, LinkIsSizedToItsTitleAndUnderlined) {
    auto link = add("Забыли пароль?");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getUnderline(), nullptr);
    link->setlink();
    // Read after setlink(), which changes the font size and with it the title's extent. The link's
    // area is 100 units larger than the title in both directions.
    const engine::Size title = link->getTitleLabel()->getContentSize();
    EXPECT_FLOAT_EQ(link->getTitleFontSize(), 40 * UiMetrics::getScaledpi() * 0.9f);
    EXPECT_EQ(link->getTitleColor(), engine::Color3B(50, 50, 50));
    EXPECT_FLOAT_EQ(link->getContentSize().width, title.width + 100);
    EXPECT_FLOAT_EQ(link->getContentSize().height, title.height + 100);
    ASSERT_NE(link->getUnderline(), nullptr);
    // Counted after the first call, so the second one has to reuse or replace the underline.
    const size_t children = link->getChildrenCount();
    link->setlink();  // again: still one line, not two
    EXPECT_EQ(link->getChildrenCount(), children);
}

TEST_F(ZintraButtonTest, WrongShakesAndComesBackWhereItWas) {
    auto button = add("Проверить");
    ASSERT_NE(button, nullptr);
    button->wrong();
    engine.advanceSeconds(0.1);
    // A tenth of a second into the shake the button is 20 units left of its place at 400.
    EXPECT_NEAR(button->getPosition().x, 380, 0.5);
    button->wrong();  // a second shake restarts from where the first left it
    engine.advanceSeconds(0.35);
    // The second shake takes 380 as its starting point and comes back to that, not to 400. A shake
    // interrupted midway therefore leaves the button displaced; y is not touched.
    EXPECT_NEAR(button->getPosition().x, 380, 0.5);
    EXPECT_NEAR(button->getPosition().y, 800, 0.001);
}

}  // namespace
