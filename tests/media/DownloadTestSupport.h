/*
 * Gives download tests a temporary writable folder, short retry pauses and helpers to make
 * content, wait for the queue and look at its files. The queue is a process-wide singleton, so it
 * is destroyed after each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "media/HttpRequestProgress.h"
#include "media/MurmurHash2.h"
#include "support/TempDir.h"
#include "support/Wait.h"

// A writable path of its own and a download queue with short retry pauses.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setMainThread();
        engine::FileSystem::getInstance().setWritablePath(dir.path());
        HttpRequestProgress::setRetryDelays(std::chrono::milliseconds(10),
                                            std::chrono::milliseconds(40));
    }

    void TearDown() override {
        HttpRequestProgress::destroyInstance();
        // Comes after the queue is destroyed, so tasks posted up to that point are dropped too.
        engine::discardPendingMainThreadTasks();
    }

    // The same size and seed give the same bytes on every run. The state wraps as unsigned, and
    // the shift skips its low bits, which repeat soonest.
    static std::vector<char> bytes(size_t size, unsigned seed = 1) {
        std::vector<char> data(size);
        unsigned state = seed;
        for (auto& c : data) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 16);
        }
        return data;
    }

    // Once the saved queue file is written.
    std::string readFile(const std::string& relative) const {
        HttpRequestProgress::flushSavedQueue();
        return engine::FileSystem::getInstance().getStringFromFile(dir.path() + relative);
    }

    // Must match the queue's own naming: the hash of the address directly followed by the target
    // file.
    std::string tempPath(const std::string& url, const std::string& file) const {
        return dir.path() + "unfinishedCache/" + std::to_string(murmurHash2(url + file));
    }

    bool waitIdle() {
        return testing_support::runMainThreadUntil(
            [] { return !HttpRequestProgress::isRunning(); });
    }

    testing_support::TempDir dir;
};
