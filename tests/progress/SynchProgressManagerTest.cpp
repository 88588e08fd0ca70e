/*
 * Checks how lesson results travel from LessonHelper through the queue of SynchProgressManager to
 * the sync endpoint, and what is left in the queue files on the way. Time runs on two tracks: the
 * 30-second retry follows engine time, which the tests move by hand, while HTTP traffic is real
 * and has to be waited for. A test therefore alternates between waiting until a reply is handled
 * and advancing the engine by slightly more than 30 seconds. Advancing before the reply is handled
 * would find no retry scheduled yet. The manager is a singleton backed by files, so tests drop the
 * instance to imitate a fresh start.
 */
#include "progress/SynchProgressManager.h"

#include <gtest/gtest.h>

#include <limits>

#include "ApiTestEnvironment.h"
#include "ScriptedServer.h"
#include "engine/base/Log.h"
#include "progress/LessonHelper.h"
#include "support/EngineHarness.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

namespace {

const char* const kSyncPath = "/api/teacher/sync.php";

class SynchProgressManagerTest : public ApiTestEnvironment {
protected:
    void SetUp() override {
        ApiTestEnvironment::SetUp();
        // A manager left from earlier would keep its queue in memory, so it goes before the first
        // use. The next getInstance() call then builds one that works with this test's directory
        // and server.
        SynchProgressManager::destroyInstance();
        useServer(server.baseUrl());
    }
    void TearDown() override {
        // Runs before the base class tears down, while the environment the manager was working
        // with still stands.
        SynchProgressManager::destroyInstance();
        ApiTestEnvironment::TearDown();
    }

    static SynchProgressManager* sync() { return SynchProgressManager::getInstance(); }
    std::string queueFile() const {
        return engine::FileSystem::getInstance().getStringFromFile(dir().file("synch_queue"));
    }
    std::string refusedFile() const {
        return engine::FileSystem::getInstance().getStringFromFile(
            dir().file("synch_queue.refused"));
    }
    bool retryWaiting() {
        // The retry is looked up by its key together with the manager as target, so both must
        // match what the manager schedules. Calling this also creates the manager if there is
        // none.
        return engine.director().getScheduler().isScheduled("synch_progress_retry", sync());
    }
    // Real I/O: waits until the server saw `count` requests and the last reply was handled
    // (the manager is idle again or waits for its retry).
    void waitForReply(size_t count) {
        // The request count alone is not enough: the server counts a request before the main
        // thread has handled its reply. The second condition closes that gap. The comparison is
        // "at least" because an accepted or set-aside result lets the next one go out at once,
        // which can push the count past the number waited for.
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] {
            return server.requestCount() >= count && (retryWaiting() || !sync()->isInFlight());
        }));
    }
    // Ranks are given as the text expected on the wire, so a change in number formatting shows up
    // as a different request.
    static std::string syncQuery(const std::string& atom, const std::string& rank) {
        return std::string(kSyncPath) + "?atom_id=" + atom + "&completed_rank=" + rank;
    }

    testing_support::EngineHarness engine;
    ScriptedServer server;
};

