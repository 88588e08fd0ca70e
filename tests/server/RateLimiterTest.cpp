/*
 * Checks the limiter's arithmetic with hand-made time points, so a day passes without sleeping. A
 * key can spend its allowance in a burst and then regains it evenly over the window.
 */
#include "server/core/RateLimiter.h"

#include <gtest/gtest.h>

namespace server_testing {
namespace {

using server::RateLimiter;
using namespace std::chrono_literals;

TEST(RateLimiterTest, AKeyMayUseItsAllowanceAtOnceThenOneEachShareOfTheWindow) {
    RateLimiter limiter(5, std::chrono::seconds(24 * 3600));
    // Starts well away from the clock's zero point; later steps move this value forward.
    auto now = RateLimiter::Clock::time_point() + 1000h;
    int retryAfter = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(limiter.take("a@example.com", now, retryAfter)) << i;
    }
    EXPECT_FALSE(limiter.allows("a@example.com", now, retryAfter));
    EXPECT_FALSE(limiter.take("a@example.com", now, retryAfter));
    // 86400 s / 5 = 17280 s, the wait until one use has come back.
    EXPECT_EQ(retryAfter, 24 * 3600 / 5);
    // Keys are counted apart, so the exhausted one does not block another.
    EXPECT_TRUE(limiter.take("b@example.com", now, retryAfter));
    // A refused attempt counts for nothing: a fifth of a day later one more is allowed.
    now += std::chrono::seconds(24 * 3600 / 5);
    EXPECT_TRUE(limiter.take("a@example.com", now, retryAfter));
    EXPECT_FALSE(limiter.take("a@example.com", now, retryAfter));
    // A full window restores the whole allowance of five.
    now += 24h;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(limiter.take("a@example.com", now, retryAfter)) << i;
    }
}

TEST(RateLimiterTest, AnAllowanceOfNothingRefusesEverything) {
    RateLimiter limiter(0, std::chrono::seconds(60));
    int retryAfter = 0;
    EXPECT_FALSE(limiter.take("x", RateLimiter::Clock::now(), retryAfter));
    // With no share to divide by, the wait reported is the whole window.
    EXPECT_EQ(retryAfter, 60);
}

}  // namespace
}  // namespace server_testing
