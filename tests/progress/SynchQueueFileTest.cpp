#include "progress/SynchQueueFile.h"

#include <gtest/gtest.h>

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
    const std::vector<Case> cases = {{1.0f, "1"},        {0.75f, "0.75"}, {5.0f / 6.0f, "0.833333"},
                                     {0.0f, "0"},        {0.1f, "0.1"},   {2.0f / 3.0f, "0.666667"},
                                     {0.00001f, "1e-05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(synch_queue_file::formatRank(c.rank), c.text);
    }
}

TEST(SynchQueueFileTest, ReadsPairsUntilAReadFails) {
    struct Case {
        std::string text;
        std::vector<std::pair<int, float>> expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" ", {}},
        {" 1021 0.75\n1022 1\n", {{1021, 0.75f}, {1022, 1.0f}}},
        {" 1021 0.75\n1022 1", {{1021, 0.75f}, {1022, 1.0f}}},
        {" 1021 0.75\n1022", {{1021, 0.75f}}},
        {" 0 0.5\n7 0.25\n", {{7, 0.25f}}},
        {" 5 0.5\nx 1\n6 1\n", {{5, 0.5f}}},
        {"-3 0.5 4 1e-1", {{-3, 0.5f}, {4, 0.1f}}},
        {" 99999999999 1\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto queue = synch_queue_file::parse(c.text);
        ASSERT_EQ(queue.size(), c.expected.size());
        for (size_t i = 0; i < queue.size(); ++i) {
            EXPECT_EQ(queue[i].atom_id, c.expected[i].first);
            EXPECT_FLOAT_EQ(queue[i].completed_rank, c.expected[i].second);
        }
    }
}

TEST(SynchQueueFileTest, WhatIsWrittenReadsBackTheSame) {
    const std::deque<SynchElement> queue = {{1, 0.5f}, {2, 5.0f / 6.0f}, {1, 1.0f}};
    const auto back = synch_queue_file::parse(synch_queue_file::format(queue));
    ASSERT_EQ(back.size(), queue.size());
    for (size_t i = 0; i < queue.size(); ++i) {
        EXPECT_EQ(back[i].atom_id, queue[i].atom_id);
        EXPECT_NEAR(back[i].completed_rank, queue[i].completed_rank, 1e-6);
    }
}

}  // namespace
