#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/HostBridge.h"

namespace host {

// A host for tests: records every call with its arguments, answers queries from values the
// test sets, and lets the test answer alerts, sign-ins and probes or fire any callback.
// Answers reach the core like a real host's: on the main thread, in a later task.
// Main thread.
//
// Example:
//   ScriptedHost scripted;
//   setHost(&scripted);
//   scripted.setCallbacks(&core);
//   scripted.setLoginAnswer(SocialNetwork::VK, {"token", "42", ""});
//   ... core calls startLogin(VK) ...
//   engine::runPendingMainThreadTasks();  // core.vkLoginSuccessfull("token", "42", "")
class ScriptedHost final : public HostBridge {
public:
    struct Call {
        std::string name;               // the bridge method, e.g. "setCurrentTime"
        std::vector<std::string> args;  // in order; numbers in decimal, bools "true"/"false"
        bool operator==(const Call&) const = default;
    };

    ScriptedHost() = default;

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsNamed(const std::string& name) const;
    void clearCalls() { calls_.clear(); }

    // --- answers to queries ---
    void setTablet(bool tablet) { tablet_ = tablet; }
    void setVersions(const std::string& application, const std::string& os);

    // --- alerts: answered by the test, or at once with `setAlertAnswer` ---
    // The id of the latest alert shown; "" before the first.
    const std::string& lastAlertId() const { return lastAlertId_; }
    // Reports the alert `id` dismissed with `button` (host codes: -1, -2, -3, 0).
    void answerAlert(const std::string& id, int button);
    // Every later alert is dismissed with `button` right after it is shown; nullopt stops.
    void setAlertAnswer(std::optional<int> button) { alertAnswer_ = button; }

    // --- sign-in: a success with these values (2, 3 or 1 of them by network), or an error
    // when none is set ---
    void setLoginAnswer(SocialNetwork network, std::vector<std::string> values);
    void clearLoginAnswer(SocialNetwork network) { loginAnswers_.erase(network); }

    // --- probes: answered at once when an answer is set, else held until `answerProbe` ---
    void setProbeAnswer(std::optional<bool> reachable) { probeAnswer_ = reachable; }
    // Answers the oldest probe still waiting; false when none waits.
    bool answerProbe(bool reachable);

    // --- audio ---
    // Players created and not deallocated.
    const std::set<PlayerHandle>& livePlayers() const { return livePlayers_; }
    // The player reached its end: `endPlayEvent` when it is still live (never after dealloc).
    void finishPlayback(PlayerHandle handle);
    // The player cannot play its file: `errorPlayEvent` when it is still live.
    void failPlayback(PlayerHandle handle);

    // Any callback, delivered like the host's own.
    void fire(std::function<void(HostCallbacks&)> call) { deliver(std::move(call)); }

    // HostBridge
    bool isTablet() override;
    std::string getApplicationVersion() override;
    std::string getOSVersion() override;
    void showHomescreen() override;
    std::string showNativeAlert(const std::string& title, const std::string& message,
                                const std::string& negativeCaption,
                                const std::string& positiveCaption,
                                const std::string& neutralCaption) override;
    void checkConnection(const std::string& url) override;
    void flushCookies() override;
    void clearCookies() override;
    void startLogin(SocialNetwork network) override;
    void logout(SocialNetwork network) override;
    void sendEvent(const std::string& name) override;
    void identifyExponeaCustomer(const std::string& customerId,
                                 const std::string& appName) override;
    void sendExponeaEvent(const std::string& name, const std::vector<std::string>& list) override;
    void scheduleReminder(std::int64_t when, const std::string& text) override;
    void cancelReminder() override;
    void createWithFile(PlayerHandle handle, const std::string& path) override;
    void setRate(PlayerHandle handle, float rate) override;
    void setCurrentTime(PlayerHandle handle, int milliseconds) override;
    void setLoop(PlayerHandle handle, bool loop) override;
    void play(PlayerHandle handle) override;
    void dealloc(PlayerHandle handle) override;

private:
    void record(std::string name, std::vector<std::string> args = {});
    void deliverProbeAnswer(bool reachable);
    void reportPlayback(PlayerHandle handle, void (HostCallbacks::*event)(PlayerHandle));

    std::vector<Call> calls_;
    bool tablet_ = false;
    std::string applicationVersion_;
    std::string osVersion_;
    long alertCount_ = 0;
    std::string lastAlertId_;
    std::optional<int> alertAnswer_;
    std::map<SocialNetwork, std::vector<std::string>> loginAnswers_;
    std::optional<bool> probeAnswer_;
    int waitingProbes_ = 0;
    std::set<PlayerHandle> livePlayers_;
};

}  // namespace host
