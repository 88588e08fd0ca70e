// A process downloading a set of files from the reference server is killed with SIGKILL at
// random moments, over many runs, under each kind of network trouble the server can inject.
// After a last run that is left to finish, every file must be whole and byte-identical.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <random>
#include <thread>

#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

constexpr int kRuns = 50;
constexpr int kFiles = 10;
constexpr int kKillWithinMs = 60;

std::vector<uint8_t> fileBytes(int index) {
    std::mt19937 random(static_cast<unsigned>(index) + 1);
    std::vector<uint8_t> data(150'000 + static_cast<size_t>(index) * 90'000);
    for (auto& byte : data) {
        byte = static_cast<uint8_t>(random());
    }
    return data;
}

std::string fileName(int index) {
    return "file" + std::to_string(index) + ".bin";
}

// A course folder the server can serve: an empty catalogue and the media files.
void makeContent(const std::string& root) {
    auto& files = engine::FileSystem::getInstance();
    files.createDirectory(root + "catalog/levels");
    files.createDirectory(root + "catalog/lessons");
    files.createDirectory(root + "media");
    files.writeStringToFile("[]", root + "catalog/course_list.json");
    files.writeStringToFile("{}", root + "catalog/words.json");
    for (int i = 0; i < kFiles; ++i) {
        files.writeDataToFile(fileBytes(i), root + "media/" + fileName(i));
    }
}

std::vector<std::string> childArgs(const std::string& writable, const std::string& baseUrl) {
    std::vector<std::string> argv = {MEDIA_DOWNLOAD_CHILD, writable, baseUrl};
    for (int i = 0; i < kFiles; ++i) {
        argv.push_back(fileName(i));
    }
    return argv;
}

int completeFiles(const std::string& writable) {
    int complete = 0;
    for (int i = 0; i < kFiles; ++i) {
        complete +=
            engine::FileSystem::getInstance().isFileExist(writable + "files/" + fileName(i));
    }
    return complete;
}

TEST(DownloadKillTest, EveryFileEndsWholeAfterRandomKillsUnderEachNetworkFault) {
    struct Case {
        const char* name;
        const char* faults;
    } cases[] = {
        {"no faults", "all:delay=40"},
        {"dropped connections", "all:delay=40;media:drop=0.3"},
        {"HTTP 500", "all:delay=40;media:error=0.3"},
        {"ranges ignored", "all:delay=40;media:norange=0.5"},
    };
    testing_support::TempDir work;
    makeContent(work.file("content/"));
    std::mt19937 random(20261222);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir writable;
        testing_support::ServerProcess server(
            writable.path(),
            {"--content", work.file("content"), "--faults", c.faults, "--seed", "3"});
        ASSERT_TRUE(server.ok()) << server.error();
        int interruptedRuns = 0;
        for (int run = 0; run < kRuns; ++run) {
            testing_support::ChildProcess child(childArgs(writable.path(), server.url()));
            ASSERT_TRUE(child.started());
            // Every request waits 40 ms at the server, so a run killed within 60 ms finishes
            // at most one file, whatever the machine's speed.
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % kKillWithinMs));
            child.kill();
            if (completeFiles(writable.path()) < kFiles) {
                ++interruptedRuns;
            }
        }
        // The kills really cut downloads short: at least every run but the one that brings
        // the last file ends with files missing.
        EXPECT_GE(interruptedRuns, kFiles - 1);
        testing_support::ChildProcess last(childArgs(writable.path(), server.url()));
        ASSERT_EQ(last.waitForExit(testing_support::kEventBound), 0);
        auto& files = engine::FileSystem::getInstance();
        for (int i = 0; i < kFiles; ++i) {
            SCOPED_TRACE(fileName(i));
            const auto got = files.getDataFromFile(writable.path() + "files/" + fileName(i));
            const auto want = fileBytes(i);
            const auto differs = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
            EXPECT_TRUE(got == want)
                << got.size() << " bytes where " << want.size()
                << " were sent; the first difference at byte " << (differs.first - got.begin());
        }
        EXPECT_EQ(files.getStringFromFile(writable.path() + "unfinishedCache/queue"), "[]");
    }
}

}  // namespace
