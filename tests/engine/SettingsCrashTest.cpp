/*
 * Starts a child process 200 times on one settings folder, kills it with SIGKILL at a random
 * moment and checks that the values it reported as flushed can still be read. CrashingChild joins
 * the child's standard output to a pipe, collects the report and does the killing. The test parses
 * the confirmed part of the report, adds it to what earlier runs confirmed and compares that with
 * a freshly opened store. The parent closes its store before the next child starts, so the two do
 * not hold the file together.
 */
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "SettingsCrashReport.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "support/EventBound.h"
#include "support/TempDir.h"

namespace {

using engine::SettingsStore;

// The run number also goes into the counter's value, as run * 1000000 plus the cycle.
constexpr int kRuns = 200;

// The value a reported key must read back as, in the report's own notation.
std::string storedAs(char type, const std::string& key) {
    // The defaults passed here could hide a missing key, so the caller checks hasKey() first.
    auto& store = SettingsStore::getInstance();
    switch (type) {
        case 'b':
            return store.getBool(key, false) ? "1" : "0";
        case 'i':
            return std::to_string(store.getInt(key, 0));
        case 'f': {
            // Compared by its bits, written as a decimal number (1.0f gives 1065353216), so no
            // rounding through text can hide a change.
            const float value = store.getFloat(key, 0.0f);
            uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            return std::to_string(bits);
        }
        default:
            return settings_crash::hex(store.getString(key, ""));
    }
}

// One child: started, left to flush `confirmations` times (as it reports), then killed at a
// random moment of its following cycle. Returns what it reported, cut after the last "F".
class CrashingChild {
public:
    // If the pipe or the fork fails, pid_ stays or becomes -1 and killAfter() returns false.
    CrashingChild(const std::string& folder, int run, unsigned seed) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            const std::string runText = std::to_string(run);
            const std::string seedText = std::to_string(seed);
            ::execl(SETTINGS_CRASH_CHILD, SETTINGS_CRASH_CHILD, folder.c_str(), runText.c_str(),
                    seedText.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its copy of the write end, so reads come to an end of file once
        // the child is gone. With that copy open, the last read loop in killAfter() would block.
        out_ = fds[0];
    }
    ~CrashingChild() {
        if (out_ >= 0) {
            ::close(out_);
        }
    }

    // Reads until `confirmations` flushes were reported (or the bound passed), waits a random
    // few microseconds more, then SIGKILLs. False when the child was not killed by the signal.
    bool killAfter(int confirmations, std::chrono::microseconds extra) {
        // This check must come before kill(): a pid of -1 there would signal every process the
        // user may signal.
        if (pid_ <= 0) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + testing_support::kEventBound;
        // With 0 confirmations the loop is skipped and the kill can hit the child while it is
        // starting. The 100 ms poll lets the deadline be checked again, and an end of file stops
        // the wait early.
        while (countConfirmations() < confirmations &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd readable{out_, POLLIN, 0};
            if (::poll(&readable, 1, 100) > 0 && !readSome()) {
                break;
            }
        }
        // Spins instead of sleeping, since a sleep can overshoot a wait of a few hundred
        // microseconds.
        const auto killAt = std::chrono::steady_clock::now() + extra;
        while (std::chrono::steady_clock::now() < killAt) {
        }
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // What the child wrote before it died is still in the pipe. It may hold more confirmations
        // than were waited for, and those count too.
        while (readSome()) {
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Values after the last "F" have no confirmed flush behind them: "i a 1", "F", "i a 2" is cut
    // to the first two lines.
    std::string confirmedReport() const {
        const auto end = received_.rfind("F\n");
        return end == std::string::npos ? "" : received_.substr(0, end + 2);
    }

private:
    bool readSome() {
        char buffer[65536];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        received_.append(buffer, static_cast<size_t>(got));
        return true;
    }
    // Counts lines ending in a capital F. No value in the report's notation ends so, as hex()
    // writes lowercase digits.
    int countConfirmations() const {
        int count = 0;
        for (size_t at = received_.find("F\n"); at != std::string::npos;
             at = received_.find("F\n", at + 2)) {
            ++count;
        }
        return count;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string received_;
};

TEST(SettingsCrashTest, NoFlushedValueIsMissingOrWrongAfterSigkill) {
    testing_support::TempDir dir;
    std::mt19937 random(std::random_device{}());
    std::map<std::string, std::pair<char, std::string>> flushed;  // over every run
    // The counter is rewritten every cycle. It must hold the last flushed value or one whose
    // flush a kill interrupted since (a run that flushed nothing may still have committed).
    std::set<long> counterMayHold = {-1};

    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        CrashingChild child(dir.path(), run, static_cast<unsigned>(random()));
        const int confirmations = static_cast<int>(random() % 6);
        ASSERT_TRUE(child.killAfter(confirmations, std::chrono::microseconds(random() % 400)));

        std::istringstream report(child.confirmedReport());
        std::string line;
        int confirmedThisRun = 0;
        while (std::getline(report, line)) {
            if (line == "F") {
                ++confirmedThisRun;
                continue;
            }
            // The search starts after the type and its space: in "i counter 5" it finds position
            // 9, which gives the key "counter" and the value "5".
            const auto space = line.find(' ', 2);
            ASSERT_NE(space, std::string::npos) << line;
            const std::string key = line.substr(2, space - 2);
            const std::string value = line.substr(space + 1);
            if (key == "counter") {
                // A confirmed value replaces all earlier candidates, including the -1 that stands
                // for no counter stored.
                counterMayHold = {std::stol(value)};
            } else {
                flushed[key] = {line[0], value};
            }
        }

        SettingsStore::destroyInstance();
        engine::FileSystem::getInstance().setWritablePath(dir.path());
        // Goes through the keys of all runs so far, so a later crash that damages older values is
        // noticed too.
        for (const auto& [key, expected] : flushed) {
            ASSERT_TRUE(SettingsStore::getInstance().hasKey(key)) << key;
            ASSERT_EQ(storedAs(expected.first, key), expected.second) << key;
        }
        // Adds the cycle that the kill interrupted: run 3 with 2 confirmed flushes may also have
        // stored 3000002.
        counterMayHold.insert(run * 1000000L + confirmedThisRun);
        const long stored = SettingsStore::getInstance().getInt("counter", -1);
        EXPECT_TRUE(counterMayHold.count(stored) == 1)
            << "stored " << stored << ", last flushed " << *counterMayHold.begin();
        SettingsStore::destroyInstance();
    }
    // Keeps the test from passing on empty reports.
    EXPECT_GT(flushed.size(), 100u) << "the children hardly flushed anything";
}

}  // namespace
