/*
 * Translates the login screens' network numbers into the host's own sign-in calls and into the
 * short names that the sign-in request carries. No result comes back through these calls.
 */
#include "api/SocialHelper.h"

#include "engine/base/Log.h"
#include "host/HostBridge.h"

void SocialHelper::startLogin(SocialType type) {
    auto& host = host::getHost();
    switch (type) {
        case Facebook:
            host.startLogin(host::SocialNetwork::Facebook);
            return;
        case VK:
            host.startLogin(host::SocialNetwork::VK);
            return;
        case Google:
            host.startLogin(host::SocialNetwork::Google);
            return;
        // Leaves the switch instead of returning, so Apple shares the log line below with values
        // outside the enum.
        case Apple:
            break;
    }
    engine::logf("SocialHelper: no sign-in helper for network %d", static_cast<int>(type));
}

void SocialHelper::logout() {
    auto& host = host::getHost();
    host.logout(host::SocialNetwork::Facebook);
    host.logout(host::SocialNetwork::VK);
}

std::string SocialHelper::getNetworkName(SocialType type) {
    switch (type) {
        case Facebook:
            return "fb";
        case VK:
            return "vk";
        case Google:
            return "google";
        case Apple:
            return "apple";
    }
    return "";
}
