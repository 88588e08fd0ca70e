/*
 * Stands in for a real host by recording the calls it gets, with their arguments as text, and by
 * answering from values set beforehand. Overrides call `record` first, then return a stored value
 * or send an event through `deliver`. Alerts and connection checks can be answered automatically
 * or later by hand, and playback ends or fails when the script says so. `livePlayers_` decides
 * whether a playback event may still reach the core.
 */
#include "host/scripted/ScriptedHost.h"

#include <sstream>

#include "engine/base/MainThread.h"

namespace host {

namespace {

std::string text(bool value) {
    return value ? "true" : "false";
}

// Stream formatting drops trailing zeros: 1.5 becomes "1.5", where std::to_string would give
// "1.500000". Integers need std::to_string, since an int argument would be ambiguous between the
// bool and float overloads.
std::string text(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string networkName(SocialNetwork network) {
    switch (network) {
        case SocialNetwork::Facebook:
            return "facebook";
        case SocialNetwork::VK:
            return "vk";
        case SocialNetwork::Google:
            return "google";
    }
    return "";
}

}  // namespace

// Returns copies in the order the calls were made, so later calls do not change a result already
// taken.
std::vector<ScriptedHost::Call> ScriptedHost::callsNamed(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : calls_) {
        if (call.name == name) {
            found.push_back(call);
        }
    }
    return found;
}

void ScriptedHost::record(std::string name, std::vector<std::string> args) {
    // Overrides come through here before doing their work, so this one check covers their thread
    // rule.
    ENGINE_ASSERT_MAIN_THREAD();
    calls_.push_back({std::move(name), std::move(args)});
}

void ScriptedHost::setVersions(const std::string& application, const std::string& os) {
    applicationVersion_ = application;
    osVersion_ = os;
}

// Takes the host's button code (-2, -1, -3 or 0), not a caption place, and does not check that the
// id was ever handed out.
void ScriptedHost::answerAlert(const std::string& id, int button) {
    deliver([id, button](HostCallbacks& core) { core.alertDidDismiss(id, button); });
}

void ScriptedHost::setLoginAnswer(SocialNetwork network, std::vector<std::string> values) {
    loginAnswers_[network] = std::move(values);
}

bool ScriptedHost::answerProbe(bool reachable) {
    // Nothing is waiting, so there is no probe to answer. After two unanswered checks the count is
    // 2: two calls return true and the third returns false.
    if (waitingProbes_ == 0) {
        return false;
    }
    --waitingProbes_;
    deliverProbeAnswer(reachable);
    return true;
}

void ScriptedHost::deliverProbeAnswer(bool reachable) {
    // An unreachable server produces no event, just as DesktopHost only logs a failed check.
    if (reachable) {
        deliver([](HostCallbacks& core) { core.connectEventInner(); });
    }
}

void ScriptedHost::finishPlayback(PlayerHandle handle) {
    reportPlayback(handle, &HostCallbacks::endPlayEvent);
}

void ScriptedHost::failPlayback(PlayerHandle handle) {
    reportPlayback(handle, &HostCallbacks::errorPlayEvent);
}

// The member pointer selects the event, so ending and failing share the same two checks. The
// handle stays live afterwards and can report again until `dealloc`.
void ScriptedHost::reportPlayback(PlayerHandle handle, void (HostCallbacks::*event)(PlayerHandle)) {
    if (livePlayers_.count(handle) == 0) {
        return;
    }
    // Checked again at delivery: a dealloc in between cancels the event.
    deliver([this, handle, event](HostCallbacks& core) {
        if (livePlayers_.count(handle) != 0) {
            (core.*event)(handle);
        }
    });
}

bool ScriptedHost::isTablet() {
    record("isTablet");
    return tablet_;
}

std::string ScriptedHost::getApplicationVersion() {
    record("getApplicationVersion");
    return applicationVersion_;
}

std::string ScriptedHost::getOSVersion() {
    record("getOSVersion");
    return osVersion_;
}

void ScriptedHost::showHomescreen() {
    record("showHomescreen");
}

std::string ScriptedHost::showNativeAlert(const std::string& title, const std::string& message,
                                          const std::string& negativeCaption,
                                          const std::string& positiveCaption,
                                          const std::string& neutralCaption) {
    record("showNativeAlert", {title, message, negativeCaption, positiveCaption, neutralCaption});
    // The first id is "alert-1". It is stored as well as returned, so a script can answer the
    // latest alert by hand.
    lastAlertId_ = "alert-" + std::to_string(++alertCount_);
    // With an answer set beforehand, the dismissal is handed to `deliver` before the id is
    // returned.
    if (alertAnswer_) {
        answerAlert(lastAlertId_, *alertAnswer_);
    }
    return lastAlertId_;
}

void ScriptedHost::checkConnection(const std::string& url) {
    record("checkConnection", {url});
    // A preset answer is used at once and leaves the count alone; otherwise the check waits for
    // `answerProbe`.
    if (probeAnswer_) {
        deliverProbeAnswer(*probeAnswer_);
    } else {
        ++waitingProbes_;
    }
}

void ScriptedHost::flushCookies() {
    record("flushCookies");
}

void ScriptedHost::clearCookies() {
    record("clearCookies");
}

void ScriptedHost::startLogin(SocialNetwork network) {
    record("startLogin", {networkName(network)});
    const auto answer = loginAnswers_.find(network);
    // A network without a scripted answer fails, so a test of a successful sign-in must call
    // `setLoginAnswer` first.
    if (answer == loginAnswers_.end()) {
        deliver([network](HostCallbacks& core) {
            switch (network) {
                case SocialNetwork::Facebook:
                    return core.fbLoginError();
                case SocialNetwork::VK:
                    return core.vkLoginError();
                case SocialNetwork::Google:
                    return core.gpLoginError();
            }
        });
        return;
    }
    // A copy, so that changing the scripted answer later does not affect an event already on its
    // way.
    std::vector<std::string> values = answer->second;
    // Makes indexes 0 to 2 valid however many values were given: one value is followed by two
    // empty strings, and a fourth would be dropped.
    values.resize(3);
    deliver([network, values](HostCallbacks& core) {
        switch (network) {
            case SocialNetwork::Facebook:
                return core.fbLoginSuccessfull(values[0], values[1]);
            case SocialNetwork::VK:
                return core.vkLoginSuccessfull(values[0], values[1], values[2]);
            case SocialNetwork::Google:
                return core.gpLoginSuccessfull(values[0]);
        }
    });
}

void ScriptedHost::logout(SocialNetwork network) {
    record("logout", {networkName(network)});
}

void ScriptedHost::scheduleReminder(std::int64_t when, const std::string& text) {
    record("scheduleReminder", {std::to_string(when), text});
}

void ScriptedHost::cancelReminder() {
    record("cancelReminder");
}

void ScriptedHost::sendEvent(const std::string& name) {
    record("sendEvent", {name});
}

void ScriptedHost::identifyExponeaCustomer(const std::string& customerId,
                                           const std::string& appName) {
    record("identifyExponeaCustomer", {customerId, appName});
}

void ScriptedHost::sendExponeaEvent(const std::string& name, const std::vector<std::string>& list) {
    std::vector<std::string> args{name};
    // The event name comes first and the list follows: name "open" with {"a", "b"} is recorded as
    // {"open", "a", "b"}.
    args.insert(args.end(), list.begin(), list.end());
    record("sendExponeaEvent", std::move(args));
}

void ScriptedHost::createWithFile(PlayerHandle handle, const std::string& path) {
    record("createWithFile", {std::to_string(handle), path});
    // From here on playback events for the handle can be delivered. Creating it twice still leaves
    // one entry, which a single `dealloc` removes.
    livePlayers_.insert(handle);
}

void ScriptedHost::setRate(PlayerHandle handle, float rate) {
    // Recorded whether or not the handle is live, as are the other playback settings, so a script
    // can also see calls made after a `dealloc`.
    record("setRate", {std::to_string(handle), text(rate)});
}

void ScriptedHost::setCurrentTime(PlayerHandle handle, int milliseconds) {
    record("setCurrentTime", {std::to_string(handle), std::to_string(milliseconds)});
}

void ScriptedHost::setLoop(PlayerHandle handle, bool loop) {
    record("setLoop", {std::to_string(handle), text(loop)});
}

void ScriptedHost::play(PlayerHandle handle) {
    // Starts nothing: the end of playback comes from `finishPlayback` or `failPlayback`.
    record("play", {std::to_string(handle)});
}

void ScriptedHost::dealloc(PlayerHandle handle) {
    record("dealloc", {std::to_string(handle)});
    // Also stops events already queued for this handle, because `reportPlayback` looks here again
    // at delivery.
    livePlayers_.erase(handle);
}

}  // namespace host
