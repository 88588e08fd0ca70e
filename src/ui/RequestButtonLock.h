#pragma once

#include "engine/widgets/Widget.h"

// Keeps the button that started a request from starting another while the first is under
// way: the button is disabled (it takes no presses and shows its disabled look) from `lock`
// until `unlock`, which the request's success and error paths call. Held by the screen that
// owns the button; its end unlocks too. Main thread.
//
// Example:
//   if (!sendLock_.lock(button)) {
//       return;  // a request of this button is already running
//   }
//   api->send(..., [this] { sendLock_.unlock(); ... }, [this] { sendLock_.unlock(); ... });
class RequestButtonLock {
public:
    RequestButtonLock() = default;
    ~RequestButtonLock() { unlock(); }
    RequestButtonLock(const RequestButtonLock&) = delete;
    RequestButtonLock& operator=(const RequestButtonLock&) = delete;

    // Disables `button` for a request; false (and nothing changes) when `button` is null,
    // already disabled or this lock already holds a request.
    bool lock(engine::Widget* button);
    // Gives the button back (when it still exists). Nothing when no request is held.
    void unlock();
    bool isLocked() const { return locked_; }

private:
    engine::WeakPtr<engine::Widget> button_;
    bool locked_ = false;
};
