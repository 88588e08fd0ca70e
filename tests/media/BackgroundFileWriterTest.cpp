/*
 * Checks that BackgroundFileWriter leaves the newest content in each file, whether the caller
 * waits with flush or destroys the writer. Files are read back only after one of these two, since
 * a write may still be waiting before then.
 */
#include "media/BackgroundFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/storage/FileSystem.h"
#include "support/TempDir.h"

namespace {

std::string contentOf(const std::string& path) {
    return engine::FileSystem::getInstance().getStringFromFile(path);
}

TEST(BackgroundFileWriterTest, FlushLeavesTheNewestContentOfEveryPath) {
    testing_support::TempDir dir;
    BackgroundFileWriter writer;
    for (int i = 0; i < 200; ++i) {
        writer.write(dir.file("a"), "a" + std::to_string(i));
        // The content grows by 100 bytes a round, so the last one, with i = 199, has 19900 bytes
        // and an older one shows by its length.
        writer.write(dir.file("b"), std::string(static_cast<size_t>(i) * 100, 'b'));
    }
    writer.flush();
    EXPECT_EQ(contentOf(dir.file("a")), "a199");
    EXPECT_EQ(contentOf(dir.file("b")), std::string(19900, 'b'));
    writer.write(dir.file("a"), "later");
    writer.flush();
    EXPECT_EQ(contentOf(dir.file("a")), "later");
}

TEST(BackgroundFileWriterTest, WhatWaitsIsWrittenBeforeTheWriterGoes) {
    testing_support::TempDir dir;
    {
        BackgroundFileWriter writer;
        writer.write(dir.file("queue"), "[1]");
        writer.write(dir.file("queue"), "[1,2]");
    }
    // The inner block has destroyed the writer without a flush, so its destructor must have
    // written the newer content.
    EXPECT_EQ(contentOf(dir.file("queue")), "[1,2]");
}

TEST(BackgroundFileWriterTest, WritersOnSeveralThreadsAllLand) {
    testing_support::TempDir dir;
    BackgroundFileWriter writer;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes `t` while the threads
        // run.
        threads.emplace_back([&, t] {
            for (int i = 0; i <= 50; ++i) {
                writer.write(dir.file(std::to_string(t)), std::to_string(i));
            }
            writer.flush();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(contentOf(dir.file(std::to_string(t))), "50");
    }
}

}  // namespace
