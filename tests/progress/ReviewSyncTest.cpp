#include <gtest/gtest.h>

#include "ApiTestEnvironment.h"
#include "api/ZintraStringUtils.h"
#include "engine/base/WallClock.h"
#include "progress/LearnerDays.h"
#include "progress/ReviewLog.h"
#include "progress/ReviewSyncManager.h"
#include "support/EngineHarness.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

namespace {

using zintra::review::Rating;

// Two devices of one learner against one real server. A device is a writable folder (its
// settings, cookies, cached user and review log); switching devices drops every client and
// store, as two separate apps would have them.
class ReviewSyncTest : public ApiTestEnvironment {
protected:
    void SetUp() override {
        ApiTestEnvironment::SetUp();
        ASSERT_TRUE(server.ok()) << server.error();
    }
    void TearDown() override {
        leaveDevice();
        ApiTestEnvironment::TearDown();
    }

    void leaveDevice() {
        ReviewSyncManager::destroyInstance();
        ReviewLog::destroyInstance();
        LearnerDays::destroyInstance();
        engine::HttpClient::destroyInstance();
        ApiManager::destroyInstance();
        engine::SettingsStore::destroyInstance();
    }
    void useDevice(const testing_support::TempDir& device) {
        leaveDevice();
        engine::FileSystem::getInstance().setWritablePath(device.path());
        useServer(server.url());
        ReviewSyncManager::getInstance();
    }

    static bool send(const std::string& url) {
        auto request = std::make_shared<engine::HttpRequest>();
        request->url = url;
        bool done = false, ok = false;
        request->callback = [&](const engine::HttpResponse& r) {
            ok = r.succeed;
            done = true;
        };
        engine::HttpClient::getInstance().send(request);
        return testing_support::runMainThreadUntil([&] { return done; }) && ok;
    }
    // Signs in as the demo learner, then a course refresh tells the app who it is.
    void signIn() {
        const auto enc = [](const std::string& plain) {
            return ZintraStringUtils::getURLEncoded(ZintraStringUtils::getBase64Encrypted(plain));
        };
        ASSERT_TRUE(send(server.url() + "/api/auth.php?email=" + enc("demo@example.com") +
                         "&password=" + enc("demo")));
        refresh();
        ASSERT_NE(ReviewLog::getInstance()->account(), ReviewLog::kSignedOut);
    }
    // A course document arrives, and the sync it starts ends.
    void refresh() {
        int outcome = 0;
        ApiManager::getInstance()->requestCourse(
            "a1", [&] { outcome = 1; }, [&] { outcome = -1; }, true);
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome != 0; }));
        ASSERT_TRUE(testing_support::runMainThreadUntil(
            [&] { return !ReviewSyncManager::getInstance()->isBusy(); }));
    }
    static std::vector<zintra::review::ItemState> cards() {
        return ReviewLog::getInstance()->cards();
    }

    testing_support::EngineHarness engine;
    testing_support::TempDir serverDir, phone, tablet;
    testing_support::ServerProcess server{serverDir.path()};
};

