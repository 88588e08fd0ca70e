/*
 * Fills the screen with one colour under the loader; `initUI` relies on `init` having set the
 * content size before calling it.
 */
#include "app/StartEmptyScene.h"

#include "engine/render/LayerColor.h"

engine::RefPtr<StartEmptyScene> StartEmptyScene::create(SceneType type) {
    return createScene<StartEmptyScene>(type);
}

void StartEmptyScene::initUI() {
    const engine::Size size = getContentSize();
    auto background =
        engine::LayerColor::create(engine::Color4B(34, 173, 236, 255), size.width, size.height);
    background->setName("background");
    addChild(background);
    showLoader();
}