TEST_F(SynchProgressManagerTest, RetriesTheSameElementEvery30SecondsUntilAccepted) {
    // Queued replies are used up first, in order, and the one given to setReply answers the
    // requests after them. The first has a good body but status 500, so the status must be checked
    // before the body.
    server.queueReply(kSyncPath, {500, R"({"result": true})", "application/json"});
    server.queueReply(kSyncPath, {200, "<html><body>Ошибка</body></html>", "text/html"});
    server.queueReply(kSyncPath, {200, R"({"error": 1})", "application/json"});
    // This reply counts as accepted: the element is requested four times, once for each queued
    // reply, and not a fifth time. What matters is that "result" is present, not its value.
    server.queueReply(kSyncPath, {200, R"({"result": false})", "application/json"});
    server.setReply(kSyncPath, R"({"result": true})");
    engine::LogCapture log;

    LessonHelper::synchLessonProgress(1021, 0.75f);
    LessonHelper::synchLessonProgress(1022, 1.0f);
    // The file mirrors the queue as one space followed by a line of id and rank for each element.
    // Both results are on disk before any reply is handled, so a crash while sending loses
    // nothing.
    EXPECT_EQ(queueFile(), " 1021 0.75\n1022 1\n");
    waitForReply(1);
    EXPECT_TRUE(log.contains("SynchProgressManager file synch_queue doesn't exists!"));
    EXPECT_TRUE(log.contains("try to synch progress atom_id=1021 ..."));
    EXPECT_TRUE(log.contains("connection error"));

    for (size_t attempt = 2; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // 29.5 seconds after the handled reply nothing may have been sent; another 0.6 brings the
        // total to 30.1 and fires the retry. Stopping on both sides of the limit catches a retry
        // that comes too early as well as one that is late.
        engine.advanceSeconds(29.5);
        EXPECT_EQ(server.requestCount(), attempt - 1);
        engine.advanceSeconds(0.6);
        waitForReply(attempt);
        EXPECT_EQ(queueFile(), " 1021 0.75\n1022 1\n");
    }
    EXPECT_TRUE(log.contains("synch progress response {\"error\": 1}"));
    EXPECT_TRUE(log.contains("synch progress response <html><body>Ошибка</body></html>"));
    EXPECT_TRUE(retryWaiting());

    // The fourth request empties the first element from the queue, and 1022 follows without
    // another 30 seconds passing.
    engine.advanceSeconds(30.1);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{syncQuery("1021", "0.75"), syncQuery("1021", "0.75"),
                                        syncQuery("1021", "0.75"), syncQuery("1021", "0.75"),
                                        syncQuery("1022", "1")}));
    // An emptied queue leaves the single leading space in the file; the file is not removed.
    EXPECT_EQ(queueFile(), " ");
    EXPECT_FALSE(sync()->isInFlight());
    EXPECT_FALSE(retryWaiting());
}

TEST_F(SynchProgressManagerTest, NewResultsWaitBehindARetry) {
    server.queueReply(kSyncPath, {503, "", "text/plain"});
    server.setReply(kSyncPath, R"({"result": 1})");
    LessonHelper::synchLessonProgress(1, 0.5f);
    waitForReply(1);
    // Added while the retry for element 1 is pending. It must join the end of the queue without
    // triggering a request, or it would overtake the older result.
    LessonHelper::synchLessonProgress(2, 5.0f / 6.0f);
    // The condition never holds, so this just runs the main thread for 100 ms of real time, enough
    // for a wrongly started request to show up at the server.
    testing_support::runMainThreadUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestCount(), 1u);
    // 5/6 is written with six significant digits, and the same text is later sent in the query.
    EXPECT_EQ(queueFile(), " 1 0.5\n2 0.833333\n");

    engine.advanceSeconds(30.1);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{syncQuery("1", "0.5"), syncQuery("1", "0.5"),
                                        syncQuery("2", "0.833333")}));
}

TEST_F(SynchProgressManagerTest, QueueOfAnEarlierRunIsSentInOrderAfterARestart) {
    // Nothing is expected to answer at this address, so the attempt fails without an HTTP status.
    // That too leads to a retry and leaves the queue intact.
    useServer("http://127.0.0.1:1");
    LessonHelper::synchLessonProgress(1021, 0.75f);
    LessonHelper::synchLessonProgress(1022, 1.0f);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return retryWaiting(); }));
    EXPECT_EQ(queueFile(), " 1021 0.75\n1022 1\n");

    // A new run: the queue comes back from the file, prompted by a course reply.
    SynchProgressManager::destroyInstance();
    ApiManager::destroyInstance();
    useServer(server.baseUrl());
    server.setReply(kSyncPath, R"({"result": true})");
    server.setReply("/api/teacher/get_level.php", R"({"blocks": []})");
    engine::LogCapture log;
    sync();  // created at start-up, so that course replies prompt it
    ApiManager::getInstance()->requestCourse(
        "a1", [] {}, [] {}, false);
    // Waits on the file and not on the queue in memory: the file still holds both lines at this
    // point, so the wait cannot end before both were accepted.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return queueFile() == " "; }));
    EXPECT_TRUE(log.contains("Loaded synch request from file : 1021 0.750000"));
    EXPECT_TRUE(log.contains("Loaded synch request from file : 1022 1.000000"));
    // The course request comes first because its reply is what starts the sending.
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"/api/teacher/get_level.php?level=a1",
                                        syncQuery("1021", "0.75"), syncQuery("1022", "1")}));
    EXPECT_EQ(queueFile(), " ");
}

