/*
 * Pins the text form of the saved queue and the rules for what may enter it. format writes the
 * elements from front to back, parse reads such text and passes over what it cannot use, and
 * makeValid judges and clamps a single result. Output is compared character by character, input by
 * the elements that survive.
 */
#include "progress/SynchQueueFile.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SynchQueueFileTest, WritesASpaceThenOneLinePerElementOldestFirst) {
    EXPECT_EQ(synch_queue_file::format({}), " ");
    EXPECT_EQ(synch_queue_file::format({{1021, 0.75f}, {1022, 1.0f}}), " 1021 0.75\n1022 1\n");
}

TEST(SynchQueueFileTest, RanksUseTheStreamsDefaultFloatFormat) {
    struct Case {
        float rank;
        std::string text;
    };
    // The default format keeps six significant digits and drops trailing zeros, so 5/6 becomes
    // 0.833333, and very small ranks switch to an exponent.
    const std::vector<Case> cases = {{1.0f, "1"},        {0.75f, "0.75"}, {5.0f / 6.0f, "0.833333"},
                                     {0.0f, "0"},        {0.1f, "0.1"},   {2.0f / 3.0f, "0.666667"},
                                     {0.00001f, "1e-05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(synch_queue_file::formatRank(c.rank), c.text);
    }
}

TEST(SynchQueueFileTest, ReadsEveryLineThatHoldsAValidResultAndSkipsTheRest) {
    struct Case {
        std::string text;
        std::vector<std::pair<int, float>> expected;
    };
    // A refused pair does not end the reading: in "-3 0.5 4 1e-1" the id -3 is dropped and 4 with
    // 0.1 is kept. A last line without a rank is dropped, "0,5" is refused rather than read as 0,
    // and 1e40, too large for a float, is clamped to 1.
    const std::vector<Case> cases = {
        {"", {}},
        {" ", {}},
        {" 1021 0.75\n1022 1\n", {{1021, 0.75f}, {1022, 1.0f}}},
        {" 1021 0.75\n1022 1", {{1021, 0.75f}, {1022, 1.0f}}},
        {" 1021 0.75\n1022", {{1021, 0.75f}}},
        {" 0 0.5\n7 0.25\n", {{7, 0.25f}}},
        {" 5 0.5\nx 1\n6 1\n", {{5, 0.5f}, {6, 1.0f}}},
        {"-3 0.5 4 1e-1", {{4, 0.1f}}},
        {" 99999999999 1\n", {}},
        {" -7 0.5\n1012 0.5\n", {{1012, 0.5f}}},
        {" 1 nan\n2 inf\n3 -inf\n4 0.5\n", {{4, 0.5f}}},
        {" 1 -1e40\n2 1e40\n3 1.5\n4 -0.25\n", {{1, 0}, {2, 1}, {3, 1}, {4, 0}}},
        {" 8 0.5 junk\n9 0.25\n", {{8, 0.5f}, {9, 0.25f}}},
        {" 10 0,5\n11 0.5\r\n", {{11, 0.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto queue = synch_queue_file::parse(c.text);
        // Ends the test on a wrong size, since the loop below indexes both lists.
        ASSERT_EQ(queue.size(), c.expected.size());
        for (size_t i = 0; i < queue.size(); ++i) {
            EXPECT_EQ(queue[i].atom_id, c.expected[i].first);
            EXPECT_FLOAT_EQ(queue[i].completed_rank, c.expected[i].second);
        }
    }
}

TEST(SynchQueueFileTest, AResultIsValidOnlyWithAKnowledgeIdAndAFiniteRankWhichIsClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        int id;
        float rank;
        bool valid;
        float kept;
    } cases[] = {
        {1012, 0.5f, true, 0.5f}, {1, 1.5f, true, 1.0f}, {1, -0.5f, true, 0.0f},
        {0, 0.5f, false, 0},      {-7, 0.5f, false, 0},  {1, nan, false, 0},
        {1, inf, false, 0},       {1, -inf, false, 0},   {1, 0.0f / 1.0f, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.rank));
        // makeValid clamps the rank in place, so it needs an element that can be changed.
        SynchElement element{c.id, c.rank};
        EXPECT_EQ(synch_queue_file::makeValid(element), c.valid);
        // For refused results the kept column is only a filler.
        if (c.valid) {
            EXPECT_EQ(element.completed_rank, c.kept);
        }
    }
}

TEST(SynchQueueFileTest, WhatIsWrittenReadsBackTheSame) {
    // Id 1 appears twice: repeated results are neither merged nor reordered.
    const std::deque<SynchElement> queue = {{1, 0.5f}, {2, 5.0f / 6.0f}, {1, 1.0f}};
    const auto back = synch_queue_file::parse(synch_queue_file::format(queue));
    ASSERT_EQ(back.size(), queue.size());
    for (size_t i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(back[i].atom_id, queue[i].atom_id);
        // Six digits cannot hold 5/6 exactly. It comes back as 0.833333, about 3e-7 off, which is
        // within the tolerance.
        EXPECT_NEAR(back[i].completed_rank, queue[i].completed_rank, 1e-6);
    }
}

}  // namespace
