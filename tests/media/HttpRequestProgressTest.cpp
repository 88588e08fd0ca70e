/*
 * Runs the HttpRequestProgress singleton against a scripted loopback server and judges it by what
 * can be seen from outside: files on disk, the saved queue, callbacks, log lines and the Range
 * headers the server was sent. A test queues requests, then pumps the main thread until a callback
 * or the active count says the work is over, because results arrive there. Resume cases plant a
 * partial file at the temporary path, or stall the server halfway, before the transfer goes on.
 * Calling destroyInstance() and then getInstance() stands for a restart of the program, so what is
 * on disk at that moment is what the new instance starts from.
 */
#include "media/HttpRequestProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "DownloadTestSupport.h"
#include "FakeMediaServer.h"
#include "engine/base/Log.h"
#include "media/SavedDownloadQueue.h"

namespace {

using Behaviour = FakeMediaServer::Behaviour;

std::string asString(const std::vector<char>& data) {
    return std::string(data.begin(), data.end());
}

// Leaves both callbacks unset, so a test adds the ones it watches before it passes the request on.
HttpRequestProgress::RequestParams request(const std::string& url, const std::string& file) {
    HttpRequestProgress::RequestParams params;
    params.url = url;
    params.file = file;
    return params;
}

// The parent folder is made first because an ofstream does not create folders. The stream is a
// temporary that closes at the end of its statement, so the content is on disk when this returns.
// The path needs a '/': without one, rfind gives npos and the folder would be made under the
// file's own name.
void writePartial(const std::string& path, const std::string& content) {
    engine::FileSystem::getInstance().createDirectory(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << content;
}

class HttpRequestProgressTest : public DownloadTest {};

// The stalled "/first" keeps the queue busy, so both requests for "/second" are made while the
// earlier one is still waiting. The same URL and file count as one entry.
TEST_F(HttpRequestProgressTest, DuplicateRequestLeavesOneEntryAndNeverCallsTheSecondsCallbacks) {
    FakeMediaServer server;
    const auto first = bytes(64 * 1024, 1);
    const auto second = bytes(1000, 2);
    server.addFile("/first", first, Behaviour::StallHalfway);
    server.addFile("/second", second);
    auto* queue = HttpRequestProgress::getInstance();

    queue->sendRequest(request(server.url("/first"), "a.bin"));
    int secondDone = 0;
    int duplicateDone = 0;
    auto original = request(server.url("/second"), "b.bin");
    original.completedCallback = [&] { ++secondDone; };
    auto duplicate = request(server.url("/second"), "b.bin");
    duplicate.completedCallback = [&] { ++duplicateDone; };
    // Both callbacks of the duplicate raise the same counter, so a single zero at the end shows
    // that neither ran.
    duplicate.progressCallback = [&](float) { ++duplicateDone; };
    queue->sendRequest(original);
    queue->sendRequest(duplicate);
    EXPECT_EQ(HttpRequestProgress::activeCount(), 2u);
    EXPECT_EQ(queue->savedQueue().size(), 2u);

    // The order matters: release() closes the connection after 32,768 of the 65,536 bytes, so the
    // client has to ask again, and by then the path must answer normally.
    server.setBehaviour("/first", Behaviour::Normal);
    server.release();
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [] { return HttpRequestProgress::activeCount() == 0; }));
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(duplicateDone, 0);
    EXPECT_EQ(readFile("a.bin"), asString(first));
    EXPECT_EQ(readFile("b.bin"), asString(second));
    EXPECT_TRUE(queue->savedQueue().empty());
    // An emptied queue is written out as an empty array; the file itself stays.
    EXPECT_EQ(readFile("unfinishedCache/queue"), "[]");
}

