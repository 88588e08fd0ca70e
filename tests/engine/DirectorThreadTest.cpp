#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"
#include "support/EngineHarness.h"

namespace {

// Workers post while the main thread keeps running frames: every task runs in a frame's task
// phase on the main thread, in posting order per worker.
TEST(DirectorThreadTest, TasksPostedFromWorkersRunInFramesInOrderPerThread) {
    testing_support::EngineHarness engine;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 300;
    std::map<int, std::vector<int>> seen;  // main thread only
    std::atomic<int> ran{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &seen, &ran] {
            for (int i = 0; i < kPerThread; ++i) {
                engine::runOnMainThread([t, i, &seen, &ran] {
                    EXPECT_TRUE(engine::isMainThread());
                    seen[t].push_back(i);
                    ++ran;
                });
            }
        });
    }
    int frames = 0;
    while (ran.load() < kThreads * kPerThread && frames < 1000000) {
        engine.advanceFrames(1);
        ++frames;
    }
    for (auto& worker : workers) {
        worker.join();
    }
    engine.advanceFrames(1);
    ASSERT_EQ(ran.load(), kThreads * kPerThread);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t{kPerThread});
        for (int i = 0; i < kPerThread; ++i) {
            ASSERT_EQ(seen[t][i], i);
        }
    }
}

}  // namespace
