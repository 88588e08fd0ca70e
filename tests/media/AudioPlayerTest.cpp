/*
 * The tests drive AudioPlayer and AudioHelper against a scripted host that records each call as a
 * name with text arguments and can be told to finish or fail a playback by its handle. Host events
 * come back through PlaybackCallbacks into AudioPlayer's static functions, and pending main-thread
 * tasks are run before a test looks at which players are left. Sounds come from LessonDownloader's
 * store, from an in-process media server or from the reference server run as a separate process.
 * Players, downloader, HTTP client and host are process-wide, so the fixture takes them down in a
 * fixed order after each test.
 */
#include "media/AudioPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "DownloadTestSupport.h"
#include "FakeMediaServer.h"
#include "RecordingCallbacks.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "host/scripted/ScriptedHost.h"
#include "media/AudioHelper.h"
#include "media/LessonDownloader.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

using Call = host::ScriptedHost::Call;

// Routes the host's end-of-playback event to the players, as the application does.
struct PlaybackCallbacks : host_testing::RecordingCallbacks {
    // Both calls are needed: the base class keeps its record of the event, and the static call
    // lets the player registered under this handle react.
    void endPlayEvent(host::PlayerHandle handle) override {
        RecordingCallbacks::endPlayEvent(handle);
        AudioPlayer::endPlayEvent(handle);
    }
    // The tests of unplayable sounds depend on this route: after failPlayback they expect the
    // failure callback to run and the stored copy to be deleted.
    void errorPlayEvent(host::PlayerHandle handle) override {
        RecordingCallbacks::errorPlayEvent(handle);
        AudioPlayer::errorPlayEvent(handle);
    }
};

// Adds a scripted host and its callbacks to the download fixture. googletest builds a new fixture
// object for each test, so recorded calls start empty every time.
class AudioPlayerTest : public DownloadTest {
protected:
    void SetUp() override {
        // The base goes first: it declares this thread the main thread and sets the writable path
        // that the store and the queue work under.
        DownloadTest::SetUp();
        host::setHost(&scripted);
        scripted.setCallbacks(&callbacks);
    }

    void TearDown() override {
        // Players are released while the scripted host is still installed, so that their dealloc
        // calls have a host to go to. The host pointer is cleared only after the downloader and
        // the HTTP client are gone too.
        AudioPlayer::releaseAll();
        LessonDownloader::destroyInstance();
        engine::HttpClient::destroyInstance();
        host::setHost(nullptr);
        // The base comes last because it discards the main-thread tasks still pending, including
        // any that the steps above posted, so none of them runs in a later test.
        DownloadTest::TearDown();
    }

    // SetUp hands out the addresses of both members, so they must outlive the clearing of the host
    // in TearDown.
    host::ScriptedHost scripted;
    PlaybackCallbacks callbacks;
};

TEST_F(AudioPlayerTest, PlayAppliesRateStartTimeAndLoopInThatOrderThenPlays) {
    auto* player = AudioPlayer::create(nullptr);
    player->speed = 0.5f;
    player->startTime = 1.5f;
    player->loop = true;
    const std::string path = dir.file("word.m4a");
    engine::FileSystem::getInstance().writeStringToFile("sound", path);
    player->playFile(path);
    const auto id = std::to_string(player->handle());
    // Comparing the whole list fixes the order and also rules out extra calls. The start time of
    // 1.5 reaches the host as 1500, a thousand times the value, and each call carries the handle
    // as its first argument.
    EXPECT_EQ(scripted.calls(), (std::vector<Call>{{"createWithFile", {id, path}},
                                                   {"setRate", {id, "0.5"}},
                                                   {"setCurrentTime", {id, "1500"}},
                                                   {"setLoop", {id, "true"}},
                                                   {"play", {id}}}));
}

