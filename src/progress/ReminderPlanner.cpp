/*
 * Finds the next study reminder and hands that single time to the host, or cancels it. The minute
 * and the switch live in the settings store: a change is written and flushed first, then plan()
 * reads both back, so no copy is held here. nextTime() takes the clock, settings and today's count
 * as arguments, and plan() supplies them.
 */
#include "progress/ReminderPlanner.h"

#include <cstdio>
#include <ctime>

#include "engine/base/WallClock.h"
#include "engine/storage/SettingsStore.h"
#include "host/HostBridge.h"
#include "progress/LearnerDays.h"

namespace {

const char* const kMinuteKey = "reminder_minute";
const char* const kEnabledKey = "reminder_on";

// A C++ remainder keeps the sign of its dividend, so a day is added before the second remainder:
// -30 becomes 1410 (23:30), and 1440 becomes 0.
int wrapped(int minute) {
    return ((minute % ReminderPlanner::kMinutesPerDay) + ReminderPlanner::kMinutesPerDay) %
           ReminderPlanner::kMinutesPerDay;
}

// `minute` of the local day `daysLater` after the one holding `now` (the local clock's
// daylight-saving changes included).
int64_t localTime(int64_t now, int daysLater, int minute) {
    const std::time_t time = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&time, &local);
    // The day may run past the month's end; mktime() turns 32 January into 1 February.
    local.tm_mday += daysLater;
    local.tm_hour = minute / 60;
    local.tm_min = minute % 60;
    local.tm_sec = 0;
    // localtime_r() set this flag for `now`; -1 makes mktime() work it out for the target day
    // instead.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

}  // namespace

std::optional<int64_t> ReminderPlanner::nextTime(int64_t now, int minute, bool enabled,
                                                 bool todayCounted) {
    if (!enabled) {
        return std::nullopt;
    }
    const int ofDay = wrapped(minute);
    const int64_t today = localTime(now, 0, ofDay);
    // At exactly 19:00:00 today's 19:00 still counts; a second later the next day's is taken.
    if (!todayCounted && today >= now) {
        return today;
    }
    return localTime(now, 1, ofDay);
}

int ReminderPlanner::minute() {
    return wrapped(engine::SettingsStore::getInstance().getInt(kMinuteKey, kDefaultMinute));
}

bool ReminderPlanner::isEnabled() {
    return engine::SettingsStore::getInstance().getBool(kEnabledKey, true);
}

void ReminderPlanner::setMinute(int value) {
    auto& store = engine::SettingsStore::getInstance();
    store.setInt(kMinuteKey, wrapped(value));
    store.flush();
    plan();
}

void ReminderPlanner::shiftMinute(int steps) {
    setMinute(minute() + steps * kStepMinutes);
}

void ReminderPlanner::setEnabled(bool enabled) {
    auto& store = engine::SettingsStore::getInstance();
    store.setBool(kEnabledKey, enabled);
    store.flush();
    plan();
}

std::string ReminderPlanner::timeText(int value) {
    const int ofDay = wrapped(value);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", ofDay / 60, ofDay % 60);
    return text;
}

void ReminderPlanner::plan() {
    const auto next = nextTime(engine::wallClockSeconds(), minute(), isEnabled(),
                               LearnerDays::getInstance()->isTodayCounted());
    if (next) {
        host::getHost().scheduleReminder(*next, kText);
    } else {
        host::getHost().cancelReminder();
    }
}
