/*
 * Passes the API client's requests on to `SceneManager` and the host bridge, keeping no state; the
 * popup's result goes back to the caller unchanged.
 */
#include "app/ShellApiDelegate.h"

#include "app/SceneManager.h"
#include "host/HostBridge.h"

bool ShellApiDelegate::showMinVersionPopup(const std::string& minVersion) {
    return SceneManager::showMinVersionPopup(minVersion);
}

void ShellApiDelegate::showIntroAfterSignOut() {
    SceneManager::replaceScene(SceneType::MainIntroView);
}

void ShellApiDelegate::identifyCustomer(const std::string& userId) {
    host::getHost().identifyExponeaCustomer(userId, "teacher");
}
