/*
 * Tests when the next daily reminder is due and how its settings behave. nextTime() takes the
 * present moment, the minute of the day, the switch and whether today is counted as arguments, so
 * a table can cover any moment without shifting the clock. Expected times are built in the
 * machine's own time zone. The settings test instead goes through the stored values, and so needs
 * the engine and a fresh environment.
 */
#include "progress/ReminderPlanner.h"

#include <gtest/gtest.h>

#include <ctime>

#include "ApiTestEnvironment.h"
#include "engine/storage/SettingsStore.h"
#include "progress/LearnerDays.h"
#include "support/EngineHarness.h"

namespace {

// Seconds since the epoch of a local date and time (whatever the machine's time zone).
int64_t localAt(int year, int month, int day, int hour, int minute) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so January 2027 becomes 127 and 0.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // A negative value lets mktime() work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

TEST(ReminderPlannerTest, NextTimeIsTodaysUnlessPassedOrCountedAndNoneWhenOff) {
    struct Case {
        const char* what;
        int64_t now;
        int minute;
        bool enabled;
        bool counted;
        // Empty when no reminder is to come.
        std::optional<int64_t> next;
    };
    const int evening = 19 * 60;
    // The exact minute still belongs to today; only a later moment or a counted day moves the
    // reminder to tomorrow, across a month's end if need be. The last case wraps 1860 minutes to
    // 1860 - 1440 = 420, which is 07:00.
    const Case cases[] = {
        {"before the time", localAt(2027, 1, 4, 18, 0), evening, true, false,
         localAt(2027, 1, 4, 19, 0)},
        {"at the time", localAt(2027, 1, 4, 19, 0), evening, true, false,
         localAt(2027, 1, 4, 19, 0)},
        {"after the time", localAt(2027, 1, 4, 19, 30), evening, true, false,
         localAt(2027, 1, 5, 19, 0)},
        {"before the time, day counted", localAt(2027, 1, 4, 18, 0), evening, true, true,
         localAt(2027, 1, 5, 19, 0)},
        {"after the time, day counted", localAt(2027, 1, 4, 21, 0), evening, true, true,
         localAt(2027, 1, 5, 19, 0)},
        {"off", localAt(2027, 1, 4, 18, 0), evening, false, false, std::nullopt},
        {"off, day counted", localAt(2027, 1, 4, 18, 0), evening, false, true, std::nullopt},
        {"midnight, just before it", localAt(2027, 1, 4, 23, 59), 0, true, false,
         localAt(2027, 1, 5, 0, 0)},
        {"the month's last evening", localAt(2027, 1, 31, 20, 0), evening, true, false,
         localAt(2027, 2, 1, 19, 0)},
        {"a minute out of range wraps", localAt(2027, 1, 4, 6, 0), 24 * 60 + 7 * 60, true, false,
         localAt(2027, 1, 4, 7, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReminderPlanner::nextTime(c.now, c.minute, c.enabled, c.counted), c.next);
    }
}

class ReminderSettingsTest : public ApiTestEnvironment {};

TEST_F(ReminderSettingsTest, DefaultIsSevenInTheEveningAndOnAndShiftsGoRoundTheClock) {
    testing_support::EngineHarness engine;
    EXPECT_EQ(ReminderPlanner::minute(), 19 * 60);
    EXPECT_TRUE(ReminderPlanner::isEnabled());
    EXPECT_EQ(ReminderPlanner::timeText(ReminderPlanner::minute()), "19:00");
    ReminderPlanner::setMinute(23 * 60 + 30);
    // One shift is half an hour: 1410 + 30 = 1440 wraps to 0, and shifting back from 0 wraps to
    // 1410.
    ReminderPlanner::shiftMinute(1);
    EXPECT_EQ(ReminderPlanner::timeText(ReminderPlanner::minute()), "00:00");
    ReminderPlanner::shiftMinute(-1);
    EXPECT_EQ(ReminderPlanner::timeText(ReminderPlanner::minute()), "23:30");
    ReminderPlanner::setEnabled(false);
    // Stored: a new store instance reads the same.
    engine::SettingsStore::destroyInstance();
    EXPECT_EQ(ReminderPlanner::minute(), 23 * 60 + 30);
    EXPECT_FALSE(ReminderPlanner::isEnabled());
    // A LearnerDays instance would outlive this test, and the fixture here has no TearDown() of
    // its own to drop it.
    LearnerDays::destroyInstance();
}

}  // namespace
