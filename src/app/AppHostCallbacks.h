#pragma once

#include <string>

#include "host/HostBridge.h"

class SocialLoginReceiver;

// The one object the app registers with the host bridge: hands every host event to its owner.
// Connection events go to ConnectionStatusHelper, the back key to BackKeyAndroidHelper, deep
// links to SceneManager (and, when it handles none, to the system), social sign-in results to
// the registered receiver, end of audio to AudioPlayer; alert dismissals as the bridge's
// default does. Main thread.
class AppHostCallbacks final : public host::HostCallbacks {
public:
    // Not owned; nullptr when no sign-in is waiting (results are then logged and dropped).
    void setSocialLoginReceiver(SocialLoginReceiver* receiver) { socialLogin_ = receiver; }
    SocialLoginReceiver* getSocialLoginReceiver() const { return socialLogin_; }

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
    void endPlayEvent(host::PlayerHandle handle) override;
    void errorPlayEvent(host::PlayerHandle handle) override;

private:
    void socialSuccess(int network, const std::string& token, const std::string& userId,
                       const std::string& email);
    void socialError();

    SocialLoginReceiver* socialLogin_ = nullptr;
};
