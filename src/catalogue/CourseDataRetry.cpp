/*
 * Shows the no-network block on a screen and wires its retry to a progress request that ends by
 * replacing the scene. The screen is held only weakly between these steps, so neither the block
 * nor a pending request keeps it alive.
 */
#include "catalogue/CourseDataRetry.h"

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "ui/NodeUtils.h"

namespace course_data_retry {

namespace {

void refresh(const engine::WeakPtr<TeacherBaseScene>& weakScreen) {
    auto screen = weakScreen.lock();
    if (!screen) {
        return;
    }
    screen->showLoader();
    SceneManager::setContentEnable(false);
    // Serves success and failure alike. The content is unlocked before the weak pointer is
    // checked, so the lock is lifted even when the screen has gone.
    auto done = [weakScreen] {
        SceneManager::setContentEnable(true);
        auto shown = weakScreen.lock();
        if (shown && SceneManager::getCurrScene() == shown.get()) {
            SceneManager::replaceScene(shown->getSceneType());
        }
    };
    ApiManager::getInstance()->updateProgress(done, done);
}

}  // namespace

void showDisconnect(TeacherBaseScene& screen, const engine::Color3B& textColour) {
    const engine::Size size = screen.getContentSize();
    engine::WeakPtr<TeacherBaseScene> weakScreen(&screen);
    auto block = NodeUtils::createDisconnectLayout(
        size, [weakScreen] { refresh(weakScreen); }, false, textColour, textColour, textColour);
    if (!block) {
        return;
    }
    block->setAnchorPoint({0, 0});
    block->setPosition(0, 0);
    block->setName("disconnect");
    screen.addChild(block, 5);
}

}  // namespace course_data_retry