TEST_F(ReviewSyncTest, TwoDevicesReviewingOfflineEndWithTheSameCardsOnceBothSynced) {
    useDevice(phone);
    signIn();
    useDevice(tablet);
    signIn();

    // Both offline: each reviews, the phone a day later than the tablet for one item.
    server.stop();
    useDevice(phone);
    ReviewLog::getInstance()->record("101/1011/1", Rating::Again);
    ReviewLog::getInstance()->record("101/1011/2", Rating::Good);
    engine::setWallClockOffset(2 * 86400);
    ReviewLog::getInstance()->record("101/1011/1", Rating::Good);
    engine::setWallClockOffset(86400);
    useDevice(tablet);
    ReviewLog::getInstance()->record("101/1011/1", Rating::Good);
    ReviewLog::getInstance()->record("102/1021/3", Rating::Again);
    engine::setWallClockOffset(0);
    ReviewSyncManager::getInstance()->sync();  // fails: nobody listens
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [&] { return !ReviewSyncManager::getInstance()->isBusy(); }));
    EXPECT_EQ(ReviewLog::getInstance()->pendingCount(), 2u);

    ASSERT_TRUE(server.restart()) << server.error();
    refresh();  // tablet sends its two, fetches none yet of the phone
    EXPECT_EQ(ReviewLog::getInstance()->pendingCount(), 0u);
    useDevice(phone);
    refresh();  // phone sends its three and gets the tablet's two
    const auto phoneCards = cards();
    useDevice(tablet);
    refresh();  // tablet gets the phone's three
    const auto tabletCards = cards();

    ASSERT_EQ(phoneCards.size(), 3u);
    ASSERT_EQ(tabletCards.size(), 3u);
    for (size_t i = 0; i < phoneCards.size(); ++i) {
        SCOPED_TRACE(phoneCards[i].item);
        EXPECT_EQ(phoneCards[i].item, tabletCards[i].item);
        EXPECT_EQ(phoneCards[i].state.reps, tabletCards[i].state.reps);
        EXPECT_EQ(phoneCards[i].state.stability, tabletCards[i].state.stability);
        EXPECT_EQ(phoneCards[i].state.difficulty, tabletCards[i].state.difficulty);
        EXPECT_EQ(phoneCards[i].state.due, tabletCards[i].state.due);
    }
    // 101/1011/1: Again (phone, day 0), Good (tablet, day 1), Good (phone, day 2).
    EXPECT_EQ(phoneCards[0].item, "101/1011/1");
    EXPECT_EQ(phoneCards[0].state.reps, 3);
    EXPECT_EQ(ReviewLog::getInstance()->events().size(), 5u);

    // Syncing again changes nothing, anywhere.
    refresh();
    useDevice(phone);
    refresh();
    EXPECT_EQ(ReviewLog::getInstance()->events().size(), 5u);
}

TEST_F(ReviewSyncTest, ANewDeviceGetsEveryEarlierReviewAndSignedOutReviewsJoinTheAccount) {
    useDevice(phone);
    // Reviews before signing in are the learner's own, and go to the account at sign-in.
    for (int i = 0; i < 250; ++i) {
        ReviewLog::getInstance()->record("101/1011/" + std::to_string(i), Rating::Good);
    }
    signIn();
    EXPECT_EQ(ReviewLog::getInstance()->pendingCount(), 0u);

    useDevice(tablet);
    signIn();
    EXPECT_EQ(ReviewLog::getInstance()->events().size(), 250u);
    EXPECT_EQ(cards().size(), 250u);
}

TEST_F(ReviewSyncTest, DaysStudiedOnOneDeviceMakeTheStreakOfEveryDevice) {
    useDevice(phone);
    signIn();
    // Offline yesterday and today: the days wait on the phone until it syncs.
    server.stop();
    engine::setWallClockOffset(-86400);
    EXPECT_TRUE(LearnerDays::getInstance()->countToday());
    engine::setWallClockOffset(0);
    EXPECT_TRUE(LearnerDays::getInstance()->countToday());
    EXPECT_EQ(LearnerDays::getInstance()->pending().size(), 2u);
    ASSERT_TRUE(server.restart()) << server.error();
    refresh();
    EXPECT_TRUE(LearnerDays::getInstance()->pending().empty());

    useDevice(tablet);
    signIn();
    EXPECT_EQ(LearnerDays::getInstance()->currentStreak(), 2);
    EXPECT_TRUE(LearnerDays::getInstance()->isTodayCounted());
    // Counting today again on the tablet changes nothing on the server or the phone.
    EXPECT_FALSE(LearnerDays::getInstance()->countToday());
    useDevice(phone);
    refresh();
    EXPECT_EQ(LearnerDays::getInstance()->currentStreak(), 2);
}

}  // namespace