TEST_F(SynchProgressManagerTest, FirstElementWithoutAFileIsSentExactlyOnce) {
    server.setReply(kSyncPath, R"({"result": true})");
    LessonHelper::synchLessonProgress(7, 1.0f);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
    // Asks for processing with an empty queue, which must not repeat the element just accepted.
    // The 61 seconds that follow span two retry periods, so a retry left scheduled would fire as
    // well.
    sync()->processSynchQueue();
    engine.advanceSeconds(61);
    testing_support::runMainThreadUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(server.requests(), std::vector<std::string>{syncQuery("7", "1")});
}

TEST_F(SynchProgressManagerTest, InvalidResultsAreNeverQueued) {
    server.setReply(kSyncPath, R"({"result": true})");
    engine::LogCapture log;
    // Not a number fails every ordinary comparison, so a plain range check such as rank < 0 ||
    // rank > 1 would let it through.
    const float zeroByZero = std::numeric_limits<float>::quiet_NaN();
    LessonHelper::synchLessonProgress(-7, 0.5f);
    LessonHelper::synchLessonProgress(0, 0.5f);
    LessonHelper::synchLessonProgress(5, zeroByZero);
    LessonHelper::synchLessonProgress(6, std::numeric_limits<float>::infinity());
    // A finite rank above 1 is not dropped but limited to 1, which is why this one reaches the
    // file as "7 1". Infinity, in contrast, is dropped.
    LessonHelper::synchLessonProgress(7, 1.5f);
    EXPECT_EQ(queueFile(), " 7 1\n");
    EXPECT_TRUE(log.contains("SynchProgressManager drops an invalid result: atom_id=-7 rank=0.5"));
    EXPECT_TRUE(log.contains("SynchProgressManager drops an invalid result: atom_id=5 rank=nan"));
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
    EXPECT_EQ(server.requests(), std::vector<std::string>{syncQuery("7", "1")});
}

// Which replies count against an element: only refusals (a 4xx other than 408 and 429), and
// only in a row. The first result gets the scripted replies, then every request is accepted.
TEST_F(SynchProgressManagerTest, OnlyRefusalsInARowSetAResultAside) {
    // The limit is three refusals in a row. For {400, 400, 408, 400, 400} the count goes 1, 2, 0,
    // 1, 2, so the result stays and the sixth request delivers it. For {410, 503, 422, 422, 422}
    // it goes 1, 0, 1, 2, 3, and the result is set aside on the fifth reply.
    const struct Case {
        const char* name;
        std::vector<int> replies;  // HTTP statuses; 200 is a body without "result"
        bool setAside;
    } cases[] = {
        {"timeouts and server errors", {408, 500, 408, 500, 408}, false},
        {"too many requests", {429, 429, 429, 429}, false},
        {"timeout between refusals", {400, 400, 408, 400, 400}, false},
        {"server error between refusals", {404, 500, 404, 404}, false},
        {"no result between refusals", {403, 403, 200, 403}, false},
        {"three refusals", {400, 400, 400}, true},
        {"three kinds of refusal", {401, 403, 404}, true},
        {"three refusals after a timeout", {408, 400, 400, 400}, true},
        {"three refusals after a server error", {410, 503, 422, 422, 422}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each has to start without a manager, files or recorded
        // requests from the case before.
        SynchProgressManager::destroyInstance();
        engine::FileSystem::getInstance().removeFile(dir().file("synch_queue"));
        engine::FileSystem::getInstance().removeFile(dir().file("synch_queue.refused"));
        server.clearRequests();
        for (const int status : c.replies) {
            server.queueReply(kSyncPath,
                              {status, status == 200 ? R"({"error": 1})" : "", "application/json"});
        }
        server.setReply(kSyncPath, R"({"result": true})");
        LessonHelper::synchLessonProgress(1011, 0.5f);
        LessonHelper::synchLessonProgress(1012, 0.75f);
        for (size_t reply = 1; reply <= c.replies.size(); ++reply) {
            waitForReply(reply);
            // Fires the retry for the next scripted status. After the last reply of a set-aside
            // case there is no retry to fire for 1011, since 1012 goes out directly.
            engine.advanceSeconds(30.1);
        }
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));

        // Each scripted status answers one request for the first result. If it was not set aside,
        // one more request follows, which the standing reply accepts.
        std::vector<std::string> expected(c.replies.size(), syncQuery("1011", "0.5"));
        if (!c.setAside) {
            expected.push_back(syncQuery("1011", "0.5"));
        }
        expected.push_back(syncQuery("1012", "0.75"));
        EXPECT_EQ(server.requests(), expected);
        EXPECT_EQ(queueFile(), " ");
        EXPECT_EQ(refusedFile(), c.setAside ? " 1011 0.5\n" : "");
    }
}

