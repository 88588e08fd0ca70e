/*
 * Checks that card states are a pure result of the review log: replayCards groups events by item,
 * orders them by time and then id, ignores repeated ids and feeds them to MemoryModel. Two devices
 * that exchange logs therefore reach equal states whatever order or duplicates they received. The
 * states then go to chooseDueCards, which picks those due at a given time and puts the likeliest
 * forgotten first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "review/CardReplay.h"

namespace zintra::review {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1798545600;  // 2026-12-29T12:00:00Z

ReviewEvent event(std::string id, std::string item, int64_t time, Rating rating) {
    return {std::move(id), std::move(item), time, rating};
}

// What one device saw of two items: the same review history for both devices' logs below.
std::vector<ReviewEvent> phoneLog() {
    return {event("p1", "101/1011/1", kStart, Rating::Again),
            event("p2", "101/1011/2", kStart, Rating::Good),
            event("p3", "101/1011/1", kStart + 1 * kDay, Rating::Good)};
}

std::vector<ReviewEvent> tabletLog() {
    // Listed out of time order on purpose, and with a third item the phone has not seen.
    return {event("t1", "101/1011/1", kStart + 4 * kDay, Rating::Good),
            event("t2", "101/1011/2", kStart + 3 * kDay, Rating::Again),
            event("t3", "102/1021/7", kStart + 3 * kDay, Rating::Good)};
}

void expectSameStates(const std::vector<ItemState>& a, const std::vector<ItemState>& b) {
    // A fatal check, since the loop indexes both lists with the size of the first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].item);
        EXPECT_EQ(a[i].item, b[i].item);
        // Floating-point values are compared exactly. That works because equal events replayed in
        // equal order go through the same calculations.
        EXPECT_EQ(a[i].state.difficulty, b[i].state.difficulty);
        EXPECT_EQ(a[i].state.stability, b[i].state.stability);
        EXPECT_EQ(a[i].state.reps, b[i].state.reps);
        EXPECT_EQ(a[i].state.lapses, b[i].state.lapses);
        EXPECT_EQ(a[i].state.due, b[i].state.due);
    }
}

TEST(CardReplayTest, AStateIsItsReviewsReplayedInTimeOrderWhateverOrderTheyArrived) {
    std::vector<ReviewEvent> all = phoneLog();
    for (auto& e : tabletLog())
        all.push_back(e);
    std::vector<ItemState> inOrder = replayCards(all);
    ASSERT_EQ(inOrder.size(), 3u);
    EXPECT_EQ(inOrder[0].item, "101/1011/1");
    EXPECT_EQ(inOrder[0].state.reps, 3);
    EXPECT_EQ(inOrder[0].state.lastReview, kStart + 4 * kDay);
    // Item 101/1011/2 was Good on day 0 and Again on day 3, which is one lapse. An Again on a new
    // card, as for the first item, is not a lapse.
    EXPECT_EQ(inOrder[1].state.lapses, 1);

    // The same card replayed by hand, review by review.
    const MemoryModel model;
    // A null previous state marks the first review of a card.
    CardState byHand = model.review(nullptr, Rating::Again, kStart);
    byHand = model.review(&byHand, Rating::Good, kStart + kDay);
    byHand = model.review(&byHand, Rating::Good, kStart + 4 * kDay);
    EXPECT_EQ(inOrder[0].state.stability, byHand.stability);
    EXPECT_EQ(inOrder[0].state.due, byHand.due);

    // A fixed seed repeats the same random sequence on each run, so a failing round can be
    // reproduced.
    std::mt19937 shuffle(20270104);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(all.begin(), all.end(), shuffle);
        expectSameStates(replayCards(all), inOrder);
    }
}

TEST(CardReplayTest, TwoDevicesSyncingTheirLogsEndWithTheSameStates) {
    // Each device has its own log and what the other sent it; some events arrive twice.
    std::vector<ReviewEvent> phone = phoneLog();
    std::vector<ReviewEvent> tablet = tabletLog();
    std::vector<ReviewEvent> phoneAfterSync = phone;
    for (auto& e : tablet)
        phoneAfterSync.push_back(e);
    phoneAfterSync.push_back(tablet[0]);
    std::vector<ReviewEvent> tabletAfterSync = tablet;
    for (auto& e : phone)
        tabletAfterSync.push_back(e);
    // The same event arrives three times in total here, once with the phone's log and twice more.
    tabletAfterSync.push_back(phone[2]);
    tabletAfterSync.push_back(phone[2]);

    std::vector<ReviewEvent> unionOfLogs = phone;
    for (auto& e : tablet)
        unionOfLogs.push_back(e);
    expectSameStates(replayCards(phoneAfterSync), replayCards(unionOfLogs));
    expectSameStates(replayCards(tabletAfterSync), replayCards(unionOfLogs));
    // The first item has p1, p3 and t1. Counting the repeats of p3 would give 5 reviews.
    EXPECT_EQ(replayCards(tabletAfterSync)[0].state.reps, 3);
}

TEST(CardReplayTest, ReviewsAtTheSameSecondAreReplayedInTheOrderOfTheirIds) {
    // The later id is listed first. Replay must start with "a", so the card begins with Again and
    // not with Good, which would give another difficulty and stability.
    const std::vector<ReviewEvent> events = {event("b", "x", kStart, Rating::Good),
                                             event("a", "x", kStart, Rating::Again)};
    const MemoryModel model;
    CardState expected = model.review(nullptr, Rating::Again, kStart);
    expected = model.review(&expected, Rating::Good, kStart);
    const auto cards = replayCards(events);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].state.difficulty, expected.difficulty);
    EXPECT_EQ(cards[0].state.stability, expected.stability);
}

TEST(CardReplayTest, DueCardsComeLikeliestForgottenFirstUpToTheLimit) {
    std::vector<ReviewEvent> events;
    // Item "a": forgotten once, so least stable; "b": good; "c": easy; "d": not due yet.
    events.push_back(event("1", "a", kStart, Rating::Again));
    events.push_back(event("2", "b", kStart, Rating::Good));
    events.push_back(event("3", "c", kStart, Rating::Easy));
    events.push_back(event("4", "d", kStart + 9 * kDay, Rating::Good));
    const auto cards = replayCards(events);
    // With first intervals of 1, 3 and 8 days, "a", "b" and "c" are due by day 10. "d" was
    // reviewed on day 9 and comes due on day 12.
    const int64_t now = kStart + 10 * kDay;

    const auto due = chooseDueCards(cards, now, 20);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0].item, "a");
    EXPECT_EQ(due[1].item, "b");
    EXPECT_EQ(due[2].item, "c");
    EXPECT_LT(due[0].retrievability, due[1].retrievability);
    EXPECT_LT(due[1].retrievability, due[2].retrievability);
    // States are sorted by item, so index 2 is "c".
    EXPECT_NEAR(due[2].retrievability, recallAt(cards[2].state, now), 1e-12);

    // The limit applies after sorting, so it cuts off the cards best remembered.
    const auto firstTwo = chooseDueCards(cards, now, 2);
    ASSERT_EQ(firstTwo.size(), 2u);
    EXPECT_EQ(firstTwo[1].item, "b");
    // At the moment of the first reviews even the shortest interval, one day, has not passed.
    EXPECT_TRUE(chooseDueCards(cards, kStart, 20).empty());
}

}  // namespace
}  // namespace zintra::review
