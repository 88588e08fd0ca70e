/*
 * Holds at most one disabled button at a time, through a weak reference.
 */
#include "ui/RequestButtonLock.h"

#include "engine/base/MainThread.h"

bool RequestButtonLock::lock(engine::Widget* button) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Refusing an already disabled button keeps unlock from enabling one that was disabled for
    // another reason.
    if (locked_ || button == nullptr || !button->isEnabled()) {
        return false;
    }
    locked_ = true;
    button_ = engine::WeakPtr<engine::Widget>(button);
    button->setEnabled(false);
    return true;
}

void RequestButtonLock::unlock() {
    if (!locked_) {
        return;
    }
    locked_ = false;
    if (auto button = button_.lock()) {
        button->setEnabled(true);
    }
    button_ = engine::WeakPtr<engine::Widget>();
}
