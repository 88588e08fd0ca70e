#pragma once

#include <string>
#include <vector>

#include "host/HostBridge.h"

namespace host_testing {

// The core's side of the bridge in tests: writes each callback it receives as one line,
// e.g. "vkLoginSuccessfull(token, 42, )", and checks that it came on the main thread.
// alertDidDismiss keeps its default (the alert registry) and is recorded too.
class RecordingCallbacks : public host::HostCallbacks {
public:
    std::vector<std::string> received;

    void connectEvent(bool wifi) override;
    void connectEventInner() override;
    void disconnectEvent() override;
    void backKeyPressed() override;
    void openDeeplinkNative(const std::string& url) override;
    void fbLoginSuccessfull(const std::string& token, const std::string& userId) override;
    void fbLoginError() override;
    void vkLoginSuccessfull(const std::string& token, const std::string& userId,
                            const std::string& email) override;
    void vkLoginError() override;
    void gpLoginSuccessfull(const std::string& code) override;
    void gpLoginError() override;
    void alertDidDismiss(const std::string& id, int button) override;
    void endPlayEvent(host::PlayerHandle handle) override;
    void errorPlayEvent(host::PlayerHandle handle) override;

    size_t count(const std::string& line) const;

private:
    void add(std::string line);
};

}  // namespace host_testing
