#include "server/core/LoginThrottle.h"

#include <gtest/gtest.h>

namespace server_testing {
namespace {

using server::LoginThrottle;
using namespace std::chrono_literals;

class LoginThrottleTest : public ::testing::Test {
protected:
    void fail(const std::string& account, const std::string& client, int times) {
        for (int i = 0; i < times; ++i) {
            throttle_.recordFailure(account, client, now_);
        }
    }
    int wait(const std::string& account, const std::string& client) {
        return throttle_.secondsToWait(account, client, now_);
    }

    LoginThrottle throttle_;
    LoginThrottle::Clock::time_point now_ = LoginThrottle::Clock::time_point() + 1000h;
};

TEST_F(LoginThrottleTest, AccountFailuresBeyondTheFreeOnesShutItOutForGrowingDelays) {
    fail("demo@example.com", "10.0.0.1", LoginThrottle::kFreeAccountFailures);
    EXPECT_EQ(wait("demo@example.com", "10.0.0.1"), 0);
    // Each failure beyond the free ones doubles the delay, for every client that has failed.
    const int expected[] = {1, 2, 4, 8, 16};
    for (const int seconds : expected) {
        SCOPED_TRACE(seconds);
        fail("demo@example.com", "10.0.0.2", 1);
        EXPECT_EQ(wait("demo@example.com", "10.0.0.1"), seconds);
        EXPECT_EQ(wait("staff@example.com", "10.0.0.1"), 0);
        now_ += std::chrono::seconds(seconds);
        EXPECT_EQ(wait("demo@example.com", "10.0.0.1"), 0);
    }
    fail("demo@example.com", "10.0.0.2", 8);
    EXPECT_EQ(wait("demo@example.com", "10.0.0.1"), 15 * 60);
    // A client that has not failed is looked at: the owner's right password gets through.
    EXPECT_EQ(wait("demo@example.com", "10.0.0.3"), 0);
}

TEST_F(LoginThrottleTest, ClientFailuresOverManyAccountsShutTheClientOut) {
    // One failure per account keeps every account within its free ones, so just the client's count
    // grows.
    for (int i = 0; i < LoginThrottle::kFreeClientFailures; ++i) {
        fail("user" + std::to_string(i) + "@example.com", "10.0.0.9", 1);
    }
    EXPECT_EQ(wait("staff@example.com", "10.0.0.9"), 0);
    fail("other@example.com", "10.0.0.9", 1);
    EXPECT_EQ(wait("staff@example.com", "10.0.0.9"), 1);
    EXPECT_EQ(wait("staff@example.com", "10.0.0.10"), 0);
}

TEST_F(LoginThrottleTest, SuccessClearsTheAccountAndQuietTimeForgets) {
    fail("demo@example.com", "10.0.0.1", LoginThrottle::kFreeAccountFailures);
    throttle_.recordSuccess("demo@example.com");
    // Without the success in between, this would be the first failure beyond the free ones and
    // cost 1 s.
    fail("demo@example.com", "10.0.0.1", 1);
    EXPECT_EQ(wait("demo@example.com", "10.0.0.1"), 0);

    fail("staff@example.com", "10.0.0.4", LoginThrottle::kFreeAccountFailures + 3);
    // Three failures beyond the free ones give 1, 2 and then 4 seconds.
    EXPECT_EQ(wait("staff@example.com", "10.0.0.4"), 4);
    now_ += LoginThrottle::kForgetAfter;
    // The old count must be gone by now; otherwise these failures would add to it and cause a long
    // wait.
    fail("staff@example.com", "10.0.0.4", LoginThrottle::kFreeAccountFailures);
    EXPECT_EQ(wait("staff@example.com", "10.0.0.4"), 0);
}

}  // namespace
}  // namespace server_testing
