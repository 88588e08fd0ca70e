#include "engine/base/MainThread.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(MainThreadTest, TasksFromSeveralThreadsAllRunInPostingOrderPerThread) {
    engine::setMainThread();
    constexpr int kThreads = 6;
    constexpr int kPerThread = 500;
    std::map<int, std::vector<int>> seen;  // touched on the main thread only
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kPerThread; ++i) {
                engine::runOnMainThread([t, i, &seen] {
                    EXPECT_TRUE(engine::isMainThread());
                    seen[t].push_back(i);
                });
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(engine::runPendingMainThreadTasks(), size_t{kThreads * kPerThread});
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t{kPerThread});
        for (int i = 0; i < kPerThread; ++i) {
            ASSERT_EQ(seen[t][i], i);
        }
    }
}

TEST(MainThreadTest, TaskPostedWhileDrainingRunsInTheNextBatch) {
    engine::setMainThread();
    int runs = 0;
    engine::runOnMainThread([&] {
        ++runs;
        engine::runOnMainThread([&] { ++runs; });
    });
    EXPECT_EQ(engine::runPendingMainThreadTasks(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(engine::runPendingMainThreadTasks(), 1u);
    EXPECT_EQ(runs, 2);
}

}  // namespace
