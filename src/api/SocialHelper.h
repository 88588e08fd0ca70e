#pragma once

#include <string>

// The host's social sign-in helpers (Facebook, VK, Google) as the login protocol and sign-out
// reach them. The host answers a sign-in later through its callbacks (fbLoginSuccessfull, ...),
// which the login protocol receives. Static; main thread.
class SocialHelper {
public:
    // The numbers the login screens start; Apple has no helper on this platform.
    enum SocialType { Facebook = 0, VK = 1, Google = 2, Apple = 3 };

    // Starts the network's sign-in on the host; Apple (and any other value) does nothing.
    static void startLogin(SocialType type);
    // Signs out of Facebook and VK (Google keeps no session on the host).
    static void logout();
    // The `network` value of the sign-in request: "fb", "vk", "google", "apple"; "" for a
    // value outside the table.
    static std::string getNetworkName(SocialType type);
};
