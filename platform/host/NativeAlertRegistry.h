#pragma once

#include <functional>
#include <map>
#include <string>

namespace host {

// The core's side of native alerts: shows an alert through the installed host bridge and
// keeps the caller's callback under the id the host returned, until the host reports the
// alert dismissed. Main thread.
//
// Example:
//   NativeAlertRegistry::getInstance().show("Выход", "Вы действительно хотите выйти из профиля?",
//                                           "Нет", "Да", "", 0, [](int tag, int result) {
//                                               if (result == 1) { /* "Да" */ }
//                                           });
class NativeAlertRegistry {
public:
    // `tag` is handed back unchanged; `result` is 1 for the positive button, -1 for the
    // negative one, 0 otherwise.
    using Callback = std::function<void(int tag, int result)>;

    static NativeAlertRegistry& getInstance();

    // Shows the alert (captions as `HostBridge::showNativeAlert`) and returns its id.
    std::string show(const std::string& title, const std::string& message,
                     const std::string& negativeCaption, const std::string& positiveCaption,
                     const std::string& neutralCaption, int tag, Callback callback);

    // Runs and forgets the callback waiting under `id`; an id that is not waiting is ignored.
    // The callback may show another alert.
    void alertDidDismiss(const std::string& id, int button);

    // The host's button code (-1 positive, -2 negative, anything else) as the result the
    // callback receives (1, -1, 0).
    static int resultForButton(int button);

    size_t pendingCount() const { return pending_.size(); }
    // Forgets every waiting callback without running it (sign-out, tests).
    void clear();

private:
    struct Entry {
        int tag;
        Callback callback;
    };
    std::map<std::string, Entry> pending_;
};

}  // namespace host
