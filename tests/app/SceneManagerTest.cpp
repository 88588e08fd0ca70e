/*
 * Runs SceneManager over probe screens to check which screen opens first, how switching affects
 * the panels, locks, tabs and stored settings, and how sheets and popups are layered. A test
 * registers its screens, builds the base scene and then switches, in that order. SceneManager, the
 * settings store and the screen registry are reached through static access, so table tests that
 * need a clean start rebuild the fixture for each row. Touches go through the engine, so tab tests
 * take the same path as a finger would.
 */
#include <gtest/gtest.h>

#include "ShellTestEnvironment.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "app/TeacherBlockPopup.h"
#include "app/TeacherBottomPanel.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/storage/SettingsStore.h"
#include "screens/ScreenRegistry.h"
#include "support/Wait.h"

namespace {

engine::SettingsStore& settings() {
    return engine::SettingsStore::getInstance();
}

class SceneManagerTest : public ShellTestEnvironment {
protected:
    void SetUp() override {
        ShellTestEnvironment::SetUp();
        // Nothing listens here: a request fails at once instead of leaving the machine.
        engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
    }

    // Replaces the creator of each screen that has one with a probe, so a switch succeeds without
    // building the real screen.
    static void registerAllProbes() {
        for (const ScreenEntry& entry : ScreenRegistry::entries()) {
            // Entries without a creator are made by their callers. Giving them a probe would make
            // them switchable and hide that difference from the tests.
            if (entry.creator) {
                registerProbeScene(entry.type);
            }
        }
    }
};

// Signed out, the placeholder flag decides and the remembered screen is ignored; signed in, the
// remembered screen decides and the flag is ignored.
TEST_F(SceneManagerTest, FirstScreenFollowsTheSignInAndTheRememberedScreen) {
    struct Case {
        const char* name;
        bool signedIn;
        bool placeholderShown;
        int lastOpened;
        SceneType want;
    };
    // Of the remembered values, 2, 7, 8 and 9 reopen their own screen. Others, such as 10 for the
    // profile or the unknown 99, fall back to the course list.
    const Case cases[] = {
        {"signed out, first run", false, false, 0, SceneType::StartEmptyScene},
        {"signed out, placeholder done", false, true, 8, SceneType::MainIntroView},
        {"signed in, nothing remembered", true, false, 0, SceneType::CourseListScene},
        {"signed in, profile remembered", true, true, 10, SceneType::CourseListScene},
        {"signed in, lesson screen stored", true, true, 15, SceneType::CourseListScene},
        {"signed in, unknown value", true, true, 99, SceneType::CourseListScene},
        {"signed in, quick select", true, true, 2, SceneType::CourseQuickSelect},
        {"signed in, course list", true, true, 7, SceneType::CourseListScene},
        {"signed in, themes", true, false, 8, SceneType::CategoryList},
        {"signed in, lessons", true, true, 9, SceneType::LessonList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full teardown and setup by hand keeps one row's user, settings and scenes from leaking
        // into the next. The calls stay paired, since the framework does the first SetUp and the
        // last TearDown.
        TearDown();
        SetUp();
        registerAllProbes();
        if (c.signedIn) {
            // The user has to be cached before the scene is built and the first screen chosen.
            writeCachedUser(42);
        }
        settings().setBool("empty_scene_shown", c.placeholderShown);
        settings().setInt("last_opened_scene", c.lastOpened);
        buildBaseScene();
        SceneManager::loadFirstScene();
        EXPECT_EQ(SceneManager::getCurrSceneType(), c.want);
        if (c.signedIn) {
            // Holds also for the rows that start with false: a signed-in start marks the
            // placeholder as done.
            EXPECT_TRUE(settings().getBool("empty_scene_shown", false));
        }
    }
}

// A failed refresh must not leave the user stuck on the loader.
TEST_F(SceneManagerTest, PlaceholderLeadsToTheIntroWhenTheServerCannotBeReached) {
    registerAllProbes();
    buildBaseScene();
    engine::LogCapture log;
    SceneManager::loadFirstScene();
    ASSERT_EQ(SceneManager::getCurrSceneType(), SceneType::StartEmptyScene);
    EXPECT_NE(SceneManager::getCurrScene()->findDescendantByName("loader"), nullptr);
    EXPECT_FALSE(SceneManager::getTopPanel()->isVisible());
    EXPECT_FALSE(SceneManager::getBottomPanel()->isVisible());

    // The placeholder is left asynchronously, once the request has failed, so the main thread is
    // pumped until the type changes.
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [] { return SceneManager::getCurrSceneType() != SceneType::StartEmptyScene; }));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::MainIntroView);
    // With the flag set, the next signed-out start goes straight to the intro.
    EXPECT_TRUE(settings().getBool("empty_scene_shown", false));
    EXPECT_TRUE(ApiManager::getInstance()->getCourseListData().empty());
}

