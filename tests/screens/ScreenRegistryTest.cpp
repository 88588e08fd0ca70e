#include <gtest/gtest.h>

#include "ScreenTestEnvironment.h"
#include "app/SceneManager.h"
#include "app/TeacherBaseScene.h"
#include "screens/ScreenRegistry.h"

namespace {

class ScreenRegistryTest : public ScreenTestEnvironment {};

// Every screen the app can switch to opens as its own type, lives through its requests
// failing, answers the back key, and can be replaced by the next one.
TEST_F(ScreenRegistryTest, EveryRegisteredScreenOpensDrawsAndLeaves) {
    buildBaseScene();
    for (int value = 1; value <= static_cast<int>(SceneType::StartEmptyScene); ++value) {
        const auto type = static_cast<SceneType>(value);
        SCOPED_TRACE(value);
        if (!SceneManager::initLayer(type)) {
            continue;
        }
        SceneManager::replaceScene(type);
        ASSERT_NE(SceneManager::getCurrScene(), nullptr);
        EXPECT_EQ(SceneManager::getCurrScene()->getSceneType(), type);
        engine().advanceSeconds(2);
        engine().pressBack();
        engine().advanceSeconds(1);
        SceneManager::setContentEnable(true);
        SceneManager::setAllEnable(true);
    }
}

TEST_F(ScreenRegistryTest, RegisteringTwiceChangesNothing) {
    ScreenRegistry::registerAll();
    buildBaseScene();
    for (int value = 1; value <= static_cast<int>(SceneType::StartEmptyScene); ++value) {
        const auto type = static_cast<SceneType>(value);
        SCOPED_TRACE(value);
        if (auto screen = SceneManager::initLayer(type)) {
            EXPECT_EQ(screen->getSceneType(), type);
        }
    }
}

}  // namespace
