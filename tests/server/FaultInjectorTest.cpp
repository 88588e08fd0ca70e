/*
 * Tests how fault rules are parsed and turned into decisions, without a running server.
 * configure() takes the rule text and a seed, and decide() then gives the fault for a request on a
 * route. Rules are separated by ";", and within one a scope is followed by ":" and comma-separated
 * settings. Decisions look random but depend on seed and route, so the sequence tests compare
 * whole runs of them.
 */
#include "server/core/FaultInjector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using server::FaultInjector;
using Outcome = FaultInjector::Outcome;

// Each call moves the route's sequence on, so two injectors can be compared only if both have made
// the same number of decisions for that route.
std::vector<Outcome> outcomes(FaultInjector& faults, const std::string& route, int count) {
    std::vector<Outcome> seen;
    for (int i = 0; i < count; ++i) {
        seen.push_back(faults.decide(route).outcome);
    }
    return seen;
}

TEST(FaultInjectorTest, RejectsMalformedSpecs) {
    // In order: no settings, no scope, no value, a rate above 1, a rate below 0, a rate that is no
    // number, a negative delay, a fractional delay and an unknown setting.
    for (const char* rules : {"all", ":error=1", "all:error", "all:error=2", "all:error=-0.1",
                              "all:error=x", "all:delay=-5", "all:delay=1.5", "all:boom=1"}) {
        SCOPED_TRACE(rules);
        FaultInjector faults;
        std::string error;
        EXPECT_FALSE(faults.configure(rules, 0, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(FaultInjectorTest, RateOneAlwaysAndScopesMatchPathOrLastSegment) {
    FaultInjector faults;
    std::string error;
    ASSERT_TRUE(faults.configure(
        "all:delay=7;get_level.php:error=1;/api/teacher/get_lesson.php:html=1;media:norange=1", 0,
        error))
        << error;
    EXPECT_EQ(faults.decide("/api/teacher/get_level.php").outcome, Outcome::ServerError);
    EXPECT_EQ(faults.decide("/api/teacher/get_lesson.php").outcome, Outcome::HtmlPage);
    // Two rules meet here: the delay from "all" and the ignored range from "media". Neither counts
    // as an outcome, so that stays None.
    const auto media = faults.decide("/media");
    EXPECT_EQ(media.outcome, Outcome::None);
    EXPECT_TRUE(media.ignoreRange);
    EXPECT_EQ(media.delayMs, 7);
    // The name ends in "get_level.php", but a scope has to match the whole last segment.
    EXPECT_EQ(faults.decide("/api/teacher/xget_level.php").outcome, Outcome::None);
}

TEST(FaultInjectorTest, LaterRulesOverrideEarlierOnes) {
    FaultInjector faults;
    std::string error;
    ASSERT_TRUE(faults.configure("all:drop=1;sync.php:drop=0,truncate=1", 0, error));
    // "all" sets drop to 1, and the later rule puts it back to 0 for this route, which leaves
    // truncate as the fault.
    EXPECT_EQ(faults.decide("/api/teacher/sync.php").outcome, Outcome::Truncate);
    EXPECT_EQ(faults.decide("/api/server.php").outcome, Outcome::Drop);
}

TEST(FaultInjectorTest, SameSeedGivesSameSequenceAndRatesHold) {
    const std::string rules = "all:error=0.25,html=0.25";
    FaultInjector first;
    FaultInjector second;
    FaultInjector other;
    std::string error;
    ASSERT_TRUE(first.configure(rules, 42, error));
    ASSERT_TRUE(second.configure(rules, 42, error));
    ASSERT_TRUE(other.configure(rules, 43, error));
    const auto sequence = outcomes(first, "/api/server.php", 400);
    EXPECT_EQ(sequence, outcomes(second, "/api/server.php", 400));
    EXPECT_NE(sequence, outcomes(other, "/api/server.php", 400));
    const auto errors = std::count(sequence.begin(), sequence.end(), Outcome::ServerError);
    const auto pages = std::count(sequence.begin(), sequence.end(), Outcome::HtmlPage);
    // A rate of 0.25 over 400 decisions gives about 100 of each kind; the bounds allow 40 either
    // way. The seed is fixed, so the counts do not vary between runs.
    EXPECT_GT(errors, 60);
    EXPECT_LT(errors, 140);
    EXPECT_GT(pages, 60);
    EXPECT_LT(pages, 140);
}

TEST(FaultInjectorTest, RoutesHaveTheirOwnSequence) {
    // Requests on another route between two decisions do not change a route's sequence.
    std::string error;
    FaultInjector alone;
    ASSERT_TRUE(alone.configure("all:error=0.5", 9, error));
    FaultInjector mixed;
    ASSERT_TRUE(mixed.configure("all:error=0.5", 9, error));
    std::vector<Outcome> mixedSequence;
    for (int i = 0; i < 50; ++i) {
        // If routes drew from one common sequence, this call would use up every other value and
        // the comparison below would fail.
        mixed.decide("/media");
        mixedSequence.push_back(mixed.decide("/api/server.php").outcome);
    }
    EXPECT_EQ(outcomes(alone, "/api/server.php", 50), mixedSequence);
}

}  // namespace
