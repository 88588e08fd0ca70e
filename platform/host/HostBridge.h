#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The host's native audio player is addressed by the core's own player object, passed as a
// 64-bit handle (the object's address). The host never dereferences it.
using PlayerHandle = std::int64_t;

// The social networks with a host sign-in helper; the values are the network numbers the
// login protocol sends to the server.
enum class SocialNetwork { Facebook = 0, VK = 1, Google = 2 };

// Facts the host pushes into the core. The core implements this and registers it with
// `HostBridge::setCallbacks`. Every method is called on the main thread, never from inside a
// call into the host (a callback caused by a call arrives in a later main-thread task).
class HostCallbacks {
public:
    virtual ~HostCallbacks() = default;

    // Connection state (UpdateReceiver). `connectEvent` when a network becomes available
    // (`wifi`: the network is not metered); `connectEventInner` after a successful
    // `checkConnection` probe; `disconnectEvent` when the network is lost.
    virtual void connectEvent(bool wifi) = 0;
    virtual void connectEventInner() = 0;
    virtual void disconnectEvent() = 0;

    // App activity: the device's back key, and a deep link the app was opened with.
    virtual void backKeyPressed() = 0;
    virtual void openDeeplinkNative(const std::string& url) = 0;

    // Social sign-in results, answering `HostBridge::startLogin`.
    virtual void fbLoginSuccessfull(const std::string& token, const std::string& userId) = 0;
    virtual void fbLoginError() = 0;
    virtual void vkLoginSuccessfull(const std::string& token, const std::string& userId,
                                    const std::string& email) = 0;
    virtual void vkLoginError() = 0;
    virtual void gpLoginSuccessfull(const std::string& code) = 0;
    virtual void gpLoginError() = 0;

    // A native alert shown by `HostBridge::showNativeAlert` was dismissed. `button` follows the
    // host's dialog convention: -1 the positive button (second caption), -2 the negative
    // button (first caption), -3 the neutral button (third caption), 0 dismissed without a
    // button. The default hands it to `NativeAlertRegistry::getInstance()`, which runs the
    // callback waiting under `id`.
    virtual void alertDidDismiss(const std::string& id, int button);

    // The host's audio player `handle` reached the end of its sound. Never sent after
    // `HostBridge::dealloc(handle)`; the core still checks that the handle is a live player.
    virtual void endPlayEvent(PlayerHandle handle) = 0;
    // The host's audio player `handle` cannot play its file (unreadable, cut short, not a
    // sound); no `endPlayEvent` follows for it. Never sent after `dealloc(handle)`. The
    // default does nothing.
    virtual void errorPlayEvent(PlayerHandle handle);
};

// The calls the core makes into the host. One bridge is installed for the process
// (`setHost`); the core reaches it through `getHost()`. Every call is made on the main thread
// and returns at once; answers come later through the registered `HostCallbacks`.
class HostBridge {
public:
    HostBridge();
    virtual ~HostBridge();
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    // Registers the core's callbacks (not owned; nullptr unregisters). Callbacks already on
    // their way when this changes go to the callbacks registered at delivery time, or nowhere.
    void setCallbacks(HostCallbacks* callbacks);
    HostCallbacks* getCallbacks() const;

    // Delivers a callback to the core: runs `call` with the registered callbacks in a later
    // main-thread task (dropped when none are registered then, or the bridge is gone). Any
    // thread. Implementations use it for every callback they send.
    void deliver(std::function<void(HostCallbacks&)> call);

    // --- App activity ---
    virtual bool isTablet() = 0;
    // Version texts; "" when unknown.
    virtual std::string getApplicationVersion() = 0;
    virtual std::string getOSVersion() = 0;
    // Sends the app to the background (nothing is closed).
    virtual void showHomescreen() = 0;

    // --- Native alert ---
    // Shows a modal alert with up to three buttons (an empty caption has no button) and
    // returns the id its `alertDidDismiss` will carry. Ids are unique for the bridge's life.
    virtual std::string showNativeAlert(const std::string& title, const std::string& message,
                                        const std::string& negativeCaption,
                                        const std::string& positiveCaption,
                                        const std::string& neutralCaption) = 0;

    // --- Connection probe ---
    // Starts a GET of `url` in the background; a successful reply (2xx) is reported through
    // `connectEventInner`, a failure only in the log. The reply's body is not handed back:
    // the core does not use it, and waiting for it would block the main thread.
    virtual void checkConnection(const std::string& url) = 0;

    // --- Cookies of the host's HTTP stack (they carry the login session) ---
    virtual void flushCookies() = 0;
    virtual void clearCookies() = 0;

    // --- Social sign-in ---
    // Answers through the network's success or error callback.
    virtual void startLogin(SocialNetwork network) = 0;
    // Facebook and VK only (Google has no sign-out on the host); Google is ignored.
    virtual void logout(SocialNetwork network) = 0;

    // --- Analytics (fire and forget) ---
    virtual void sendEvent(const std::string& name) = 0;
    virtual void identifyExponeaCustomer(const std::string& customerId,
                                         const std::string& appName) = 0;
    // `list` holds name1, value1, name2, value2, ... in order.
    virtual void sendExponeaEvent(const std::string& name,
                                  const std::vector<std::string>& list) = 0;

    // --- Local notification: the daily reminder ---
    // Shows `text` as a notification of the device at `when` (seconds since the epoch, on
    // the device's calendar clock), even while the app is not in front. Replaces the reminder
    // scheduled before; one in the past shows at once.
    virtual void scheduleReminder(std::int64_t when, const std::string& text) = 0;
    // Drops the scheduled reminder, if any.
    virtual void cancelReminder() = 0;

    // --- Audio player, one per handle ---
    // Prepares a player for the file at `path` (a full path); replaces any player the handle
    // had. A file that cannot be played logs an error and is reported by `errorPlayEvent`;
    // the handle stays valid for `dealloc`.
    virtual void createWithFile(PlayerHandle handle, const std::string& path) = 0;
    virtual void setRate(PlayerHandle handle, float rate) = 0;
    // Position in milliseconds applied when playback starts (or at once while playing).
    virtual void setCurrentTime(PlayerHandle handle, int milliseconds) = 0;
    virtual void setLoop(PlayerHandle handle, bool loop) = 0;
    virtual void play(PlayerHandle handle) = 0;
    // Frees the player; no `endPlayEvent` for it follows, even one already on its way.
    // Unknown handles are ignored.
    virtual void dealloc(PlayerHandle handle) = 0;

private:
    struct Slot;
    std::shared_ptr<Slot> slot_;
};

// The bridge in use. Until one is set, `getHost()` returns a bridge that does nothing (every
// query answers empty, false or a fresh id; no callback ever comes), so that a call to a
// missing host is a no-op. `setHost` does not take ownership; nullptr restores the no-op
// bridge. Main thread.
HostBridge& getHost();
void setHost(HostBridge* bridge);

}  // namespace host