TEST_F(SceneManagerTest, MissingScreenLeavesTheContentEmptyAndTheLocksAsTheyWere) {
    registerProbeScene(SceneType::CourseListScene);
    buildBaseScene();
    SceneManager::replaceScene(SceneType::CourseListScene);
    ASSERT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);
    // Locks the content first, so the loop can tell whether a failed switch touches the lock.
    SceneManager::setContentEnable(false);

    // Just CourseListScene is registered, so these types, including the negative one, have nothing
    // to create them.
    for (int type : {0, 1, 11, 13, 18, -3}) {
        SCOPED_TRACE(type);
        // A fresh capture for each type, so a message from an earlier round cannot satisfy the
        // check.
        engine::LogCapture log;
        EXPECT_EQ(SceneManager::initLayer(static_cast<SceneType>(type)), nullptr);
        SceneManager::replaceScene(static_cast<SceneType>(type));
        EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::None);
        // The old screen is removed even though nothing takes its place.
        EXPECT_EQ(SceneManager::getMainFrame()->getChildByName("Layer"), nullptr);
        // A successful switch would have lifted this lock.
        EXPECT_TRUE(SceneManager::getLockContentLayout()->isVisible());
        EXPECT_TRUE(log.containsFragment("content area stays empty"));
    }
}

TEST_F(SceneManagerTest, RegisteredTypesAreListedInOrderAndAnEmptyCreatorRemovesOne) {
    EXPECT_TRUE(SceneManager::registeredSceneTypes().empty());
    // Registered out of order on purpose: the list must come back sorted by type, not by time of
    // registration.
    registerProbeScene(SceneType::LessonList);
    registerProbeScene(SceneType::MainIntroView);
    registerProbeScene(SceneType::FeedbackView);
    EXPECT_EQ(SceneManager::registeredSceneTypes(),
              (std::vector<SceneType>{SceneType::MainIntroView, SceneType::LessonList,
                                      SceneType::FeedbackView}));
    SceneManager::unregisterScreen(SceneType::LessonList);
    EXPECT_EQ(SceneManager::registeredSceneTypes(),
              (std::vector<SceneType>{SceneType::MainIntroView, SceneType::FeedbackView}));
    // An entry without a creator (a screen its caller makes) is not one the shell switches to.
    registerProbeScene(SceneType::ReadMoreView);
    // Registering a type again replaces its entry. The probe entry made ReadMoreView the third
    // switchable type, and the null creator brings the count back to 2.
    SceneManager::registerScreen({SceneType::ReadMoreView, "ReadMoreView", ScreenLayout::FromBottom,
                                  ScreenBack::Stays, false, nullptr});
    EXPECT_EQ(SceneManager::registeredSceneTypes().size(), 2u);
    EXPECT_EQ(SceneManager::initLayer(SceneType::ReadMoreView), nullptr);
    EXPECT_STREQ(sceneTypeName(SceneType::FeedbackView), "FeedbackView");
    EXPECT_STREQ(sceneTypeName(SceneType::StartEmptyScene), "StartEmptyScene");
    EXPECT_STREQ(sceneTypeName(SceneType::None), "None");
    // The name comes from the registered entry, so it is lost with unregisterScreen().
    // StartEmptyScene and None have names without being registered here.
    EXPECT_STREQ(sceneTypeName(SceneType::LessonList), "SceneType ?");
    EXPECT_STREQ(sceneTypeName(static_cast<SceneType>(11)), "SceneType ?");
}