// Set-aside results are kept, each appended to what the file held; one that cannot be written
// there stays first in the queue.
TEST_F(SynchProgressManagerTest, SetAsideResultsAreKeptAndNeverLost) {
    const auto& files = engine::FileSystem::getInstance();
    server.setReply(kSyncPath, {400, R"({"error": "bad atom"})", "application/json"});
    // A line from before, to show that setting aside appends. The new lines go behind it without a
    // second leading space.
    ASSERT_TRUE(files.writeStringToFile(" 7 1\n", dir().file("synch_queue.refused")));
    LessonHelper::synchLessonProgress(1011, 0.5f);
    LessonHelper::synchLessonProgress(1012, 0.25f);
    // Both results are refused three times each, so six replies have to be handled. The second
    // starts with a count of its own.
    for (size_t reply = 1; reply <= 2 * SynchProgressManager::kMaxRefusals; ++reply) {
        waitForReply(reply);
        engine.advanceSeconds(30.1);
    }
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
    EXPECT_EQ(refusedFile(), " 7 1\n1011 0.5\n1012 0.25\n");

    // The refused file cannot be written: the result stays queued and goes out again.
    ASSERT_TRUE(files.removeFile(dir().file("synch_queue.refused")));
    // A directory under the file's name makes writing the file fail.
    ASSERT_TRUE(files.createDirectory(dir().file("synch_queue.refused")));
    engine::LogCapture log;
    server.clearRequests();
    LessonHelper::synchLessonProgress(1013, 1.0f);
    for (size_t reply = 1; reply <= SynchProgressManager::kMaxRefusals; ++reply) {
        // The first request goes out by itself when the result is added, so engine time moves only
        // from the second pass on.
        engine.advanceSeconds(reply > 1 ? 30.1 : 0);
        waitForReply(reply);
    }
    EXPECT_TRUE(log.contains(
        "SynchProgressManager cannot write synch_queue.refused: atom_id=1013 rank=1 stays queued"));
    EXPECT_EQ(queueFile(), " 1013 1\n");
    ASSERT_EQ(sync()->queue().size(), 1u);
    EXPECT_TRUE(retryWaiting());

    // Once it can be written, the next refusal moves the result there.
    ASSERT_TRUE(files.removeDirectory(dir().file("synch_queue.refused")));
    // One more retry is enough: the refusals counted before the failed write still stand, and
    // three new ones are not needed.
    engine.advanceSeconds(30.1);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
    EXPECT_EQ(refusedFile(), " 1013 1\n");
    EXPECT_EQ(queueFile(), " ");
}

// The real server refuses a result for a knowledge the course does not have: it is set aside,
// and the result behind it is delivered.
TEST_F(SynchProgressManagerTest, AResultARealServerRefusesIsSetAside) {
    testing_support::TempDir serverDir;
    testing_support::ServerProcess real(serverDir.path());
    ASSERT_TRUE(real.ok()) << real.error();
    useServer(real.url());
    LessonHelper::synchLessonProgress(999999, 1.0f);
    LessonHelper::synchLessonProgress(1011, 0.5f);
    // Covers the refusals before the last one, after which a retry must be waiting. The last
    // refusal comes from the final advance in this loop and lets 1011 go out. The loop watches the
    // retry because waitForReply counts requests at the scripted server, which is not in use here.
    for (int attempt = 1; attempt < SynchProgressManager::kMaxRefusals; ++attempt) {
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return retryWaiting(); }));
        EXPECT_EQ(queueFile(), " 999999 1\n1011 0.5\n");
        engine.advanceSeconds(30.1);
    }
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
    EXPECT_EQ(refusedFile(), " 999999 1\n");
    EXPECT_EQ(queueFile(), " ");
}