TEST_F(AudioPlayerTest, EndEventFreesOnlyNonLoopingSelfFreeingPlayersAndIgnoresUnknownIds) {
    // Three owners: a new player frees the self-freeing players of its own owner.
    int owners[3];
    // The addresses of the three ints serve only as distinct owner identities. No Node lives
    // there, so nothing may dereference these pointers.
    const auto owner = [&](int i) { return reinterpret_cast<engine::Node*>(&owners[i]); };
    auto* looping = AudioPlayer::createWithAutorelease(owner(0));
    looping->loop = true;
    auto* plain = AudioPlayer::create(owner(1));
    auto* selfFreeing = AudioPlayer::createWithAutorelease(owner(2));
    // Handles are copied out now because the self-freeing player is gone by the time of the
    // checks, and its pointer must not be used then.
    const auto loopingHandle = looping->handle();
    const auto plainHandle = plain->handle();
    const auto selfFreeingHandle = selfFreeing->handle();
    for (auto* player : {looping, plain, selfFreeing}) {
        player->playFile("missing.m4a");
    }
    scripted.finishPlayback(loopingHandle);
    scripted.finishPlayback(plainHandle);
    scripted.finishPlayback(selfFreeingHandle);
    // Work that the end events left for the main thread runs here, so the checks below see the
    // final state.
    engine::runPendingMainThreadTasks();
    EXPECT_TRUE(AudioPlayer::isPlayerExist(loopingHandle));
    EXPECT_TRUE(AudioPlayer::isPlayerExist(plainHandle));
    EXPECT_FALSE(AudioPlayer::isPlayerExist(selfFreeingHandle));
    // The player must be gone on the host's side as well, not just from AudioPlayer's registry.
    EXPECT_EQ(scripted.livePlayers().count(selfFreeingHandle), 0u);

    AudioPlayer::endPlayEvent(selfFreeingHandle);  // late event for a freed player: ignored
    // Three players were made and one was freed, so the looping and the plain one remain.
    EXPECT_EQ(AudioPlayer::registeredPlayers().size(), 2u);
}

TEST_F(AudioPlayerTest, ANewPlayerFreesTheSelfFreeingPlayersOfItsOwnerOnly) {
    int owners[2];
    auto* first = reinterpret_cast<engine::Node*>(&owners[0]);
    auto* second = reinterpret_cast<engine::Node*>(&owners[1]);
    // Only the handle is kept, since the player behind it is due to be freed two lines further on.
    const auto mine = AudioPlayer::createWithAutorelease(first)->handle();
    const auto other = AudioPlayer::createWithAutorelease(second)->handle();
    // A plain player triggers the clean-up too: it shares its owner with `mine`, which is freed,
    // while `other` belongs to the second owner and stays.
    const auto kept = AudioPlayer::create(first)->handle();
    EXPECT_FALSE(AudioPlayer::isPlayerExist(mine));
    EXPECT_TRUE(AudioPlayer::isPlayerExist(other));
    EXPECT_TRUE(AudioPlayer::isPlayerExist(kept));
    EXPECT_EQ(scripted.callsNamed("dealloc"),
              (std::vector<Call>{{"dealloc", {std::to_string(mine)}}}));
}

TEST_F(AudioPlayerTest, ALateEndEventForAFreedPlayerNeverReachesTheNextPlayer) {
    // Each player is freed before the next is made, so an allocator may well hand the next one
    // the same memory; its handle must still be new.
    std::vector<int64_t> handles;
    for (int i = 0; i < 4; ++i) {
        auto* player = AudioPlayer::createWithAutorelease(nullptr);
        handles.push_back(player->handle());
        // Freed within the same round, so the four players never exist side by side and their
        // memory can be reused.
        player->release(true);
    }
    std::vector<int64_t> distinct = handles;
    // std::unique drops only neighbouring equals, hence the sort. A handle given out twice would
    // leave fewer than four distinct values.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), handles.size());

    auto* next = AudioPlayer::createWithAutorelease(nullptr);
    const auto nextHandle = next->handle();
    // The next player is self-freeing, so a stale handle that matched it would free it and fail
    // the check below.
    for (const auto freed : handles) {
        AudioPlayer::endPlayEvent(freed);
    }
    EXPECT_TRUE(AudioPlayer::isPlayerExist(nextHandle));
    EXPECT_EQ(scripted.livePlayers().count(nextHandle), 0u);  // never prepared, never freed
    // The four deallocs come from the explicit releases; a fifth would mean that a late event had
    // reached the new player.
    EXPECT_EQ(scripted.callsNamed("dealloc").size(), handles.size());
}

