#pragma once

#include <string>

// Where the host's social sign-in results go: the login protocol registers itself with
// `AppHostCallbacks::setSocialLoginReceiver`. Main thread.
class SocialLoginReceiver {
public:
    virtual ~SocialLoginReceiver() = default;
    // `network`: 0 Facebook, 1 VK, 2 Google; `email` may be "".
    virtual void sendSocialInfoToServer(int network, const std::string& token,
                                        const std::string& socialUserId,
                                        const std::string& email) = 0;
    virtual void socialLoginError() = 0;
};