// Interrupts a transfer at a known byte, then checks that the resumed one continues from there in
// the request, in the file and in the reported progress.
TEST_F(HttpRequestProgressTest, StopKeepsPartialFileAndResumeCountsEarlierBytes) {
    FakeMediaServer server;
    const auto body = bytes(200 * 1000);
    server.addFile("/video.mp4", body, Behaviour::StallHalfway);
    auto* queue = HttpRequestProgress::getInstance();
    std::vector<float> fractions;
    bool done = false;
    auto params = request(server.url("/video.mp4"), "v.mp4");
    params.progressCallback = [&](float f) { fractions.push_back(f); };
    params.completedCallback = [&] { done = true; };
    queue->sendRequest(params);
    const std::string partial = tempPath(params.url, params.file);
    // The server sends 100,000 of 200,000 bytes and then waits, so a fraction of 0.5 means that
    // all it will send has arrived. Stopping earlier would leave a partial file of unknown size.
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [&] { return !fractions.empty() && fractions.back() >= 0.5f; }));

    HttpRequestProgress::stopAllDownloads();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(done);
    // Stopping keeps what was received: 200,000 / 2 = 100,000 bytes, which is also the offset of
    // the Range header below.
    EXPECT_EQ(engine::FileSystem::getInstance().getDataFromFile(partial).size(), body.size() / 2);

    server.setBehaviour("/video.mp4", Behaviour::Normal);
    server.release();
    // Forgets the fractions of the first run, so the minimum taken below covers the resumed one
    // alone.
    fractions.clear();
    queue->resumeDownload();
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return done; }));
    EXPECT_EQ(readFile("v.mp4"), asString(body));
    EXPECT_EQ(server.rangesAsked("/video.mp4").back(), "bytes=100000-");
    ASSERT_FALSE(fractions.empty());
    // Progress is measured over the whole file. Counting just the remaining 100,000 bytes would
    // start again near 0 and fail here.
    EXPECT_GE(*std::min_element(fractions.begin(), fractions.end()), 0.5f);
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    // The finished download leaves nothing at its temporary path, so a later request for the same
    // file cannot mistake it for an unfinished one.
    EXPECT_FALSE(engine::FileSystem::getInstance().isFileExist(partial));
}

// "/missing" is never added to the server. It is queued first, so "/ok" can finish only if the
// failed entry gives up its place.
TEST_F(HttpRequestProgressTest, NotFoundDropsTheDownloadFromBothQueuesAndStartsTheNext) {
    FakeMediaServer server;
    const auto body = bytes(5000);
    server.addFile("/ok", body);
    auto* queue = HttpRequestProgress::getInstance();
    engine::LogCapture log;
    bool missingCalled = false;
    auto missing = request(server.url("/missing"), "m.bin");
    missing.completedCallback = [&] { missingCalled = true; };
    missing.progressCallback = [&](float) { missingCalled = true; };
    // Five stale bytes are planted so that there is a partial file whose removal can be seen.
    writePartial(tempPath(missing.url, missing.file), "stale");
    bool okDone = false;
    auto ok = request(server.url("/ok"), "ok.bin");
    ok.completedCallback = [&] { okDone = true; };
    queue->sendRequest(missing);
    queue->sendRequest(ok);

    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return okDone; }));
    // A dropped download ends silently for its owner: neither progress nor completion is called,
    // and the log line is the trace it leaves.
    EXPECT_FALSE(missingCalled);
    EXPECT_TRUE(log.contains("file not exist on server"));
    EXPECT_FALSE(
        engine::FileSystem::getInstance().isFileExist(tempPath(missing.url, missing.file)));
    EXPECT_FALSE(engine::FileSystem::getInstance().isFileExist(dir.path() + "m.bin"));
    EXPECT_TRUE(queue->savedQueue().empty());
    EXPECT_EQ(HttpRequestProgress::activeCount(), 0u);
}