TEST_F(AudioPlayerTest, PlaySoundOfStoredSoundsKeepsOnlyOneHostPlayer) {
    auto* cache = LessonDownloader::getInstance();
    // Content is stored under lesson id and address together, so playSound finds both sounds here
    // and the made-up host is not needed.
    cache->saveContent(5, "http://h/a.m4a", std::string("a"));
    cache->saveContent(5, "http://h/b.m4a", std::string("b"));
    int done = 0;
    AudioHelper::playSound(5, "http://h/a.m4a", [&] { ++done; });
    AudioHelper::playSound(5, "http://h/b.m4a", [&] { ++done; });
    // No main-thread tasks are run before this check: for a stored sound the callback has already
    // run when playSound returns.
    EXPECT_EQ(done, 2);
    EXPECT_EQ(scripted.livePlayers().size(), 1u);
    // args[0] is the handle and args[1] the path, so this shows that the second sound is the one
    // the host holds.
    EXPECT_EQ(scripted.callsNamed("createWithFile").back().args[1],
              cache->getContentFullPath(5, "http://h/b.m4a"));
    EXPECT_EQ(scripted.callsNamed("dealloc").size(), 1u);

    // An empty address still calls the callback, which brings the count to 3, but creates no host
    // player: createWithFile stays at 2.
    AudioHelper::playSound(5, "", [&] { ++done; });
    EXPECT_EQ(done, 3);
    EXPECT_EQ(scripted.callsNamed("createWithFile").size(), 2u);
}

TEST_F(AudioPlayerTest, PlaySoundFetchesStoresAndPlaysButIgnoresAFailedFetch) {
    FakeMediaServer server;
    server.addFile("/hello.m4a", bytes(900));
    auto* cache = LessonDownloader::getInstance();
    bool fetched = false;
    AudioHelper::playSound(9, server.url("/hello.m4a"), [&] { fetched = true; });
    // The reply is handled on this thread, so the wait has to keep running main-thread tasks;
    // merely sleeping would never let the callback through.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return fetched; }));
    const std::string stored = cache->getContentFullPath(9, server.url("/hello.m4a"));
    EXPECT_EQ(engine::FileSystem::getInstance().getDataFromFile(stored).size(), 900u);
    EXPECT_EQ(scripted.callsNamed("createWithFile").back().args[1], stored);

    // Forgets the successful play, so that the empty createWithFile lists below speak only of the
    // failed fetches.
    scripted.clearCalls();
    bool missingDone = false;
    // The request holds `token` through its callback until the reply has been handled.
    auto token = std::make_shared<int>(0);
    AudioHelper::playSound(9, server.url("/missing.m4a"),
                           [&missingDone, token] { missingDone = true; });
    // No failure callback is passed, so the end of the request shows only in the count: the
    // callback's copy keeps it above 1 until the callback is destroyed.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return token.use_count() == 1; }));
    EXPECT_FALSE(missingDone);
    EXPECT_EQ(cache->getContentFullPath(9, server.url("/missing.m4a")), "");
    EXPECT_TRUE(scripted.callsNamed("createWithFile").empty());

    // An HTML page served with 200 in place of the sound is neither stored nor played.
    server.addFile("/page.m4a", bytes(300), FakeMediaServer::Behaviour::HtmlPage);
    bool pageDone = false;
    auto pageToken = std::make_shared<int>(0);
    AudioHelper::playSound(9, server.url("/page.m4a"), [&pageDone, pageToken] { pageDone = true; });
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return pageToken.use_count() == 1; }));
    EXPECT_FALSE(pageDone);
    EXPECT_EQ(cache->getContentFullPath(9, server.url("/page.m4a")), "");
    EXPECT_TRUE(scripted.callsNamed("createWithFile").empty());
}

