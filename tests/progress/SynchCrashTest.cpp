#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "ScriptedServer.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/TempDir.h"

namespace {

const char* const kSyncPath = "/api/teacher/sync.php";
constexpr int kRuns = 200;
constexpr int kResultsPerRun = 12;

// A fresh folder in memory when the system has one (/dev/shm), else under the temporary
// folder: the queue file is synced on every write, and a SIGKILL, unlike a power cut, does not
// need the disk. Removed with its contents at the end.
class QueueFolder {
public:
    QueueFolder() {
        std::string pattern = "/dev/shm/zintra-synch-crash-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern + "/";
        } else {
            fallback_ = std::make_unique<testing_support::TempDir>();
            path_ = fallback_->path();
        }
    }
    ~QueueFolder() {
        if (!fallback_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::unique_ptr<testing_support::TempDir> fallback_;
    std::string path_;
};

// The atom ids the server received, in arrival order.
std::vector<int> receivedIds(const ScriptedServer& server) {
    std::vector<int> ids;
    for (const auto& request : server.requests()) {
        const auto at = request.find("atom_id=");
        if (at != std::string::npos) {
            ids.push_back(std::atoi(request.c_str() + at + 8));
        }
    }
    return ids;
}

// Every acknowledged id arrived, and apart from repeats of the element in flight (consecutive
// duplicates) the server saw ids strictly in the order they were added.
void expectNoLossInOrder(const std::vector<int>& received, const std::vector<int>& acknowledged) {
    std::vector<int> collapsed;
    for (const int id : received) {
        if (collapsed.empty() || collapsed.back() != id) {
            collapsed.push_back(id);
        }
    }
    for (size_t i = 1; i < collapsed.size(); ++i) {
        ASSERT_LT(collapsed[i - 1], collapsed[i]) << "out of order at " << i;
    }
    const std::set<int> seen(received.begin(), received.end());
    for (const int id : acknowledged) {
        ASSERT_TRUE(seen.count(id)) << "result " << id << " was lost";
    }
}

TEST(SynchCrashTest, KilledAtRandomMomentsLosesNoResult) {
    ScriptedServer server;
    server.setReply(kSyncPath, R"({"result": true})");
    QueueFolder dir;
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> killAfterLines(0, kResultsPerRun);
    std::uniform_int_distribution<int> extraMicroseconds(0, 3000);
    std::vector<int> acknowledged;
    int killedWhileAdding = 0;

    for (int run = 0; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const bool last = run == kRuns;
        testing_support::ChildProcess child({SYNCH_CRASH_CHILD, dir.path(), server.baseUrl(),
                                             std::to_string(run * 1000 + 1),
                                             std::to_string(last ? 0 : kResultsPerRun)});
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.readLine(testing_support::kEventBound), "drained");
        expectNoLossInOrder(receivedIds(server), acknowledged);
        if (HasFatalFailure() || last) {
            break;
        }
        const int lines = killAfterLines(random);
        bool finished = false;
        for (int i = 0; i < lines && !finished; ++i) {
            const std::string line = child.readLine(testing_support::kEventBound);
            ASSERT_FALSE(line.empty());
            if (line == "done") {
                finished = true;
            } else {
                acknowledged.push_back(std::atoi(line.c_str() + 6));
            }
        }
        usleep(static_cast<useconds_t>(extraMicroseconds(random)));
        child.kill();
        // Lines written before the kill were added before it, too.
        for (std::string line = child.readLine(std::chrono::seconds(5)); !line.empty();
             line = child.readLine(std::chrono::seconds(5))) {
            if (line.rfind("added ", 0) == 0) {
                acknowledged.push_back(std::atoi(line.c_str() + 6));
            }
        }
        killedWhileAdding += finished ? 0 : 1;
    }
    expectNoLossInOrder(receivedIds(server), acknowledged);
    EXPECT_GT(killedWhileAdding, kRuns / 2);
    EXPECT_GT(acknowledged.size(), static_cast<size_t>(kRuns));
}

}  // namespace
