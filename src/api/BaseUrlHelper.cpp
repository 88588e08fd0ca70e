/*
 * Chooses between two build settings by a flag kept in the settings store, and trims the result so
 * that callers can append a path that begins with a slash.
 */
#include "api/BaseUrlHelper.h"

#include "engine/base/BuildSettings.h"
#include "engine/storage/SettingsStore.h"

namespace {

const char* const kTestModeKey = "testmode";

std::string withoutTrailingSlash(std::string url) {
    // The empty check must come first: a value made only of slashes shrinks to nothing.
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

}  // namespace

std::string BaseUrlHelper::getBaseUrl() {
    const auto& settings = engine::BuildSettings::getInstance();
    return withoutTrailingSlash(
        settings.get(isTestMode() ? "test_base_url" : "production_base_url"));
}

bool BaseUrlHelper::isTestMode() {
    return engine::SettingsStore::getInstance().getBool(kTestModeKey, false);
}

void BaseUrlHelper::setTestModeEnabled(bool enabled) {
    auto& store = engine::SettingsStore::getInstance();
    store.setBool(kTestModeKey, enabled);
    store.flush();
}
