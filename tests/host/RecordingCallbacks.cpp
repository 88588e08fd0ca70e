#include "RecordingCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/MainThread.h"

namespace host_testing {

void RecordingCallbacks::add(std::string line) {
    EXPECT_TRUE(engine::isMainThread()) << line;
    received.push_back(std::move(line));
}

size_t RecordingCallbacks::count(const std::string& line) const {
    return static_cast<size_t>(std::count(received.begin(), received.end(), line));
}

void RecordingCallbacks::connectEvent(bool wifi) {
    add(wifi ? "connectEvent(true)" : "connectEvent(false)");
}

void RecordingCallbacks::connectEventInner() {
    add("connectEventInner()");
}

void RecordingCallbacks::disconnectEvent() {
    add("disconnectEvent()");
}

void RecordingCallbacks::backKeyPressed() {
    add("backKeyPressed()");
}

void RecordingCallbacks::openDeeplinkNative(const std::string& url) {
    add("openDeeplinkNative(" + url + ")");
}

void RecordingCallbacks::fbLoginSuccessfull(const std::string& token, const std::string& userId) {
    add("fbLoginSuccessfull(" + token + ", " + userId + ")");
}

void RecordingCallbacks::fbLoginError() {
    add("fbLoginError()");
}

void RecordingCallbacks::vkLoginSuccessfull(const std::string& token, const std::string& userId,
                                            const std::string& email) {
    add("vkLoginSuccessfull(" + token + ", " + userId + ", " + email + ")");
}

void RecordingCallbacks::vkLoginError() {
    add("vkLoginError()");
}

void RecordingCallbacks::gpLoginSuccessfull(const std::string& code) {
    add("gpLoginSuccessfull(" + code + ")");
}

void RecordingCallbacks::gpLoginError() {
    add("gpLoginError()");
}

void RecordingCallbacks::alertDidDismiss(const std::string& id, int button) {
    add("alertDidDismiss(" + id + ", " + std::to_string(button) + ")");
    HostCallbacks::alertDidDismiss(id, button);
}

void RecordingCallbacks::errorPlayEvent(host::PlayerHandle handle) {
    add("errorPlayEvent(" + std::to_string(handle) + ")");
}

void RecordingCallbacks::endPlayEvent(host::PlayerHandle handle) {
    add("endPlayEvent(" + std::to_string(handle) + ")");
}

}  // namespace host_testing