// Whatever the server does with a resume (honours, ignores or misreads the range, fails for a
// while), the download ends as the server's file, byte for byte, and never appends a body that
// was not asked for.
TEST_F(HttpRequestProgressTest, EveryServerAnswerEndsInTheServersExactFile) {
    // One row is one kind of answer to a 10,000-byte file. The two ranges are those of the first
    // and the last request for the path, with "" for a request without a Range header. When the
    // last one is "", the client threw its partial file away and asked for the whole.
    struct Case {
        const char* name;
        Behaviour behaviour;
        size_t partialBytes;  // from the real file; garbage past its end
        bool healsAfterFirstRequest;
        // A partial file of 3000 bytes gives "bytes=3000-", since offsets count from 0 and the
        // next byte wanted is number 3000. Without a partial file no range is asked for.
        const char* firstRange;
        // This shows where the client went on. A drop after 5000 bytes leads to "bytes=5000-". A
        // 206 that stops one byte short fills the file up to 9999 bytes, so "bytes=9999-" fetches
        // the last one.
        const char* lastRange;
    } cases[] = {
        {"honoured range", Behaviour::Normal, 3000, false, "bytes=3000-", "bytes=3000-"},
        {"range ignored (200 whole)", Behaviour::IgnoreRange, 3000, false, "bytes=3000-", ""},
        {"206 from the wrong start", Behaviour::WrongRange, 3000, false, "bytes=3000-", ""},
        {"416, partial already whole", Behaviour::Normal, 10000, false, "bytes=10000-",
         "bytes=10000-"},
        {"416, partial longer than the file", Behaviour::Normal, 12000, false, "bytes=12000-", ""},
        {"connection dropped halfway", Behaviour::DropHalfway, 0, true, "", "bytes=5000-"},
        {"HTTP 500 for a while", Behaviour::ServerError, 0, true, "", ""},
        {"an HTML page with 200 for a while", Behaviour::HtmlPage, 0, true, "", ""},
        {"an HTML page with 200 to a resume", Behaviour::HtmlPage, 3000, true, "bytes=3000-", ""},
        {"206 that stops short of the end", Behaviour::ShortRange, 3000, true, "bytes=3000-",
         "bytes=9999-"},
        {"416 for a range inside the file", Behaviour::RefuseRange, 3000, true, "bytes=3000-", ""},
    };
    FakeMediaServer server;
    const auto body = bytes(10000);
    auto* queue = HttpRequestProgress::getInstance();
    int index = 0;
    // Cases share the server and the queue but have their own path and output file, so requests
    // recorded for one never mix with those of another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/file" + std::to_string(index);
        const std::string file = "out" + std::to_string(index++) + ".bin";
        server.addFile(path, body, c.behaviour, c.healsAfterFirstRequest);
        if (c.partialBytes > 0) {
            // For 3000 this is the true beginning of the file. For 12,000 it is all 10,000 real
            // bytes, and the resize then adds 2000 'x' that must not survive in the result.
            std::string partial = asString(body).substr(0, std::min(c.partialBytes, body.size()));
            partial.resize(c.partialBytes, 'x');
            // The partial file has to be in place before sendRequest(), as the first range is
            // taken from its size.
            writePartial(tempPath(server.url(path), file), partial);
        }
        bool done = false;
        auto params = request(server.url(path), file);
        params.completedCallback = [&] { done = true; };
        queue->sendRequest(params);
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return done; }));
        EXPECT_EQ(readFile(file), asString(body));
        EXPECT_EQ(server.rangesAsked(path).front(), c.firstRange);
        EXPECT_EQ(server.rangesAsked(path).back(), c.lastRange);
    }
}

// The text is compared character by character because a later run has to read what an earlier one
// wrote: url before file, no spaces, slashes not escaped, entries in queue order.
TEST_F(HttpRequestProgressTest, SavedQueueFileHasTheExactFormatAndSurvivesARestart) {
    FakeMediaServer server;
    // The stall keeps "/a" unfinished, so all three entries are still in the file when it is read.
    server.addFile("/a", bytes(100, 1), Behaviour::StallHalfway);
    server.addFile("/b", bytes(200, 2));
    server.addFile("/c", bytes(300, 3));
    {
        auto* queue = HttpRequestProgress::getInstance();
        queue->sendRequest(request(server.url("/a"), "lessons_content/1/a"));
        queue->sendRequest(request(server.url("/b"), "lessons_content/1/b"));
        queue->sendRequest(request(server.url("/c"), "lessons_content/1/c"));
        EXPECT_EQ(readFile("unfinishedCache/queue"), "[{\"url\":\"" + server.url("/a") +
                                                         "\",\"file\":\"lessons_content/1/a\"},"
                                                         "{\"url\":\"" +
                                                         server.url("/b") +
                                                         "\",\"file\":\"lessons_content/1/b\"},"
                                                         "{\"url\":\"" +
                                                         server.url("/c") +
                                                         "\",\"file\":\"lessons_content/1/c\"}]");
        HttpRequestProgress::destroyInstance();  // the process ends mid-transfer
    }
    server.setBehaviour("/a", Behaviour::Normal);
    server.release();
    // The downloader does not make the target folder. Without this the finished files could not be
    // moved into place and the entries would be dropped.
    engine::FileSystem::getInstance().createDirectory(dir.path() + "lessons_content/1");

    auto* queue = HttpRequestProgress::getInstance();
    EXPECT_EQ(queue->savedQueue().size(), 3u);
    queue->resumeDownload();
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [] { return HttpRequestProgress::activeCount() == 0; }));
    const auto order = server.requestOrder();  // may start with the interrupted first run's "/a"
    ASSERT_GE(order.size(), 3u);
    // Comparing the last three covers both outcomes: with "/a", "/a", "/b", "/c" the interrupted
    // request is skipped, and with three entries the whole list is compared.
    EXPECT_EQ(std::vector<std::string>(order.end() - 3, order.end()),
              (std::vector<std::string>{"/a", "/b", "/c"}));
    EXPECT_EQ(readFile("lessons_content/1/c"), asString(bytes(300, 3)));
    EXPECT_EQ(readFile("unfinishedCache/queue"), "[]");
}

