/*
 * Checks the memory model against numbers worked out independently. Each history is a chain of
 * reviews in which the state returned by one is the input of the next, so an error in an early
 * step also shows in later ones. Separate tests pin down the recall curve, the rounding and limits
 * of intervals, and the counting of calendar days on which elapsed time rests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "review/MemoryModel.h"

namespace zintra::review {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1798545600;  // 2026-12-29T12:00:00Z

struct Step {
    // Days since kStart, not since the previous step.
    int day;
    // Cast to Rating: 1 is Again, 2 Hard, 3 Good and 4 Easy.
    int rating;
    // Expected after the review, worked from the model's formulas by hand.
    double difficulty;
    double stability;
    // Not always the rounded stability: a first Good has stability 2.3065 but is scheduled for 3
    // days, although intervalDays gives 2 even for 2.4999.
    int scheduledDays;
    int reps;
    int lapses;
};

struct History {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<Step> steps;
};

const std::vector<History> kHistories = {
    {"GoodOnce", {{0, 3, 2.118104, 2.3065, 3, 1, 0}}},
    {"AgainOnce", {{0, 1, 6.4133, 0.212, 1, 1, 0}}},
    {"HardOnce", {{0, 2, 5.112171, 1.2931, 2, 1, 0}}},
    {"EasyOnce", {{0, 4, 1.0, 8.2956, 8, 1, 0}}},
    {"GoodFourTimesOnTheirDueDays",
     {{0, 3, 2.118104, 2.3065, 3, 1, 0},
      {3, 3, 2.111214, 13.826904, 14, 2, 0},
      {17, 3, 2.104331, 56.95671, 57, 3, 0},
      {74, 3, 2.097455, 196.235276, 196, 4, 0}}},
    {"AgainThenGoodNextDay", {{0, 1, 6.4133, 0.212, 1, 1, 0}, {1, 3, 6.402115, 1.886788, 3, 2, 0}}},
    {"GoodEarlyThenForgottenLate",
     {{0, 3, 2.118104, 2.3065, 3, 1, 0},
      {2, 3, 2.111214, 10.964332, 11, 2, 0},
      {10, 1, 7.392238, 1.487504, 1, 3, 1}}},
    {"EasyThenHardMonthLater",
     {{0, 4, 1.0, 8.2956, 8, 1, 0}, {30, 2, 4.010609, 49.405203, 49, 2, 0}}},
    {"SameDayAgainKeepsStability",
     {{0, 3, 2.118104, 2.3065, 3, 1, 0}, {0, 3, 2.111214, 2.3065, 3, 2, 0}}},
};

// GoogleTest finds this through the namespace of History, so it has to stay beside the type.
// Without it a failure would print the raw bytes.
void PrintTo(const History& history, std::ostream* out) {
    *out << history.name;
}

class MemoryModelHistory : public testing::TestWithParam<History> {};

TEST_P(MemoryModelHistory, EveryReviewGivesTheStateWorkedByHand) {
    const MemoryModel model;
    CardState state;
    const CardState* previous = nullptr;
    for (const Step& step : GetParam().steps) {
        // Reviews at different hours of their days: only calendar days count.
        const int64_t time = kStart + step.day * kDay + (step.day % 2 ? 9 : -3) * 3600;
        state = model.review(previous, static_cast<Rating>(step.rating), time);
        // Points at the variable that the next call's result overwrites; the call has read the old
        // state by then.
        previous = &state;
        SCOPED_TRACE("day " + std::to_string(step.day));
        EXPECT_NEAR(state.difficulty, step.difficulty, 1e-5);
        EXPECT_NEAR(state.stability, step.stability, 1e-5);
        EXPECT_EQ(state.scheduledDays, step.scheduledDays);
        EXPECT_EQ(state.reps, step.reps);
        EXPECT_EQ(state.lapses, step.lapses);
        EXPECT_EQ(state.lastReview, time);
        // The due time keeps the hour of the review.
        EXPECT_EQ(state.due, time + step.scheduledDays * kDay);
    }
}

INSTANTIATE_TEST_SUITE_P(Histories, MemoryModelHistory, testing::ValuesIn(kHistories),
                         [](const testing::TestParamInfo<History>& param) {
                             return std::string(param.param.name);
                         });

TEST(MemoryModelTest, RecallIsNinetyPercentAfterAsManyDaysAsTheStability) {
    const MemoryModel model;
    // The arguments are elapsed days, then stability.
    EXPECT_NEAR(model.retrievability(0, 5), 1.0, 1e-12);
    EXPECT_NEAR(model.retrievability(5, 5), 0.9, 1e-12);
    EXPECT_NEAR(model.retrievability(100, 100), 0.9, 1e-12);
    EXPECT_LT(model.retrievability(10, 5), 0.9);
}

TEST(MemoryModelTest, IntervalsRoundHalvesUpAndStayBetweenADayAndTheMaximum) {
    const MemoryModel model;
    EXPECT_EQ(model.intervalDays(0.001), 1);
    EXPECT_EQ(model.intervalDays(2.4999), 2);
    // Rounding halves to even would give 2 here.
    EXPECT_EQ(model.intervalDays(2.5), 3);
    EXPECT_EQ(model.intervalDays(36499.6), 36500);
    EXPECT_EQ(model.intervalDays(1e9), 36500);
}

TEST(MemoryModelTest, CalendarDaysAreCountedInUtc) {
    const int64_t lateEvening = kStart + 11 * 3600 + 59 * 60;  // 23:59 UTC
    EXPECT_EQ(MemoryModel::daysBetween(lateEvening, lateEvening + 60), 1);
    EXPECT_EQ(MemoryModel::daysBetween(kStart, kStart + 11 * 3600), 0);
    // One second before the epoch belongs to the previous day. Plain integer division rounds
    // toward zero and would put both times in day 0.
    EXPECT_EQ(MemoryModel::daysBetween(-1, 0), 1);
    // The result is signed, so a later first argument gives a negative count.
    EXPECT_EQ(MemoryModel::daysBetween(kStart + 3 * kDay, kStart), -3);
}

}  // namespace
}  // namespace zintra::review
