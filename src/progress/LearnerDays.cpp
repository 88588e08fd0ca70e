/*
 * Keeps two ordered sets of day numbers for the current account: all counted days, and the part of
 * them still waiting for the server. Counting today adds to both, days fetched from the server
 * join only the first, and an acknowledgement takes days only out of the second. Changes to the
 * sets are written back to the settings store, and switching accounts reloads both. Streaks are
 * worked out from the first set at each call, so there is no stored total to keep in step.
 */
#include "progress/LearnerDays.h"

#include <algorithm>
#include <ctime>

#include "api/ZintraStringUtils.h"
#include "engine/base/MainThread.h"
#include "engine/base/WallClock.h"
#include "engine/storage/SettingsStore.h"
#include "review/UtcTime.h"

namespace {

LearnerDays* instance = nullptr;

// Pieces that do not parse are skipped, and the set drops duplicates and sorts the rest.
std::set<int64_t> parseDays(const std::string& text) {
    std::set<int64_t> days;
    size_t at = 0;
    while (at < text.size()) {
        // The last piece has no comma after it: find gives npos, which min cuts to the text's
        // size, and the step past it then ends the loop.
        const size_t end = std::min(text.find(',', at), text.size());
        if (auto day = zintra::review::parseDay(std::string_view(text).substr(at, end - at))) {
            days.insert(*day);
        }
        at = end + 1;
    }
    return days;
}

std::string formatDays(const std::set<int64_t>& days) {
    std::string text;
    for (int64_t day : days) {
        if (!text.empty()) {
            text += ',';
        }
        text += zintra::review::formatDay(day);
    }
    return text;
}

}  // namespace

LearnerDays* LearnerDays::getInstance() {
    if (instance == nullptr) {
        instance = new LearnerDays();
    }
    return instance;
}

void LearnerDays::destroyInstance() {
    delete instance;
    instance = nullptr;
}

LearnerDays::LearnerDays() {
    load();
}

// Account 7 turns "learner_days_" into "learner_days_user7"; kSignedOut gives
// "learner_days_guest".
std::string LearnerDays::keyOf(const char* name, int account) {
    return std::string(name) +
           (account == kSignedOut ? std::string("guest") : "user" + std::to_string(account));
}

void LearnerDays::load() {
    const auto& settings = engine::SettingsStore::getInstance();
    days_ = parseDays(settings.getString(keyOf("learner_days_", account_)));
    pending_ = parseDays(settings.getString(keyOf("learner_days_pending_", account_)));
    // Every pending day must also be a counted one, so days found only in the pending list are put
    // back here.
    for (int64_t day : pending_)
        days_.insert(day);
}

void LearnerDays::save() {
    auto& settings = engine::SettingsStore::getInstance();
    settings.setString(keyOf("learner_days_", account_), formatDays(days_));
    settings.setString(keyOf("learner_days_pending_", account_), formatDays(pending_));
    settings.flush();
}

void LearnerDays::useAccount(int userId) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (userId < 0)
        userId = kSignedOut;
    if (userId == account_) {
        return;
    }
    // Copied before load() replaces days_; stays empty when the account being left is not the
    // guest.
    const std::set<int64_t> guestDays = account_ == kSignedOut ? days_ : std::set<int64_t>();
    if (!guestDays.empty()) {
        auto& settings = engine::SettingsStore::getInstance();
        // The guest's lists are emptied so that the same days cannot join a second account later;
        // save() below flushes this too.
        settings.setString(keyOf("learner_days_", kSignedOut), "");
        settings.setString(keyOf("learner_days_pending_", kSignedOut), "");
    }
    account_ = userId;
    load();
    if (!guestDays.empty()) {
        for (int64_t day : guestDays) {
            // Only days new to this account have to be sent; one it already had keeps its present
            // state, pending or not.
            if (days_.insert(day).second)
                pending_.insert(day);
        }
        save();
    }
}

int64_t LearnerDays::today() {
    const std::time_t now = static_cast<std::time_t>(engine::wallClockSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0. Numbering calendar dates makes neighbours differ
    // by exactly one, even when a clock change makes a day 23 or 25 hours long.
    return zintra::review::dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool LearnerDays::countToday() {
    ENGINE_ASSERT_MAIN_THREAD();
    const int64_t day = today();
    // Today may already be here from another device through addFetched; it is then neither made
    // pending nor reported as the first.
    if (!days_.insert(day).second) {
        return false;
    }
    pending_.insert(day);
    save();
    return true;
}

bool LearnerDays::isTodayCounted() const {
    return days_.count(today()) != 0;
}

// With days 10, 11 and 12 counted, the result is 3 when today is 12 or 13, and 0 when it is 14.
int LearnerDays::currentStreak() const {
    int64_t day = today();
    if (!days_.count(day)) {
        --day;  // today may still come
    }
    int streak = 0;
    while (days_.count(day)) {
        ++streak;
        --day;
    }
    return streak;
}

int LearnerDays::bestStreak() const {
    int best = 0, run = 0;
    int64_t previous = 0;
    for (int64_t day : days_) {
        // Relies on the set's ascending order: days 3, 4, 5, 9 give runs of 1, 2, 3, 1, so the
        // best is 3.
        run = run > 0 && day == previous + 1 ? run + 1 : 1;
        best = std::max(best, run);
        previous = day;
    }
    return best;
}

bool LearnerDays::takeStreakNews() {
    auto& settings = engine::SettingsStore::getInstance();
    const std::string key = keyOf("learner_days_shown_", account_);
    const std::string day = zintra::review::formatDay(today());
    if (!isTodayCounted() || settings.getString(key) == day) {
        return false;
    }
    settings.setString(key, day);
    settings.flush();
    return true;
}

bool LearnerDays::addFetched(const std::vector<int64_t>& days) {
    bool added = false;
    for (int64_t day : days) {
        // The insert stands before the ||, since otherwise the first new day would keep the
        // remaining ones from being inserted.
        added = days_.insert(day).second || added;
    }
    if (added) {
        save();
    }
    return added;
}

void LearnerDays::markSent(const std::vector<int64_t>& days) {
    const size_t before = pending_.size();
    for (int64_t day : days)
        pending_.erase(day);
    if (pending_.size() != before) {
        save();
    }
}

void LearnerDays::addVideoSeconds(double seconds) {
    auto& settings = engine::SettingsStore::getInstance();
    const std::string key = keyOf("learner_video_seconds_", account_);
    settings.setFloat(key, settings.getFloat(key, 0) + static_cast<float>(seconds));
}

int LearnerDays::videoMinutes() const {
    const float seconds =
        engine::SettingsStore::getInstance().getFloat(keyOf("learner_video_seconds_", account_), 0);
    return static_cast<int>(seconds / 60);
}

std::string LearnerDays::daysText(int64_t days) {
    // Clamped while still 64 bits wide, so the narrowing to int cannot overflow and a negative
    // count reads as 0.
    const int n = static_cast<int>(std::clamp<int64_t>(days, 0, 1000000));
    return std::to_string(n) + " " +
           ZintraStringUtils::getStringForPlural(n, {"день", "дня", "дней"});
}

std::string LearnerDays::streakText(int days) {
    return daysText(days) + " подряд";
}
