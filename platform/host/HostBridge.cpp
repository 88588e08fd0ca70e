/*
 * Hands callbacks from the host to the core on the main thread, and supplies the bridge the core
 * gets when none is installed. The registered callbacks sit in a slot that the bridge owns and
 * delivery tasks reference weakly. What a task calls is therefore decided when it runs, not when
 * it was queued.
 */
#include "host/HostBridge.h"

#include "engine/base/MainThread.h"
#include "host/NativeAlertRegistry.h"

namespace host {

// Shared with delivery tasks in flight, so that a task that outlives the bridge finds it gone.
struct HostBridge::Slot {
    HostCallbacks* callbacks = nullptr;
};

void HostCallbacks::alertDidDismiss(const std::string& id, int button) {
    NativeAlertRegistry::getInstance().alertDidDismiss(id, button);
}

void HostCallbacks::errorPlayEvent(PlayerHandle) {}

HostBridge::HostBridge() : slot_(std::make_shared<Slot>()) {}

HostBridge::~HostBridge() = default;

void HostBridge::setCallbacks(HostCallbacks* callbacks) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Delivery tasks read this pointer on the main thread too, so it needs no lock.
    slot_->callbacks = callbacks;
}

HostCallbacks* HostBridge::getCallbacks() const {
    return slot_->callbacks;
}

// Captures the slot and not the bridge, since the bridge may be destroyed before the task runs. If
// A is registered when this is called and B replaces it before the task starts, B receives the
// call.
void HostBridge::deliver(std::function<void(HostCallbacks&)> call) {
    std::weak_ptr<Slot> slot = slot_;
    engine::runOnMainThread([slot, call = std::move(call)] {
        if (auto alive = slot.lock(); alive && alive->callbacks != nullptr) {
            call(*alive->callbacks);
        }
    });
}

namespace {

// The bridge of a process without a host: every call does nothing.
class NoHost final : public HostBridge {
public:
    bool isTablet() override { return false; }
    std::string getApplicationVersion() override { return ""; }
    std::string getOSVersion() override { return ""; }
    void showHomescreen() override {}
    std::string showNativeAlert(const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&) override {
        // Counts up before use, so the first id is "1" and no id repeats.
        return std::to_string(++lastAlertId_);
    }
    void checkConnection(const std::string&) override {}
    void flushCookies() override {}
    void clearCookies() override {}
    void startLogin(SocialNetwork) override {}
    void logout(SocialNetwork) override {}
    void sendEvent(const std::string&) override {}
    void identifyExponeaCustomer(const std::string&, const std::string&) override {}
    void sendExponeaEvent(const std::string&, const std::vector<std::string>&) override {}
    void scheduleReminder(std::int64_t, const std::string&) override {}
    void cancelReminder() override {}
    void createWithFile(PlayerHandle, const std::string&) override {}
    void setRate(PlayerHandle, float) override {}
    void setCurrentTime(PlayerHandle, int) override {}
    void setLoop(PlayerHandle, bool) override {}
    void play(PlayerHandle) override {}
    void dealloc(PlayerHandle) override {}

private:
    long lastAlertId_ = 0;
};

// Not owned: a bridge must be uninstalled with `setHost(nullptr)` before it is destroyed, or
// `getHost()` would return a dangling reference.
HostBridge* installed = nullptr;

}  // namespace

HostBridge& getHost() {
    static NoHost noHost;
    return installed != nullptr ? *installed : noHost;
}

void setHost(HostBridge* bridge) {
    ENGINE_ASSERT_MAIN_THREAD();
    installed = bridge;
}

}  // namespace host