TEST_F(SceneManagerTest, SwitchingMarksTheTabRemembersAndUnlocks) {
    registerAllProbes();
    buildBaseScene();
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::None);
    auto* panel = SceneManager::getBottomPanel();

    SceneManager::replaceScene(SceneType::CategoryList);
    // CategoryList is stored as 8, the same number the first screen rule reads at the next start.
    EXPECT_EQ(settings().getInt("last_opened_scene", 0), 8);
    // The active tab is the disabled one, so it cannot be pressed again. Themes count as part of
    // the Courses tab.
    EXPECT_FALSE(panel->getTabButton(TeacherBottomPanel::Courses)->isEnabled());
    EXPECT_TRUE(panel->getTabButton(TeacherBottomPanel::Profile)->isEnabled());

    // Both locks are set so that the next switch has something to lift.
    SceneManager::setContentEnable(false);
    SceneManager::setAllEnable(false);
    SceneManager::replaceScene(SceneType::ProfileScene);
    // The profile is not a screen to reopen, so the 8 from before stays. The video screen below
    // behaves the same way, while LessonList replaces it with 9.
    EXPECT_EQ(settings().getInt("last_opened_scene", 0), 8);
    EXPECT_TRUE(panel->getTabButton(TeacherBottomPanel::Courses)->isEnabled());
    EXPECT_FALSE(panel->getTabButton(TeacherBottomPanel::Profile)->isEnabled());
    EXPECT_EQ(panel->getTabLabel(TeacherBottomPanel::Profile)->getTextColor(),
              engine::Color4B(5, 170, 239, 255));
    EXPECT_FALSE(SceneManager::getLockContentLayout()->isVisible());
    EXPECT_FALSE(SceneManager::getLockAllLayout()->isVisible());
    // The frame holds the current screen under the name "Layer".
    EXPECT_EQ(SceneManager::getMainFrame()->getChildByName("Layer"), SceneManager::getCurrScene());

    SceneManager::replaceScene(SceneType::LessonVideoScene);
    EXPECT_EQ(settings().getInt("last_opened_scene", 0), 8);
    SceneManager::replaceScene(SceneType::LessonList);
    EXPECT_EQ(settings().getInt("last_opened_scene", 0), 9);
    // Exactly one screen in the frame at a time.
    int screens = 0;
    // Counts by type rather than by name, so a leftover screen would be noticed whatever it is
    // called.
    for (const auto& child : SceneManager::getMainFrame()->getChildren()) {
        screens += dynamic_cast<TeacherBaseScene*>(child.get()) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(screens, 1);
}

TEST_F(SceneManagerTest, TabBarSwitchesScreensAndOutOfRangeLeavesEveryTabNormal) {
    registerAllProbes();
    buildBaseScene();
    SceneManager::replaceScene(SceneType::CourseListScene);
    auto* panel = SceneManager::getBottomPanel();
    // The tap is enough by itself: the tab's own handler must do the switch.
    engine().tap(centreOf(*panel->getTabButton(TeacherBottomPanel::Profile)));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::ProfileScene);
    engine().tap(centreOf(*panel->getTabButton(TeacherBottomPanel::Courses)));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);

    // A press colours the label while the finger is on the tab; released off it, nothing.
    const engine::Vec2 profile = centreOf(*panel->getTabButton(TeacherBottomPanel::Profile));
    auto* label = panel->getTabLabel(TeacherBottomPanel::Profile);
    engine().touchDown(profile);
    EXPECT_EQ(label->getTextColor(), engine::Color4B(5, 170, 239, 255));
    // Far to the left and above, which is off the tab. The touch stays tracked, as coming back
    // colours the label again.
    engine().touchMove({profile.x - 500, profile.y + 600});
    EXPECT_EQ(label->getTextColor(), engine::Color4B(50, 50, 50, 255));
    engine().touchMove(profile);
    EXPECT_EQ(label->getTextColor(), engine::Color4B(5, 170, 239, 255));
    // Leaves the tab once more before the release, so the touch must end without a switch.
    engine().touchMove({profile.x - 500, profile.y + 600});
    engine().touchUp({profile.x - 500, profile.y + 600});
    EXPECT_EQ(label->getTextColor(), engine::Color4B(50, 50, 50, 255));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);

    // There is no tab 7. Courses was active until now, so its button must be enabled again and its
    // label return to the normal colour.
    panel->setActiveBtn(7);
    for (int tab : {0, 1}) {
        EXPECT_TRUE(panel->getTabButton(tab)->isEnabled());
        EXPECT_EQ(panel->getTabLabel(tab)->getTextColor(), engine::Color4B(50, 50, 50, 255));
    }
}

