/*
 * Exercises the popup base class and the update popup on top of a probe screen. A popup is shown
 * through SceneManager, the manual clock is moved on until its slide is over, and then taps, back
 * keys and locks are sent in. The tests tell two states apart: `isClosing` turns true as soon as a
 * close is accepted, while the popup keeps its parent until the closing animation has ended. The
 * back counter of the probe shows whether a key got past the popups.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellTestEnvironment.h"
#include "app/BackKeyAndroidHelper.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "app/TeacherBlockPopup.h"
#include "app/TeacherBottomPanel.h"
#include "app/ZintraBasePopup.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"

namespace {

// A popup with a 600-unit panel that counts taps inside it.
class PanelPopup : public ZintraBasePopup {
public:
    static engine::RefPtr<PanelPopup> create() {
        // `adoptRef` takes over the reference that `new` created, so a failed `init` frees the
        // popup on return and the caller gets null.
        engine::RefPtr<PanelPopup> popup = engine::adoptRef(new PanelPopup());
        return popup->init() ? popup : nullptr;
    }
    void initUI() override {
        // The base class has to run first because it makes `content`. Its width is kept, only the
        // height is set, and the animations start once the final size is known.
        ZintraBasePopup::initUI();
        content->setContentSize({content->getContentSize().width, 600});
        runBackAnimation();
        runContentAnimation();
    }
    void hitInContentRect() override { ++insideTaps; }
    int insideTaps = 0;

private:
    PanelPopup() = default;
};

class ZintraBasePopupTest : public ShellTestEnvironment {
protected:
    void SetUp() override {
        ShellTestEnvironment::SetUp();
        buildBaseScene();
        // The screen must be registered before the switch, and the probe kept in `screen` counts
        // the back keys that reach it.
        registerProbeScene(SceneType::LessonList);
        SceneManager::replaceScene(SceneType::LessonList);
        screen = static_cast<ProbeScene*>(SceneManager::getCurrScene());
    }

    // Shows a PanelPopup and lets it slide in.
    engine::RefPtr<PanelPopup> openPopup() {
        // The returned reference keeps the popup alive after it has left the scene, so tests can
        // still read its state then.
        auto popup = PanelPopup::create();
        SceneManager::showPopup(popup);
        engine().advanceSeconds(0.6);
        return popup;
    }

    // Still true while the popup slides out; only the removal from the tree makes it false.
    static bool isShown(const engine::Node& popup) { return popup.getParent() != nullptr; }

    ProbeScene* screen = nullptr;
};

TEST_F(ZintraBasePopupTest, SlidesInOverTheDimmedScreen) {
    auto popup = openPopup();
    const engine::Size visible = popup->getContentSize();
    EXPECT_EQ(popup->getLocalZOrder(), 5);
    EXPECT_EQ(popup->getContent()->getPosition(),
              engine::Vec2(visible.width / 2, visible.height / 2));
    // With the panel centred, 200 units less than the screen's width leaves a margin of 100 on
    // either side.
    EXPECT_FLOAT_EQ(popup->getContent()->getContentSize().width,
                    ScreenConfig::getScreenSize().width - 200);
    EXPECT_EQ(popup->getBackLayer()->getOpacity(), 200);
    EXPECT_EQ(popup->getBackLayer()->getColor(), engine::Color3B(0, 0, 0));
}

TEST_F(ZintraBasePopupTest, TapInsideKeepsItTapOutsideClosesIt) {
    auto popup = openPopup();
    const engine::Vec2 inside = centreOf(*popup->getContent());
    // World y grows upwards, so this point lies 50 units above the panel's upper edge.
    const engine::Vec2 outside(inside.x, popup->getContent()->getWorldBoundingBox().getMaxY() + 50);

    engine().tap(inside);
    engine().advanceSeconds(0.6);
    EXPECT_EQ(popup->insideTaps, 1);
    EXPECT_TRUE(isShown(*popup));
    EXPECT_FALSE(popup->isClosing());

    // The screen under the popup gets nothing while it is open.
    engine().tap(outside);
    // Checked before the clock moves: the tap starts the closing, and the popup leaves its parent
    // only at the end of the animation.
    EXPECT_TRUE(popup->isClosing());
    engine().advanceSeconds(0.6);
    EXPECT_FALSE(isShown(*popup));
    EXPECT_EQ(popup->getBackLayer()->getOpacity(), 0);
    EXPECT_EQ(screen->backCount, 0);
}

// Sends three back keys without letting any time pass, so both popups are still sliding out when
// the last one comes. The first key closes the upper popup, the second skips it as already closing
// and takes the lower one, and the third reaches the screen.
TEST_F(ZintraBasePopupTest, SecondBackGoesToTheNextHandler) {
    auto lower = openPopup();
    auto upper = openPopup();
    engine().pressBack();
    EXPECT_TRUE(upper->isClosing());
    EXPECT_FALSE(lower->isClosing());
    engine().pressBack();
    EXPECT_TRUE(lower->isClosing());
    EXPECT_EQ(screen->backCount, 0);
    engine().pressBack();
    EXPECT_EQ(screen->backCount, 1);
    engine().advanceSeconds(0.6);
    EXPECT_FALSE(isShown(*upper));
    EXPECT_FALSE(isShown(*lower));
    // Closed popups must leave no handler behind, or a later back key would be sent to them.
    EXPECT_EQ(BackKeyAndroidHelper::popupCallbackCount(), 0u);
}

TEST_F(ZintraBasePopupTest, ContentLockLeavesPopupsUsableAllLockStopsEverything) {
    registerProbeScene(SceneType::ProfileScene);
    auto* panel = SceneManager::getBottomPanel();
    // Taken while nothing is locked yet, so the same point serves for the blocked tap and for the
    // one that works at the end.
    const engine::Vec2 profileTab = centreOf(*panel->getTabButton(TeacherBottomPanel::Profile));

    SceneManager::setContentEnable(false);
    engine().tap(profileTab);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonList);
    auto popup = openPopup();
    const engine::Vec2 inside = centreOf(*popup->getContent());
    engine().tap(inside);
    EXPECT_EQ(popup->insideTaps, 1);

    SceneManager::setAllEnable(false);
    engine().tap(inside);
    // The panel begins 100 units from the left edge, so x = 10 is outside it and would close the
    // popup if the lock let the tap through.
    engine().tap({10, 10});
    EXPECT_EQ(popup->insideTaps, 1);
    EXPECT_FALSE(popup->isClosing());

    SceneManager::setAllEnable(true);
    SceneManager::setContentEnable(true);
    engine().tap({10, 10});
    EXPECT_TRUE(popup->isClosing());
    // The popup must be gone before the tab is tapped, since an open popup keeps touches from what
    // lies under it.
    engine().advanceSeconds(0.6);
    engine().tap(profileTab);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::ProfileScene);
}

TEST_F(ZintraBasePopupTest, UpdatePopupOpensTheStoreAndNothingClosesIt) {
    std::vector<std::string> opened;
    // Records the address instead of opening it; returning true reports success to the caller.
    engine::Application::getInstance().setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    engine::BuildSettings::getInstance().set("store_url", "https://store.example/zintra");
    auto popup = TeacherBlockPopup::create();
    SceneManager::showPopup(popup);
    engine().advanceSeconds(0.6);

    // Neither a tap outside or inside its panel, nor the back key (twice), nor a close asked
    // by code; the screen under it does not hear the key.
    const engine::Rect panel = popup->getContent()->getWorldBoundingBox();
    engine().tap({10, 10});
    // This point is 20 units below the panel's upper edge, so it is inside the panel.
    engine().tap({panel.getMidX(), panel.getMaxY() - 20});
    engine().pressBack();
    engine().pressBack();
    popup->close();
    engine().advanceSeconds(0.6);
    EXPECT_TRUE(isShown(*popup));
    EXPECT_FALSE(popup->isClosing());
    // A refused close must not have started the slide out either: the panel is still at the
    // centre.
    EXPECT_EQ(popup->getContent()->getPosition(),
              engine::Vec2(popup->getContentSize().width / 2, popup->getContentSize().height / 2));
    EXPECT_EQ(screen->backCount, 0);
    EXPECT_TRUE(opened.empty());

    auto* install = popup->getContent()->getChildByName("install");
    ASSERT_NE(install, nullptr);
    EXPECT_NE(findText(*install, "Установить обновление"), nullptr);
    engine().tap(centreOf(*install));
    // Compares the whole list, so a second opening from the same tap would fail as well.
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/zintra"});
    // The opener refers to the local `opened` and must not outlive it.
    engine::Application::getInstance().setUrlOpener(nullptr);
    EXPECT_TRUE(isShown(*popup));
}

}  // namespace
