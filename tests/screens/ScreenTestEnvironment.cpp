#include "ScreenTestEnvironment.h"

#include <gtest/gtest.h>

#include "app/SceneManager.h"
#include "engine/base/BuildSettings.h"
#include "screens/ScreenRegistry.h"
#include "training/ZintraButtonList.h"

void ScreenTestEnvironment::SetUp() {
    ShellTestEnvironment::SetUp();
    engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
    ScreenRegistry::registerAll();
}

void ScreenTestEnvironment::answerTile(TrainingView* card, const std::string& text) {
    engine().advanceSeconds(0.6);  // the first slot becomes active
    auto* tiles = dynamic_cast<ZintraButtonList*>(card);
    ASSERT_NE(tiles, nullptr);
    for (const auto& tile : tiles->getTiles()) {
        if (tile->movable && tile->getTitle()->getString() == text) {
            engine().tap(centreOf(*tile));
            engine().advanceSeconds(0.2);
            return;
        }
    }
    ADD_FAILURE() << "no tile " << text;
}

void ScreenTestEnvironment::tapText(const std::string& text) {
    engine::Node* node = findText(*SceneManager::getMainScene(), text);
    ASSERT_NE(node, nullptr) << text;
    engine().tap(centreOf(*node));
    engine().advanceSeconds(0.6);
}
