#include <gtest/gtest.h>

#include <set>
#include <string>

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
    std::vector<SceneType> types = SceneManager::registeredSceneTypes();
    types.push_back(SceneType::StartEmptyScene);
    ASSERT_GE(types.size(), 15u);
    for (SceneType type : types) {
        SCOPED_TRACE(sceneTypeName(type));
        ASSERT_NE(SceneManager::initLayer(type), nullptr) << "a registered screen does not open";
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
    const auto before = SceneManager::registeredSceneTypes();
    ScreenRegistry::registerAll();
    EXPECT_EQ(SceneManager::registeredSceneTypes(), before);
    buildBaseScene();
    for (SceneType type : before) {
        SCOPED_TRACE(sceneTypeName(type));
        auto screen = SceneManager::initLayer(type);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getSceneType(), type);
    }
}

// Each entry names its own enumerator, and no two entries share a type or a name.
TEST_F(ScreenRegistryTest, EveryEntryIsOneScreenOfItsOwn) {
    std::set<int> types;
    std::set<std::string> names;
    for (const ScreenEntry& entry : ScreenRegistry::entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(types.insert(static_cast<int>(entry.type)).second);
        EXPECT_TRUE(names.insert(entry.name).second);
        EXPECT_STREQ(sceneTypeName(entry.type), entry.name);
        EXPECT_NE(entry.type, SceneType::None);
        EXPECT_NE(entry.type, SceneType::StartEmptyScene) << "the shell's own entry";
    }
}

}  // namespace
