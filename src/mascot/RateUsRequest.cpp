/*
 * Decides from stored answers, the time of the last showing and the server's configuration whether
 * to ask for a rating, and stores what the popup reports back. Showing the request also records
 * its time, which makes the next check wait for the pause.
 */
#include "mascot/RateUsRequest.h"

#include <chrono>

#include "api/ApiManager.h"
#include "engine/base/MainThread.h"
#include "engine/storage/SettingsStore.h"
#include "host/HostBridge.h"
#include "mascot/PopUpWindowKovo.h"

RateUsRequest::WallClock RateUsRequest::wallClock;

namespace {

constexpr const char* kTimeKey = "RTA_time";
constexpr const char* kRatedKey = "rateshown";

engine::SettingsStore& store() {
    return engine::SettingsStore::getInstance();
}

void storeTrue(const std::string& key) {
    store().setBool(key, true);
    store().flush();
}

}  // namespace

std::string RateUsRequest::declinedKey() {
    // Version 2.1 gives "rateshown2.1", so an update looks up a fresh key, while the plain key
    // holds for all versions.
    return kRatedKey + host::getHost().getApplicationVersion();
}

bool RateUsRequest::isDue() {
    ENGINE_ASSERT_MAIN_THREAD();
    const TeacherConfig& config = ApiManager::getInstance()->teacherConfig;
    // Never shown reads as 0, which makes the elapsed time the whole Unix time.
    const std::int64_t shownAt = store().getInt(kTimeKey, 0);
    return !store().getBool(declinedKey(), false) && !store().getBool(kRatedKey, false) &&
           now() - shownAt >= config.RTA_Cooldown && config.RTA_Show;
}

bool RateUsRequest::showIfDue() {
    if (!isDue()) {
        return false;
    }
    return PopUpWindowKovo::showRateUsPopup() != nullptr;
}

void RateUsRequest::markShown() {
    ENGINE_ASSERT_MAIN_THREAD();
    store().setInt(kTimeKey, static_cast<int>(now()));
    store().flush();
}

void RateUsRequest::markRated() {
    storeTrue(kRatedKey);
}

void RateUsRequest::markDeclined() {
    storeTrue(declinedKey());
}

void RateUsRequest::setWallClock(WallClock clock) {
    wallClock = std::move(clock);
}

std::int64_t RateUsRequest::now() {
    if (wallClock) {
        return wallClock();
    }
    // The wall clock, because the stored time must still compare after a restart.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
