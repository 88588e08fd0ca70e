#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The daily reminder to study: the learner's time of day (default 19:00) and its switch, kept
// in the settings store ("reminder_minute": minutes after local midnight; "reminder_on"), and
// the next time the host shows it. A day already counted (LearnerDays) has no reminder: the
// next one is the next day's. Main thread.
class ReminderPlanner {
public:
    static constexpr const char* kText = "Пора заниматься: 5 минут, и серия продолжится";
    static constexpr int kDefaultMinute = 19 * 60;
    static constexpr int kStepMinutes = 30;
    static constexpr int kMinutesPerDay = 24 * 60;

    // The next reminder at or after `now` (seconds since the epoch) for the local time of day
    // `minute`: today's when today is not counted and its time has not passed, else the next
    // day's; none when switched off.
    static std::optional<int64_t> nextTime(int64_t now, int minute, bool enabled,
                                           bool todayCounted);

    static int minute();
    static bool isEnabled();
    // Each change is stored (flushed) and replans.
    static void setMinute(int minute);
    // `minute` moved by `steps` of 30 minutes, round the clock.
    static void shiftMinute(int steps);
    static void setEnabled(bool enabled);

    // "19:00".
    static std::string timeText(int minute);

    // Tells the host the next reminder from the stored settings, today's count and the
    // device's calendar clock, or cancels it when switched off.
    static void plan();
};