TEST_F(HttpRequestProgressTest, MissingEmptyOrInvalidQueueFilesGiveAnEmptySavedQueue) {
    // A null pointer means no file at all. The fourth text is valid JSON but an object, not an
    // array. In the last one the array is right but neither entry is usable: 1 is no object, and
    // the other has no "file".
    const char* texts[] = {nullptr, "", "not json", "{\"url\":\"x\",\"file\":\"y\"}",
                           "[1,{\"url\":\"x\"}]"};
    for (const char* text : texts) {
        SCOPED_TRACE(text == nullptr ? "(missing)" : text);
        // The old instance must go before the file is changed, so that the next getInstance()
        // reads the new text.
        HttpRequestProgress::destroyInstance();
        engine::FileSystem::getInstance().removeFile(dir.path() + "unfinishedCache/queue");
        if (text != nullptr) {
            writePartial(dir.path() + "unfinishedCache/queue", text);
        }
        EXPECT_TRUE(HttpRequestProgress::getInstance()->savedQueue().empty());
    }
}

TEST_F(HttpRequestProgressTest, AnUnusableQueueFileIsSetAsideAndTheQueueStartsAfresh) {
    const std::string path = dir.path() + "unfinishedCache/queue";
    // The deep nesting would use up the stack of a parser that recurses without a limit. The last
    // text is a valid empty array padded with 9,437,184 spaces, so it can be refused for its size
    // alone.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"nested 200,000 deep", std::string(200'000, '[')},
        {"not JSON", "not json"},
        {"not an array", "{\"url\":\"x\",\"file\":\"y\"}"},
        {"too large", "[" + std::string(9 << 20, ' ') + "]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequestProgress::destroyInstance();
        // Removes the copy set aside by the previous case, so the content compared below belongs
        // to this one.
        engine::FileSystem::getInstance().removeFile(path + ".unreadable");
        writePartial(path, c.text);
        // Capturing starts before getInstance(), because the file is read, set aside and logged
        // while the new instance starts up.
        engine::LogCapture log;
        EXPECT_TRUE(HttpRequestProgress::getInstance()->savedQueue().empty());
        EXPECT_TRUE(log.containsFragment("set aside " + path + ": "));
        EXPECT_FALSE(engine::FileSystem::getInstance().isFileExist(path));
        EXPECT_EQ(engine::FileSystem::getInstance().getStringFromFile(path + ".unreadable"),
                  c.text);
    }
    // The queue goes on with a file of its own.
    HttpRequestProgress::getInstance()->sendRequest(request("http://127.0.0.1:9/x", "x.bin"));
    // Read without pumping the main thread: the entry is saved as part of sendRequest(), not when
    // the transfer ends.
    EXPECT_EQ(SavedDownloadQueue::parse(readFile("unfinishedCache/queue")).size(), 1u);
    // The entry is still queued, and the test ends without waiting for its outcome.
    HttpRequestProgress::destroyInstance();
}

