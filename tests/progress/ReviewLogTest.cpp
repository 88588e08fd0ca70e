/*
 * Tests the log of reviews, which keeps a file of events for each account, remembers which are
 * unsent and derives the cards by replaying the events. useAccount() chooses the log that
 * record(), pending() and cards() then work on; a new instance starts signed out, on the guest
 * log. The tests drop the singleton to force a read from disk, and look at the files directly
 * where their content matters. They also cover merging reviews from another device and recovering
 * from a damaged file.
 */
#include "progress/ReviewLog.h"

#include <gtest/gtest.h>

#include "ApiTestEnvironment.h"
#include "engine/base/WallClock.h"
#include "support/EngineHarness.h"

namespace {

using zintra::review::Rating;

class ReviewLogTest : public ApiTestEnvironment {
protected:
    void SetUp() override {
        ApiTestEnvironment::SetUp();
        ReviewLog::destroyInstance();
    }
    void TearDown() override {
        ReviewLog::destroyInstance();
        engine::setWallClockOffset(0);
        ApiTestEnvironment::TearDown();
    }
    static ReviewLog* log() { return ReviewLog::getInstance(); }
    // The next start of the app: the log read again from its files.
    static ReviewLog* restart() {
        ReviewLog::destroyInstance();
        return ReviewLog::getInstance();
    }
    // Reads the file itself, so a check on it doesn't depend on what the log holds in memory.
    std::string file(const std::string& name) const {
        return engine::FileSystem::getInstance().getStringFromFile(
            dir().file("review_log/" + name));
    }

    testing_support::EngineHarness engine;
};

TEST_F(ReviewLogTest, ReviewsAndWhatIsUnsentOutliveARestart) {
    log()->useAccount(7);
    log()->record(ReviewLog::itemKey(101, 1011, 5), Rating::Again);
    // Moves a day on, so that the two reviews of the same item lie apart in time.
    engine::setWallClockOffset(86400);
    log()->record(ReviewLog::itemKey(101, 1011, 5), Rating::Good);
    log()->record(ReviewLog::itemKey(101, 1012, 9), Rating::Good);
    const auto ids = [](const std::vector<zintra::review::ReviewEvent>& events) {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e.id);
        return out;
    };
    const auto made = ids(log()->events());
    ASSERT_EQ(made.size(), 3u);
    // Ids belong to reviews, not items: the first two events share an item and still differ.
    EXPECT_NE(made[0], made[1]);
    EXPECT_EQ(made[0].size(), 32u);
    log()->markSent({made[0]});

    ReviewLog* again = restart();
    // The account isn't chosen again by the restart; without this call the guest log would be
    // read.
    again->useAccount(7);
    EXPECT_EQ(ids(again->events()), made);
    EXPECT_EQ(ids(again->pending(10)), (std::vector<std::string>{made[1], made[2]}));
    // The argument caps how many events are returned, the oldest unsent first.
    EXPECT_EQ(ids(again->pending(1)), (std::vector<std::string>{made[1]}));
    const auto& cards = again->cards();
    // Three events on two items make two cards. Again as an item's very first rating counts as a
    // repetition but not as a lapse.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].item, "101/1011/5");
    EXPECT_EQ(cards[0].state.reps, 2);
    EXPECT_EQ(cards[0].state.lapses, 0);
    // The log is what `zintra-review` reads: one JSON event a line.
    const std::string lines = file("user7.jsonl");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
    EXPECT_NE(lines.find(R"("item":"101/1012/9","time":")"), std::string::npos);
}

TEST_F(ReviewLogTest, ReviewsMadeSignedOutGoToTheFirstAccountSignedInOnly) {
    log()->record("101/1011/1", Rating::Good);
    log()->record("101/1011/2", Rating::Again);
    ASSERT_EQ(log()->pendingCount(), 2u);

    log()->useAccount(7);
    EXPECT_EQ(log()->events().size(), 2u);
    EXPECT_EQ(log()->pendingCount(), 2u);
    // The guest file is emptied by the move, so a second account can't take the same reviews.
    EXPECT_EQ(file("guest.jsonl"), "");

    // Signed out again, then another account: the first account's reviews stay its own.
    log()->useAccount(ReviewLog::kSignedOut);
    EXPECT_TRUE(log()->events().empty());
    log()->useAccount(8);
    EXPECT_TRUE(log()->events().empty());
    log()->useAccount(7);
    EXPECT_EQ(log()->events().size(), 2u);
}

TEST_F(ReviewLogTest, FetchedReviewsAreAddedOnceAndNeverSentBack) {
    log()->useAccount(7);
    log()->record("x", Rating::Good);
    // The first event is new and a day old. The second reuses the local review's id with another
    // time and rating; it must be dropped as a duplicate, since events are matched by id alone.
    const std::vector<zintra::review::ReviewEvent> fromTablet = {
        {"t1", "x", engine::wallClockSeconds() - 86400, Rating::Again},
        {log()->events()[0].id, "x", 0, Rating::Easy}};
    EXPECT_TRUE(log()->addFetched(fromTablet));
    EXPECT_FALSE(log()->addFetched(fromTablet));
    EXPECT_EQ(log()->events().size(), 2u);
    EXPECT_EQ(log()->pendingCount(), 1u);
    // The earlier review from the tablet is replayed first: one lapse-free pair, ending Good.
    EXPECT_EQ(log()->cards()[0].state.reps, 2);
    // events() keeps the order of arrival, so [0] is the local review, though the fetched one is
    // older. Replay goes by time and therefore ends with it.
    EXPECT_EQ(log()->cards()[0].state.lastReview, log()->events()[0].time);
}

TEST_F(ReviewLogTest, ADamagedLogIsSetAsideAndItsGoodLinesKept) {
    auto& files = engine::FileSystem::getInstance();
    files.createDirectory(dir().file("review_log"));
    // One whole event, one line of garbage and one event cut off in the middle, as by an
    // interrupted write: only "a" can be read.
    ASSERT_TRUE(
        files.writeStringToFile(R"({"id":"a","item":"x","time":"2027-01-04T10:00:00Z","rating":3})"
                                "\n\x01\x02garbage\n"
                                R"({"id":"b","item":"x","time":"2027-01-05T10:00:00Z","rat)",
                                dir().file("review_log/user7.jsonl")));
    // An unsent id whose event never reached the log (a crash between the two files).
    ASSERT_TRUE(files.writeStringToFile("a\nlost\n", dir().file("review_log/user7.jsonl.pending")));

    log()->useAccount(7);
    ASSERT_EQ(log()->events().size(), 1u);
    EXPECT_EQ(log()->events()[0].id, "a");
    // "lost" has no event in the log, so it is dropped from the unsent ids and only "a" remains.
    EXPECT_EQ(log()->pendingCount(), 1u);
    EXPECT_TRUE(files.isFileExist(dir().file("review_log/user7.jsonl.unreadable")));
    EXPECT_EQ(restart()->events().size(), 0u);  // signed out: the guest log
    log()->useAccount(7);
    EXPECT_EQ(log()->events().size(), 1u);
    // Opening the account a second time keeps the good event and doesn't set the set-aside copy
    // aside in turn.
    EXPECT_FALSE(files.isFileExist(dir().file("review_log/user7.jsonl.unreadable.unreadable")));
}

}  // namespace