// The tab bar on a phone (false) and on a tablet (true).
class TabBarTest : public SceneManagerTest, public ::testing::WithParamInterface<bool> {
protected:
    // The same tests run on both layouts, where the tab's label and icon may have different
    // bounds.
    engine::DeviceProfile device() const override {
        return GetParam() ? engine::DeviceProfile::tablet() : engine::DeviceProfile::phone();
    }
};

TEST_P(TabBarTest, LabelUnderTheIconIsPartOfTheTab) {
    registerAllProbes();
    buildBaseScene();
    SceneManager::replaceScene(SceneType::CourseListScene);
    auto* panel = SceneManager::getBottomPanel();
    const struct {
        int tab;
        SceneType opens;
    } cases[] = {{TeacherBottomPanel::Profile, SceneType::ProfileScene},
                 {TeacherBottomPanel::Courses, SceneType::CourseListScene}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        // World boxes, because taps are given in world coordinates and not relative to the panel.
        const engine::Rect label = panel->getTabLabel(c.tab)->getWorldBoundingBox();
        const engine::Rect icon = panel->getTabButton(c.tab)->getWorldBoundingBox();
        // The label, its lower edge, and the gap between it and the icon.
        for (const engine::Vec2& point :
             {engine::Vec2(label.getMidX(), label.getMidY()),
              engine::Vec2(label.getMidX(), label.getMinY() + 2),
              engine::Vec2(label.getMidX(), (label.getMaxY() + icon.getMinY()) / 2)}) {
            // Starts from the other tab's screen each time. Otherwise the expected screen would
            // already be open and the check would pass without the tap doing anything.
            SceneManager::replaceScene(c.opens == SceneType::ProfileScene
                                           ? SceneType::CourseListScene
                                           : SceneType::ProfileScene);
            engine().tap(point);
            EXPECT_EQ(SceneManager::getCurrSceneType(), c.opens) << point.x << " " << point.y;
        }
    }
}

// Bool() yields false and true, so each TabBarTest case runs once per device.
INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, TabBarTest, ::testing::Bool());

TEST_F(SceneManagerTest, ScreensAreLaidOutByTheirGroup) {
    registerAllProbes();
    buildBaseScene();
    const engine::Size screen = ScreenConfig::getScreenSize();
    const float top = SceneManager::getTopPanelHeight();
    const float bottom = SceneManager::getBottomPanelHeight();
    // 150 * 1.35 gives 202.5, so the comparison is made in floats.
    EXPECT_FLOAT_EQ(top, 150 * 1.35f);
    EXPECT_FLOAT_EQ(bottom, 200);
    // Positions count from the bottom left, so the top panel's lower edge lies its own height
    // below the screen's top.
    EXPECT_FLOAT_EQ(SceneManager::getTopPanel()->getPositionY(), screen.height - top);

    struct Case {
        SceneType type;
        engine::Size size;
        float y;
        bool topVisible;
        bool bottomVisible;
    };
    // With both panels shown, a screen loses 202.5 + 200 = 402.5 of height and starts at y = 200.
    // With just the top panel it loses 202.5 and starts at 0. The order of rows matters: the sheet
    // in the last row inherits the visible panels from ProfileScene before it.
    const Case cases[] = {
        {SceneType::CourseQuickSelect, screen, 0, false, false},
        {SceneType::StartEmptyScene, screen, 0, false, false},
        {SceneType::LessonVideoScene, {screen.width, screen.height - top}, 0, true, false},
        {SceneType::MainLoginScene, {screen.width, screen.height - top}, 0, true, false},
        {SceneType::CategoryList, {screen.width, screen.height - top - bottom}, bottom, true, true},
        {SceneType::ProfileScene, {screen.width, screen.height - top - bottom}, bottom, true, true},
        // A bottom sheet keeps the panels as the screen before it left them.
        {SceneType::FeedbackView, screen, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        SceneManager::replaceScene(c.type);
        auto* scene = SceneManager::getCurrScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->getContentSize(), c.size);
        EXPECT_EQ(scene->getPosition(), engine::Vec2(0, c.y));
        EXPECT_EQ(SceneManager::getTopPanel()->isVisible(), c.topVisible);
        EXPECT_EQ(SceneManager::getBottomPanel()->isVisible(), c.bottomVisible);
    }
}