TEST_F(HttpRequestProgressTest, DownloadsStayInsideTheWritableFolderAndOnHttp) {
    FakeMediaServer server;
    server.addFile("/x.jpg", bytes(100));
    const std::string good = server.url("/x.jpg");
    // The paths climb out of the folder, are absolute, are empty or name a folder instead of a
    // file. "lessons_content/../../x.jpg" goes down one level and up two, so it ends one above the
    // start. The last three URLs have another scheme or none.
    const struct {
        std::string url;
        std::string file;
    } refused[] = {
        {good, "../../../../../tmp/x.jpg"},
        {good, "lessons_content/../../x.jpg"},
        {good, "/tmp/x.jpg"},
        {good, ""},
        {good, "lessons_content/1/.."},
        {"file:///etc/passwd", "passwd"},
        {"ftp://127.0.0.1/x.jpg", "x.jpg"},
        {"127.0.0.1/x.jpg", "x.jpg"},
    };
    auto* queue = HttpRequestProgress::getInstance();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.url + " -> " + c.file);
        engine::LogCapture log;
        queue->sendRequest(request(c.url, c.file));
        // Nothing is pumped before these checks, so the refusal has to happen inside
        // sendRequest(), before anything is queued, saved or started.
        EXPECT_EQ(HttpRequestProgress::activeCount(), 0u);
        EXPECT_FALSE(HttpRequestProgress::isRunning());
        EXPECT_TRUE(queue->savedQueue().empty());
        EXPECT_TRUE(log.containsFragment("HttpRequestProgress refuses "));
    }

    // Entries of a saved queue are held to the same rule; the good ones stay and download.
    HttpRequestProgress::destroyInstance();
    // Writing the file directly gets these entries into the queue without passing through
    // sendRequest(), so loading has to check them itself.
    writePartial(dir.path() + "unfinishedCache/queue",
                 SavedDownloadQueue::serialize({{good, "../../../../../tmp/x.jpg"},
                                                {"file:///etc/passwd", "passwd"},
                                                {good, "pics/./x.jpg"}}));
    engine::FileSystem::getInstance().createDirectory(dir.path() + "pics");
    queue = HttpRequestProgress::getInstance();
    // The accepted entry keeps its spelling with "./", which stays inside the folder, although the
    // file is then found at pics/x.jpg.
    EXPECT_EQ(queue->savedQueue(),
              (std::vector<std::pair<std::string, std::string>>{{good, "pics/./x.jpg"}}));
    queue->resumeDownload();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(readFile("pics/x.jpg"), asString(bytes(100)));
    // The first refused entry has the same URL as the good one, so a count of 2 would mean that it
    // had been downloaded too.
    EXPECT_EQ(server.requestCount("/x.jpg"), 1);
    EXPECT_EQ(readFile("unfinishedCache/queue"), "[]");
}

// The failing request is queued ahead of the good one, so the good one completes only if the head
// gives up its place after some tries.
TEST_F(HttpRequestProgressTest, AHeadThatKeepsFailingMovesToTheEndAndTheOthersGoOn) {
    FakeMediaServer server;
    server.addFile("/broken", bytes(100, 1), Behaviour::ServerError);
    server.addFile("/good", bytes(200, 2));
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"server keeps answering 500", server.url("/broken")},
        {"host is dead", "http://127.0.0.1:1/dead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves its failing entry in the saved queue and its good.bin on disk.
        // Both are cleared, or the second case would start with an extra entry and a result it had
        // not earned.
        HttpRequestProgress::destroyInstance();
        engine::FileSystem::getInstance().removeFile(dir.path() + "good.bin");
        engine::FileSystem::getInstance().removeFile(dir.path() + "unfinishedCache/queue");
        auto* queue = HttpRequestProgress::getInstance();
        bool goodDone = false;
        queue->sendRequest(request(c.url, "failing.bin"));
        auto good = request(server.url("/good"), "good.bin");
        good.completedCallback = [&] { goodDone = true; };
        queue->sendRequest(good);
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return goodDone; }));
        EXPECT_EQ(readFile("good.bin"), asString(bytes(200, 2)));
        // The failing one is kept, for later turns and later runs.
        EXPECT_EQ(queue->savedQueue(),
                  (std::vector<std::pair<std::string, std::string>>{{c.url, "failing.bin"}}));
        EXPECT_EQ(HttpRequestProgress::activeCount(), 1u);
    }
    // A lower bound, since the entry stays queued after its turn and may be tried again before the
    // loop is done.
    EXPECT_GE(server.requestCount("/broken"), HttpRequestProgress::kMaxTriesPerTurn);
}