// Every way a sound cannot be had ends in its failure path, once, with a log line; a stored
// copy the host cannot play is deleted, so that the next try fetches it again.
TEST_F(AudioPlayerTest, PlaySoundSaysWhenTheSoundCannotBeHad) {
    FakeMediaServer server;
    server.addFile("/page.m4a", bytes(300), FakeMediaServer::Behaviour::HtmlPage);
    server.addFile("/cut.m4a", bytes(900), FakeMediaServer::Behaviour::DropHalfway);
    server.addFile("/full.m4a", bytes(900));
    auto* cache = LessonDownloader::getInstance();
    // Lesson 8's folder cannot be made (a file is in its way): nothing can be stored there.
    engine::FileSystem::getInstance().writeStringToFile("x", dir.path() + "lessons_content/8");
    struct Case {
        const char* name;
        int lessonId;
        std::string url;
        const char* log;
    };
    // Each row reaches the failure path by another route. The cut-off reply, for instance,
    // announces 900 bytes but sends only 450, and the last row fetches a whole sound that lesson 8
    // has no folder for.
    const Case cases[] = {
        {"not found", 9, server.url("/missing.m4a"), "could not be fetched"},
        {"no server", 9, "http://127.0.0.1:1/word.m4a", "could not be fetched"},
        {"cut off", 9, server.url("/cut.m4a"), "could not be fetched"},
        {"an HTML page", 9, server.url("/page.m4a"), "answered with an HTML page; not stored"},
        {"full disk", 8, server.url("/full.m4a"), "cannot be stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        int done = 0;
        int failed = 0;
        AudioHelper::playSound(
            c.lessonId, c.url, [&] { ++done; }, [&] { ++failed; });
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return failed > 0; }));
        // Runs whatever is still queued after the first failure, so that a second callback would
        // be counted and break the check for exactly one.
        engine::runPendingMainThreadTasks();
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(log.containsFragment(c.log));
        EXPECT_EQ(cache->getContentFullPath(c.lessonId, c.url), "");
        EXPECT_TRUE(scripted.callsNamed("createWithFile").empty());
    }

    // Stored, but the host cannot play it: started, then failed, and the copy is gone.
    const std::string url = server.url("/damaged.m4a");
    // Storing the damaged copy directly skips the fetch, so the failure can come only from
    // playback.
    cache->saveContent(9, url, std::string("half a sound"));
    int done = 0;
    int failed = 0;
    AudioHelper::playSound(
        9, url, [&] { ++done; }, [&] { ++failed; });
    // The success callback marks the start of playback, not its end, so both callbacks can run for
    // one sound: here done is 1 before the host reports the failure.
    EXPECT_EQ(done, 1);
    ASSERT_EQ(scripted.livePlayers().size(), 1u);
    scripted.failPlayback(*scripted.livePlayers().begin());
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(cache->getContentFullPath(9, url), "");
    EXPECT_TRUE(AudioPlayer::registeredPlayers().empty());
    EXPECT_TRUE(scripted.livePlayers().empty());
}

// Against the reference server's media faults: a body cut to half is stored, fails to play
// and is deleted; connections dropped mid-body end each try in one of its two paths.
TEST_F(AudioPlayerTest, PlaySoundUnderTheServersMediaFaultsAlwaysEnds) {
    const std::string path = "/media/sound/this_is_my_father.m4a";
    const std::string whole =
        engine::FileSystem::getInstance().getStringFromFile(ZINTRA_BINARY_DIR "/content" + path);
    // The size checks below compare with this file; an empty one would make them meaningless.
    ASSERT_FALSE(whole.empty());
    auto* cache = LessonDownloader::getInstance();
    {
        // The folder is declared before the server, so the server process is destroyed first and
        // its folder afterwards. The enclosing block ends this server before the second one
        // starts.
        testing_support::TempDir serverDir;
        testing_support::ServerProcess server(serverDir.path(), {"--faults", "media:truncate=1"});
        ASSERT_TRUE(server.ok()) << server.error();
        const std::string url = server.url() + path;
        int done = 0;
        int failed = 0;
        AudioHelper::playSound(
            9, url, [&] { ++done; }, [&] { ++failed; });
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return done > 0; }));
        // The shortened body counts as a complete fetch and is stored at half size, rounded down.
        // Only playback can show that it is damaged.
        EXPECT_EQ(engine::FileSystem::getInstance()
                      .getDataFromFile(cache->getContentFullPath(9, url))
                      .size(),
                  whole.size() / 2);
        ASSERT_EQ(scripted.livePlayers().size(), 1u);
        scripted.failPlayback(*scripted.livePlayers().begin());  // as the host reports it
        engine::runPendingMainThreadTasks();
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(cache->getContentFullPath(9, url), "");
    }
    testing_support::TempDir serverDir;
    testing_support::ServerProcess server(serverDir.path(),
                                          {"--faults", "media:norange=1,drop=0.5", "--seed", "3"});
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string url = server.url() + path;
    int ends = 0;
    int failures = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int done = 0;
        int failed = 0;
        AudioHelper::playSound(
            9, url, [&] { ++done; }, [&] { ++failed; });
        // Which of the two callbacks comes depends on whether the server drops this connection, so
        // the wait accepts either and the next check demands exactly one.
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return done + failed > 0; }));
        EXPECT_EQ(done + failed, 1);
        ++ends;
        failures += failed;
        if (done > 0) {
            EXPECT_EQ(engine::FileSystem::getInstance()
                          .getDataFromFile(cache->getContentFullPath(9, url))
                          .size(),
                      whole.size());
            // Without this the next attempt would play the stored copy and never ask the server
            // again.
            cache->removeContent(9, url);
        }
        // No end event is sent in this loop, so the player of a successful attempt has to be
        // released by hand before the next one.
        AudioPlayer::releaseAll();
    }
    EXPECT_EQ(ends, 8);
    // The eight attempts must include at least one failure and one success, otherwise only one of
    // the two paths was tried.
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, 8);
}

}  // namespace
