#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "ScriptedServer.h"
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

// One run of the child process, with its standard output read line by line.
class Child {
public:
    Child(const std::string& dir, const std::string& url, int first, int count) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const std::string firstText = std::to_string(first);
            const std::string countText = std::to_string(count);
            execl(SYNCH_CRASH_CHILD, SYNCH_CRASH_CHILD, dir.c_str(), url.c_str(), firstText.c_str(),
                  countText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    ~Child() {
        kill();
        if (out_ >= 0) {
            close(out_);
        }
    }

    // The next line, waiting at most `limit`; "" at the end of output or on time-out.
    std::string readLine(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (buffer_.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd pending{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&pending, 1, static_cast<int>(left.count())) <= 0) {
                return "";
            }
            char chunk[512];
            const ssize_t got = read(out_, chunk, sizeof(chunk));
            if (got <= 0) {
                return "";
            }
            buffer_.append(chunk, static_cast<size_t>(got));
        }
        const auto end = buffer_.find('\n');
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
    }

    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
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
        Child child(dir.path(), server.baseUrl(), run * 1000 + 1, last ? 0 : kResultsPerRun);
        ASSERT_EQ(child.readLine(std::chrono::seconds(30)), "drained");
        expectNoLossInOrder(receivedIds(server), acknowledged);
        if (HasFatalFailure() || last) {
            break;
        }
        const int lines = killAfterLines(random);
        bool finished = false;
        for (int i = 0; i < lines && !finished; ++i) {
            const std::string line = child.readLine(std::chrono::seconds(30));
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
        for (std::string line = child.readLine(std::chrono::milliseconds(0)); !line.empty();
             line = child.readLine(std::chrono::milliseconds(0))) {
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
