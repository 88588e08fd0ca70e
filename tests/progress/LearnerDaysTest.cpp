/*
 * Tests the learner's record of study days: streaks, the one-time news of a streak, days kept per
 * account, Russian plurals and minutes of video watched. Days are placed by shifting the wall
 * clock, so a past day goes through the same countToday() as the present one. LearnerDays is a
 * singleton over stored settings; dropping the instance makes the next call read them again, like
 * a restart. The instance and the clock offset both outlive a test, so the fixture resets them.
 */
#include "progress/LearnerDays.h"

#include <gtest/gtest.h>

#include "ApiTestEnvironment.h"
#include "engine/base/WallClock.h"
#include "support/EngineHarness.h"

namespace {

constexpr int64_t kDay = 86400;

class LearnerDaysTest : public ApiTestEnvironment {
protected:
    void SetUp() override {
        ApiTestEnvironment::SetUp();
        LearnerDays::destroyInstance();
    }
    void TearDown() override {
        LearnerDays::destroyInstance();
        engine::setWallClockOffset(0);
        ApiTestEnvironment::TearDown();
    }
    static LearnerDays* days() { return LearnerDays::getInstance(); }
    // The day `ago` days before today counted, as the learner would have on that day.
    static bool studied(int ago) {
        // The offset is in seconds: ago = 2 gives -172800. It goes back to 0 before returning, so
        // streaks are then asked for from the real today.
        engine::setWallClockOffset(-ago * kDay);
        const bool first = days()->countToday();
        engine::setWallClockOffset(0);
        return first;
    }

    // As a fixture member it is built before SetUp() and destroyed after TearDown().
    testing_support::EngineHarness engine;
};

TEST_F(LearnerDaysTest, StreaksCountDaysInARowUpToTodayOrYesterday) {
    struct Case {
        const char* name;
        std::vector<int> daysAgo;
        int current;
        int best;
    };
    // With days 0, 1, 3, 4, 5 and 6, the missing day 2 leaves a current streak of 2, while days 3
    // to 6 make the best, 4.
    const Case cases[] = {
        {"never", {}, 0, 0},
        {"only today", {0}, 1, 1},
        {"yesterday, today still to come", {1}, 1, 1},
        {"three in a row to today", {0, 1, 2}, 3, 3},
        {"a gap two days ago ends the streak", {0, 1, 3, 4, 5, 6}, 2, 4},
        {"the day before yesterday only", {2}, 0, 1},
        {"out of order", {5, 0, 3, 1, 4, 2}, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one test, so both instance and store are cleared; a day left from the
        // previous case would make studied() return false.
        LearnerDays::destroyInstance();
        engine::SettingsStore::getInstance().wipe();
        for (int ago : c.daysAgo) {
            EXPECT_TRUE(studied(ago));
        }
        EXPECT_EQ(days()->currentStreak(), c.current);
        EXPECT_EQ(days()->bestStreak(), c.best);
    }
}

TEST_F(LearnerDaysTest, ADayCountsOnceAndItsStreakIsNewsOnce) {
    EXPECT_FALSE(days()->takeStreakNews()) << "nothing counted yet";
    EXPECT_TRUE(days()->countToday());
    EXPECT_FALSE(days()->countToday());
    EXPECT_TRUE(days()->isTodayCounted());
    EXPECT_TRUE(days()->takeStreakNews());
    EXPECT_FALSE(days()->takeStreakNews());
    LearnerDays::destroyInstance();  // the next start
    EXPECT_TRUE(days()->isTodayCounted());
    // That the news was taken is stored too, so a restart doesn't announce the same streak again.
    EXPECT_FALSE(days()->takeStreakNews());
    engine::setWallClockOffset(kDay);
    EXPECT_FALSE(days()->isTodayCounted());
    EXPECT_TRUE(days()->countToday());
    EXPECT_TRUE(days()->takeStreakNews());
    EXPECT_EQ(days()->currentStreak(), 2);
}

TEST_F(LearnerDaysTest, SignedOutDaysJoinTheFirstAccountAndOthersStayTheirOwn) {
    studied(1);
    studied(0);
    // The first account takes over the signed-out days, still unsent; the checks below show they
    // are moved, not copied.
    days()->useAccount(7);
    EXPECT_EQ(days()->currentStreak(), 2);
    EXPECT_EQ(days()->pending().size(), 2u);
    days()->markSent(days()->pending());
    EXPECT_TRUE(days()->pending().empty());
    days()->useAccount(LearnerDays::kSignedOut);
    EXPECT_EQ(days()->currentStreak(), 0);
    days()->useAccount(8);
    EXPECT_EQ(days()->currentStreak(), 0);
    days()->useAccount(7);
    EXPECT_EQ(days()->currentStreak(), 2);
    // Days from the account's other devices fill the streak; they are not sent back.
    EXPECT_TRUE(days()->addFetched({LearnerDays::today() - 2, LearnerDays::today() - 3}));
    EXPECT_FALSE(days()->addFetched({LearnerDays::today() - 2}));
    EXPECT_EQ(days()->currentStreak(), 4);
    EXPECT_TRUE(days()->pending().empty());
}

TEST_F(LearnerDaysTest, DaysAreNamedWithTheirRussianPlural) {
    // 11 and 112 take "дней" despite ending in 1 and 2, while 21 and 22 follow their last digit.
    const std::pair<int, const char*> cases[] = {
        {0, "0 дней подряд"},   {1, "1 день подряд"},  {2, "2 дня подряд"},
        {4, "4 дня подряд"},    {5, "5 дней подряд"},  {11, "11 дней подряд"},
        {21, "21 день подряд"}, {22, "22 дня подряд"}, {112, "112 дней подряд"},
    };
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(LearnerDays::streakText(n), text);
    }
    EXPECT_EQ(LearnerDays::daysText(3), "3 дня");
}

TEST_F(LearnerDaysTest, VideoWatchedAddsUpToMinutes) {
    days()->addVideoSeconds(59.5);
    EXPECT_EQ(days()->videoMinutes(), 0);
    // Seconds are summed before rounding down: 59.5 + 61 = 120.5 gives 2 minutes, where rounding
    // each part would give 1.
    days()->addVideoSeconds(61);
    EXPECT_EQ(days()->videoMinutes(), 2);
}

}  // namespace