// A sheet is added to the main scene next to the frame, not swapped into the frame as
// replaceScene() does.
TEST_F(SceneManagerTest, SheetsFromTheBottomLieOverTheScreenUnderPopups) {
    registerAllProbes();
    buildBaseScene();
    SceneManager::replaceScene(SceneType::ProfileScene);
    SceneManager::showSceneFromBottom(SceneType::FeedbackView);
    SceneManager::showSceneFromBottom(SceneType::ReadMoreView);  // never made by type
    const auto& layers = SceneManager::getMainScene()->getChildren();
    // Frame, one sheet and the lock layer. The second request added nothing, because ReadMoreView
    // has no creator to call.
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].get(), SceneManager::getMainFrame());
    auto* sheet = dynamic_cast<TeacherBaseScene*>(layers[1].get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getSceneType(), SceneType::FeedbackView);
    EXPECT_EQ(sheet->getLocalZOrder(), 1);
    // The lock comes after the sheet, so locking everything covers an open sheet as well.
    EXPECT_EQ(layers[2].get(), SceneManager::getLockAllLayout());
    // The current screen is still the profile.
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::ProfileScene);
}

TEST_F(SceneManagerTest, UpdatePopupOnlyWhenTheMinimumIsNewer) {
    struct Case {
        const char* app;
        const char* minimum;
        bool shown;
    };
    // Parts compare as numbers: 1.10 is newer than 1.9, although it sorts lower as text. When all
    // shared parts are equal, the longer version is the newer one, so "1.2" is asked to update to
    // "1.2.0" but not the other way round. Equal versions show nothing.
    const Case cases[] = {
        {"1.2", "1.2.0", true},   {"1.10", "1.9", false},  {"1.2.0", "1.2", false},
        {"1.0.0", "1.0.1", true}, {"2.0", "1.9.9", false}, {"3.4.5", "3.4.5", false},
        {"1.9", "1.10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " vs " + c.minimum);
        // The popup is shown once per run, so each row needs a fresh state; otherwise an earlier
        // popup would suppress or fake the result.
        TearDown();
        SetUp();
        buildBaseScene();
        scripted.setVersions(c.app, "12");
        ApiManager::getInstance()->teacherConfig.MinVersion = c.minimum;
        EXPECT_EQ(SceneManager::showMinVersionPopup(c.minimum), c.shown);
        // Searches the tree as well as checking the return value, so the two cannot disagree
        // unnoticed.
        const engine::Node* popup = SceneManager::getMainScene()->findDescendant(
            [](const engine::Node& n) { return dynamic_cast<const TeacherBlockPopup*>(&n); });
        EXPECT_EQ(popup != nullptr, c.shown);
        if (popup != nullptr) {
            // Well above the 1 of a sheet from the bottom, so the popup covers it.
            EXPECT_EQ(popup->getLocalZOrder(), 50);
            EXPECT_NE(findText(*popup, "Требуется обновление"), nullptr);
        }
    }
}

}  // namespace
