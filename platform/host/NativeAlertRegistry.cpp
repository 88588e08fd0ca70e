/*
 * Matches each native alert with its caller's callback. The host is asked first, because the id it
 * returns is the map key; HostCallbacks::alertDidDismiss by default brings that id back with a
 * button code, which is translated before the callback runs.
 */
#include "host/NativeAlertRegistry.h"

#include "engine/base/MainThread.h"
#include "host/HostBridge.h"

namespace host {

NativeAlertRegistry& NativeAlertRegistry::getInstance() {
    static NativeAlertRegistry instance;
    return instance;
}

std::string NativeAlertRegistry::show(const std::string& title, const std::string& message,
                                      const std::string& negativeCaption,
                                      const std::string& positiveCaption,
                                      const std::string& neutralCaption, int tag,
                                      Callback callback) {
    ENGINE_ASSERT_MAIN_THREAD();
    std::string id =
        getHost().showNativeAlert(title, message, negativeCaption, positiveCaption, neutralCaption);
    // Storing the entry after the host call is early enough, since the host reports a dismissal
    // only in a later main-thread task.
    pending_[id] = Entry{tag, std::move(callback)};
    return id;
}

void NativeAlertRegistry::alertDidDismiss(const std::string& id, int button) {
    ENGINE_ASSERT_MAIN_THREAD();
    auto found = pending_.find(id);
    if (found == pending_.end()) {
        return;
    }
    // Erased before the call, so that a callback that shows a new alert (or is dismissed
    // twice) sees a consistent registry.
    Entry entry = std::move(found->second);
    pending_.erase(found);
    if (entry.callback) {
        entry.callback(entry.tag, resultForButton(button));
    }
}

int NativeAlertRegistry::resultForButton(int button) {
    switch (button) {
        case -1:
            return 1;
        case -2:
            return -1;
        // Both -3, the neutral button, and 0, a dismissal without a button, end here, so the
        // callback cannot tell them apart.
        default:
            return 0;
    }
}

void NativeAlertRegistry::clear() {
    ENGINE_ASSERT_MAIN_THREAD();
    pending_.clear();
}

}  // namespace host