TEST(SavedDownloadQueueTest, EscapesOnlyWhatJsonNeedsAndReadsItBack) {
    // The second pair holds a quote, a backslash and a control character, which JSON does not
    // allow unescaped in a string. In "\x01name" the escape ends at 'n' because that is no hex
    // digit; a letter from a to f would have been read as part of it.
    const std::vector<SavedDownloadQueue::Pair> pairs = {
        {"http://h/a b?x=1&y=%20", "lessons_content/7/123.mp4"},
        {"http://h/\"quoted\"\\", "dir/\x01name"},
    };
    const auto text = SavedDownloadQueue::serialize(pairs);
    // An rfind() limited to position 0 asks whether the text starts this way. Space, '?', '&', '%'
    // and '/' have to appear unchanged.
    EXPECT_EQ(
        text.rfind("[{\"url\":\"http://h/a b?x=1&y=%20\",\"file\":\"lessons_content/7/123.mp4\"},",
                   0),
        0u);
    // In the text itself each quote has one backslash before it and the single backslash has
    // become two.
    EXPECT_NE(text.find("\\\"quoted\\\"\\\\"), std::string::npos);
    EXPECT_EQ(SavedDownloadQueue::parse(text), pairs);
}

// The folder no_such_dir is never made, so the transfer succeeds and the move to the final name
// fails.
TEST_F(HttpRequestProgressTest, AFileThatCannotBeMovedIsDroppedAfterBoundedRetries) {
    FakeMediaServer server;
    server.addFile("/x", bytes(100));
    auto* queue = HttpRequestProgress::getInstance();
    engine::LogCapture log;
    queue->sendRequest(request(server.url("/x"), "no_such_dir/x.bin"));
    // Waits for an empty queue and for the running flag to clear, so no further try can add to the
    // request count checked next.
    ASSERT_TRUE(testing_support::runMainThreadUntil([] {
        return HttpRequestProgress::activeCount() == 0 && !HttpRequestProgress::isRunning();
    }));
    EXPECT_EQ(server.requestCount("/x"), 3);
    EXPECT_TRUE(log.contains("rename error - " + dir.path() + "no_such_dir/x.bin"));
    // Unlike a download the server keeps refusing, this one does not stay for later runs.
    EXPECT_TRUE(queue->savedQueue().empty());
}

TEST_F(HttpRequestProgressTest, AnEntryWhosePartialFileCannotBeOpenedDoesNotBlockTheOthers) {
    FakeMediaServer server;
    server.addFile("/blocked", bytes(100, 1));
    server.addFile("/fine", bytes(100, 2));
    auto* queue = HttpRequestProgress::getInstance();
    const auto blocked = request(server.url("/blocked"), "blocked.bin");
    // A folder placed at the temporary path makes opening the partial file for writing fail.
    engine::FileSystem::getInstance().createDirectory(tempPath(blocked.url, blocked.file));
    engine::LogCapture log;
    bool fineDone = false;
    auto fine = request(server.url("/fine"), "fine.bin");
    fine.completedCallback = [&] { fineDone = true; };
    queue->sendRequest(blocked);
    queue->sendRequest(fine);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return fineDone; }));
    EXPECT_TRUE(log.containsFragment("Error - cannot open file"));
    // The file is opened before the server is contacted, so the blocked entry costs no request.
    EXPECT_EQ(server.requestCount("/blocked"), 0);
    // The blocked entry loses its turn but not its place in the saved queue.
    EXPECT_EQ(queue->savedQueue().size(), 1u);
}

TEST_F(HttpRequestProgressTest, NoCallbackRunsAfterShutdownWithATransferInFlight) {
    FakeMediaServer server;
    server.addFile("/slow", bytes(64 * 1024), Behaviour::StallHalfway);
    auto* queue = HttpRequestProgress::getInstance();
    int calls = 0;
    auto params = request(server.url("/slow"), "slow.bin");
    params.progressCallback = [&](float) { ++calls; };
    params.completedCallback = [&] { ++calls; };
    queue->sendRequest(params);
    // Once the server has counted the request, the transfer is in flight and will hang at half the
    // body.
    ASSERT_TRUE(
        testing_support::runMainThreadUntil([&] { return server.requestCount("/slow") == 1; }));
    // Runs progress calls that are already waiting, so they fall before the count is taken.
    engine::runPendingMainThreadTasks();
    HttpRequestProgress::destroyInstance();
    const int before = calls;
    // The server now closes the stalled connection. Anything that this, or the ended transfer,
    // still put on the main thread runs in the next line and must not reach the callbacks.
    server.release();
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(calls, before);
}

}  // namespace
