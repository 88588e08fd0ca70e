/*
 * Factories for the listeners: their constructors are private, so create() is the way to get one,
 * already held by a RefPtr.
 */
#include "engine/scene/TouchListener.h"

namespace engine {

RefPtr<TouchListenerOneByOne> TouchListenerOneByOne::create() {
    return adoptRef(new TouchListenerOneByOne());
}

RefPtr<TouchListenerAllAtOnce> TouchListenerAllAtOnce::create() {
    return adoptRef(new TouchListenerAllAtOnce());
}

RefPtr<BackKeyListener> BackKeyListener::create(std::function<void()> onBackPressed) {
    auto listener = adoptRef(new BackKeyListener());
    listener->onBackPressed = std::move(onBackPressed);
    return listener;
}

}  // namespace engine