TEST_F(SynchProgressManagerTest, AResultTheServerKeepsRefusingIsDroppedAndTheNextGoesOut) {
    for (int i = 0; i < SynchProgressManager::kMaxRefusals; ++i) {
        server.queueReply(kSyncPath, {400, R"({"error": "bad atom"})", "application/json"});
    }
    server.setReply(kSyncPath, R"({"result": true})");
    engine::LogCapture log;
    LessonHelper::synchLessonProgress(1011, 0.5f);
    LessonHelper::synchLessonProgress(1012, 0.5f);
    waitForReply(1);
    for (int attempt = 2; attempt <= SynchProgressManager::kMaxRefusals; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_TRUE(retryWaiting());
        engine.advanceSeconds(30.1);
        waitForReply(static_cast<size_t>(attempt));
    }
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
    std::vector<std::string> expected(SynchProgressManager::kMaxRefusals, syncQuery("1011", "0.5"));
    expected.push_back(syncQuery("1012", "0.5"));
    EXPECT_EQ(server.requests(), expected);
    EXPECT_TRUE(
        log.contains("SynchProgressManager sets aside atom_id=1011 rank=0.5 after 3 refusals "
                     "(HTTP 400) into synch_queue.refused"));
    EXPECT_EQ(queueFile(), " ");
    EXPECT_EQ(refusedFile(), " 1011 0.5\n");
}

TEST_F(SynchProgressManagerTest, AnOversizedQueueFileIsSetAsideAndTheQueueStartsEmpty) {
    std::string text = " ";
    // Stops at the first size above the limit, so the file is too large by less than one line. Its
    // lines are well formed, which leaves size as the reason for rejecting it.
    while (text.size() <= synch_queue_file::kMaxFileBytes) {
        text += "1021 0.75\n";
    }
    ASSERT_TRUE(
        engine::FileSystem::getInstance().writeStringToFile(text, dir().file("synch_queue")));
    engine::LogCapture log;
    // No result is added, so this call is what makes the manager read the file.
    sync()->processSynchQueue();
    EXPECT_TRUE(sync()->queue().empty());
    EXPECT_TRUE(log.containsFragment("set aside " + dir().file("synch_queue") + ": "));
    // The content must survive unchanged under the new name.
    EXPECT_EQ(
        engine::FileSystem::getInstance().getStringFromFile(dir().file("synch_queue.unreadable")),
        text);
}

TEST_F(SynchProgressManagerTest, AcceptedByARealServerAfterItsFaults) {
    // Arguments for three servers started one after another: two with a fault on the sync
    // endpoint, then one without.
    const std::vector<std::vector<std::string>> faultyThenGood = {
        {"--faults", "sync.php:error=1"}, {"--faults", "sync.php:html=1"}, {}};
    LessonHelper::synchLessonProgress(1011, 0.5f);  // the scripted server answers 404
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return retryWaiting(); }));
    for (size_t phase = 0; phase < faultyThenGood.size(); ++phase) {
        SCOPED_TRACE(phase);
        testing_support::TempDir serverDir;
        testing_support::ServerProcess real(serverDir.path(), faultyThenGood[phase]);
        ASSERT_TRUE(real.ok()) << real.error();
        useServer(real.url());
        // The base URL is read for every request: the next attempt goes to this server.
        engine.advanceSeconds(30.1);
        if (phase + 1 < faultyThenGood.size()) {
            // A retry is waiting again once this server's reply was handled, so the server can go
            // away at the end of the pass. The count of refusals does not reach its limit, since
            // the 404 at the start is followed by replies with other faults.
            ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return retryWaiting(); }));
            EXPECT_EQ(queueFile(), " 1011 0.5\n");
        } else {
            ASSERT_TRUE(
                testing_support::runMainThreadUntil([&] { return sync()->queue().empty(); }));
            EXPECT_EQ(queueFile(), " ");
        }
    }
}

}  // namespace
