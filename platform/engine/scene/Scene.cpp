/*
 * Creates a scene in two steps, returning null when init fails, and sizes it to the visible area.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace engine {

RefPtr<Scene> Scene::create() {
    auto scene = adoptRef(new Scene());
    return scene->init() ? scene : nullptr;
}

bool Scene::init() {
    if (!Node::init()) {
        return false;
    }
    setContentSize(Director::getInstance().getVisibleSize());
    return true;
}

}  // namespace engine
