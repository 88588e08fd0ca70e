/*
 * Checks how ApiManager answers requests for the course list, courses, lessons and words from
 * memory, cache files or the server, and what a reply does to the cache, the user and the
 * delegate. Tests script replies by path on a local server, pass counting callbacks and run the
 * main thread until an outcome or a state appears. Answers from memory or cache arrive inside the
 * request call, so they are checked before the main thread is run; server replies are handled only
 * while it runs. The shared manager reads the cached user and configuration when it is created, so
 * tests of that destroy it first, and a new instance needs the delegate set again.
 */
#include <gtest/gtest.h>

#include <map>

#include "ApiTestEnvironment.h"
#include "ScriptedServer.h"
#include "engine/base/Log.h"
#include "support/Wait.h"

namespace {

const char* const kListPath = "/api/teacher/get_level_list.php";
const char* const kCoursePath = "/api/teacher/get_level.php";
const char* const kLessonPath = "/api/teacher/get_lesson.php";

const char* const kTwoCourses = R"([{"key": "a1", "name_ru": "Первый"}, {"key": "b2"}])";
// Carries themes, configuration and user in one reply, so a single request touches all three. It
// also serves as cache content that is compared byte for byte, spaces and line breaks included.
const char* const kCourseA1 =
    R"({"blocks": [{"n": 1, "title": "Тема 1", "lessons": [{"lesson_id": 10}]}],
        "config": {"MinVersion": "9.0", "RTA_Show": "0"},
        "user": {"ID": 77, "name": "Анна"}})";

// Counts answers instead of setting flags, so a callback that runs twice for one request shows as
// 2. The callbacks hold `this`, so the object has to outlive the request it was passed to.
struct Outcome {
    int success = 0;
    int error = 0;
    ApiManager::Callback onSuccess() {
        return [this] { ++success; };
    }
    ApiManager::Callback onError() {
        return [this] { ++error; };
    }
    bool done() const { return success + error > 0; }
};

class RecordingDelegate : public ApiManagerDelegate {
public:
    bool showMinVersionPopup(const std::string& minVersion) override {
        // True reports that the popup was shown; the refresh test then expects
        // minVersionPopupShown to be set.
        popups.push_back(minVersion);
        return true;
    }
    void showIntroAfterSignOut() override { ++intros; }
    void identifyCustomer(const std::string& userId) override { customers.push_back(userId); }
    std::string storedLessonDocument(int lessonId) override {
        const auto it = keptLessons.find(lessonId);
        return it == keptLessons.end() ? "" : it->second;
    }

    std::map<int, std::string> keptLessons;  // lesson documents kept with their media
    std::vector<std::string> popups;
    int intros = 0;
    std::vector<std::string> customers;
};

class ApiManagerRequestTest : public ApiTestEnvironment {
protected:
    void SetUp() override {
        ApiTestEnvironment::SetUp();
        useServer(server.baseUrl());
        api()->setDelegate(&delegate);
    }
    void TearDown() override {
        // The manager is shared and would otherwise keep a pointer to this fixture's delegate
        // after the fixture is gone.
        api()->setDelegate(nullptr);
        ApiTestEnvironment::TearDown();
    }

    static ApiManager* api() { return ApiManager::getInstance(); }
    // With this setting a cached list or course answers at once; without it, a request that finds
    // only a cached file waits for the server.
    static void setEmptySceneShown() {
        engine::SettingsStore::getInstance().setBool("empty_scene_shown", true);
    }
    bool waitForRequests(size_t count) {
        // Counts requests that have reached the server, not replies the manager has handled. To
        // see the effect of a reply, a test has to wait for a state or run the main thread longer.
        return testing_support::runMainThreadUntil([&] { return server.requestCount() >= count; });
    }

    ScriptedServer server;
    RecordingDelegate delegate;
};

TEST_F(ApiManagerRequestTest, CachedListAnswersAtOnceWhenTheStartPlaceholderWasShown) {
    // One course in the cache against two on the server lets the size alone tell which list is
    // loaded.
    writeCacheFile("course_list.json", R"([{"key": "old"}])");
    setEmptySceneShown();
    server.setReply(kListPath, kTwoCourses);
    Outcome outcome;
    api()->requestCourseList(outcome.onSuccess(), outcome.onError());
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(api()->getCoursePreviews().size(), 1u);

    ASSERT_TRUE(waitForRequests(1));
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [&] { return api()->getCoursePreviews().size() == 2; }));
    // The refresh replaced the list without a second call of the callback, so success stays at the
    // 1 from the cached answer.
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(readCacheFile("course_list.json"), kTwoCourses);
}

TEST_F(ApiManagerRequestTest, CachedListWaitsForTheServerOnTheFirstRun) {
    writeCacheFile("course_list.json", R"([{"key": "old"}])");
    server.setReply(kListPath, kTwoCourses);
    Outcome outcome;
    api()->requestCourseList(outcome.onSuccess(), outcome.onError());
    // Nothing sets empty_scene_shown here, so the cached list is not reported and the only success
    // comes with the server's two courses.
    EXPECT_EQ(outcome.success, 0);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(api()->getCoursePreviews().size(), 2u);
}

TEST_F(ApiManagerRequestTest, ListRepliesThatAreNotAListKeepTheCache) {
    struct Case {
        ScriptedServer::Reply reply;
        int success;
        int error;
    };
    // A status of 500 fails even with a proper list as its body, and a body that is not JSON fails
    // too. Valid JSON that is an object or an empty list counts as success, yet in all four cases
    // the cached file must stay as it was.
    const std::vector<Case> cases = {
        {{500, R"([{"key": "x"}])", "application/json"}, 0, 1},
        {{200, "<html>oops</html>", "text/html"}, 0, 1},
        {{200, R"({"error": 1})", "application/json"}, 1, 0},
        {{200, "[]", "application/json"}, 1, 0},
    };
    writeCacheFile("course_list.json", kTwoCourses);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.body);
        server.queueReply(kListPath, c.reply);
        Outcome outcome;
        api()->requestCourseList(outcome.onSuccess(), outcome.onError());
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
        EXPECT_EQ(outcome.success, c.success);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(readCacheFile("course_list.json"), kTwoCourses);
    }
}

TEST_F(ApiManagerRequestTest, FreshInstallWithoutNetworkEndsInError) {
    // Nothing normally listens on port 1 of the local machine, so the connection is refused
    // quickly and no outside network is needed.
    useServer("http://127.0.0.1:1");
    Outcome outcome;
    api()->updateProgress(outcome.onSuccess(), outcome.onError());
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.error, 1);
    EXPECT_EQ(outcome.success, 0);
}

TEST_F(ApiManagerRequestTest, AllCoursesWithAnEmptyListFailsAtOnceAndSendsNothing) {
    Outcome outcome;
    api()->requestAllCourses(outcome.onSuccess(), outcome.onError());
    EXPECT_EQ(outcome.error, 1);
    // The condition is never true, so this runs the main thread for the full 50 ms. Only then does
    // a count of zero show that no late request was sent.
    testing_support::runMainThreadUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ApiManagerRequestTest, RefreshStoresEveryCourseInListOrder) {
    server.setReply(kListPath, kTwoCourses);
    // Queued replies are handed out in turn, one per request. The first therefore belongs to a1
    // and the second to b2 only because courses are requested one after another in list order.
    server.queueReply(kCoursePath, {200, kCourseA1, "application/json"});
    server.queueReply(kCoursePath,
                      {200, R"({"blocks": [{"n": 2}], "user": {"ID": 77}})", "application/json"});
    int received = 0;
    api()->setCourseReceivedHandler("test", [&] { ++received; });
    Outcome outcome;
    api()->updateProgress(outcome.onSuccess(), outcome.onError());
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{kListPath, std::string(kCoursePath) + "?level=a1",
                                        std::string(kCoursePath) + "?level=b2"}));
    EXPECT_EQ(received, 2);
    EXPECT_EQ(api()->getCourseInfo("a1").blocks.at(0).title, "Тема 1");
    EXPECT_EQ(api()->getCourseInfo("b2").blocks.at(0).n, 2);
    EXPECT_EQ(readCacheFile("levela1.json"), kCourseA1);
    // Written back without the spaces of the reply, with "9.0" and "0" still as strings. The reply
    // for b2 has no configuration and leaves this one in place.
    EXPECT_EQ(readCacheFile("config_data.json"), R"({"MinVersion":"9.0","RTA_Show":"0"})");
    // The user of the last reply, written back compactly.
    EXPECT_EQ(readCacheFile("user_data.json"), R"({"ID":77})");
    // The later user replaces the earlier one as a whole: the reply for a1 named the user, the one
    // for b2 gave only an ID, so the name ends up empty.
    EXPECT_EQ(api()->userInfo.name, "");
    EXPECT_EQ(api()->userInfo.ID, 77);
    EXPECT_FALSE(api()->teacherConfig.RTA_Show);
    EXPECT_EQ(delegate.popups, std::vector<std::string>{"9.0"});
    EXPECT_TRUE(api()->minVersionPopupShown);
    // The customer is identified once for each reply that carries a user, even when the ID is the
    // same.
    EXPECT_EQ(delegate.customers, (std::vector<std::string>{"77", "77"}));
    EXPECT_EQ(delegate.intros, 0);
}

TEST_F(ApiManagerRequestTest, LastCourseWithoutUserSignsOutButEarlierOnesOnlyResetTheId) {
    writeCacheFile("user_data.json", R"({"ID": 77})");
    // Dropped so that the next api() call builds a manager that reads the user file just written.
    // The new one knows no delegate until it is set below.
    ApiManager::destroyInstance();
    api()->setDelegate(&delegate);
    ASSERT_EQ(api()->userInfo.ID, 77);
    engine::SettingsStore::getInstance().setInt("last_opened_scene", 8);

    server.setReply(kListPath, kTwoCourses);
    server.queueReply(kCoursePath, {200, R"({"blocks": [{"n": 1}]})", "application/json"});
    server.queueReply(kCoursePath, {200, R"({"blocks": []})", "application/json"});
    Outcome first;
    // The final false says that this is not the last course of a refresh. A missing user then
    // resets the ID to -1 but leaves the themes alone and shows no intro.
    api()->requestCourse("a1", first.onSuccess(), first.onError(), false);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return first.done(); }));
    EXPECT_EQ(api()->userInfo.ID, -1);
    EXPECT_EQ(delegate.intros, 0);
    EXPECT_EQ(api()->getCourseInfo("a1").blocks.size(), 1u);

    Outcome last;
    // As the last course, the same lack of a user is a full sign-out: themes in memory, the cache
    // folder and last_opened_scene all go, and the intro is shown. The request itself still ends
    // in success.
    api()->requestCourse("b2", last.onSuccess(), last.onError(), true);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return last.done(); }));
    EXPECT_EQ(last.success, 1);
    EXPECT_EQ(delegate.intros, 1);
    EXPECT_TRUE(api()->getCourseInfo("a1").blocks.empty());
    EXPECT_FALSE(engine::FileSystem::getInstance().isDirectoryExist(api()->getCacheDirectory()));
    EXPECT_FALSE(engine::SettingsStore::getInstance().hasKey("last_opened_scene"));
    // Two course requests and one more for the sign-out on the server, which comes last.
    ASSERT_TRUE(waitForRequests(3));
    EXPECT_EQ(server.requests().back(), "/signin?action=logout&redirect_to=/mobauth");
}

TEST_F(ApiManagerRequestTest, CachedCourseAnswersAtOnceAndIsRefreshedSilently) {
    writeCacheFile("levela1.json", kCourseA1);
    setEmptySceneShown();
    // Two themes against the one in the cached file, so the size shows when the refresh has
    // arrived.
    server.setReply(kCoursePath, R"({"blocks": [{"title": "Новая"}, {"title": "Ещё"}]})");
    Outcome outcome;
    api()->requestCourse("a1", outcome.onSuccess(), outcome.onError(), false);
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(api()->getCourseInfo("a1").blocks.at(0).title, "Тема 1");
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [&] { return api()->getCourseInfo("a1").blocks.size() == 2; }));
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(outcome.error, 0);

    // Held in memory now: answered at once again, even when the refresh fails.
    server.setReply(kCoursePath, {500, "", "text/plain"});
    Outcome again;
    api()->requestCourse("a1", again.onSuccess(), again.onError(), false);
    EXPECT_EQ(again.success, 1);
    ASSERT_TRUE(waitForRequests(2));
    // A failed refresh should change nothing, so there is no state to wait for. The 100 ms give
    // the reply time to be handled before the checks that follow.
    testing_support::runMainThreadUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(again.error, 0);
    EXPECT_EQ(api()->getCourseInfo("a1").blocks.at(0).title, "Новая");
}

TEST_F(ApiManagerRequestTest, RepliesWithoutThemesKeepTheCachedThemesAndTheCachedFile) {
    // An empty list, no list at all and a value of the wrong type must all be treated alike. Each
    // reply still names a user, so the request can pass as the last course without signing out.
    const char* replies[] = {R"({"blocks": [], "user": {"ID": 5}})", R"({"user": {"ID": 5}})",
                             R"({"blocks": "none", "user": {"ID": 5}})"};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        // A new manager on every pass makes the themes come from the cached file, not from what
        // the previous pass left in memory.
        ApiManager::destroyInstance();
        api()->setDelegate(&delegate);
        writeCacheFile("levela1.json", kCourseA1);
        server.setReply(kCoursePath, reply);
        Outcome outcome;
        api()->requestCourse("a1", outcome.onSuccess(), outcome.onError(), true);
        // The cached themes are in memory as soon as the call returns, before the server's reply
        // has been handled.
        EXPECT_EQ(api()->getCourseInfo("a1").blocks.size(), 1u);
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
        EXPECT_EQ(outcome.success, 1);
        EXPECT_EQ(api()->getCourseInfo("a1").blocks.at(0).title, "Тема 1");
        EXPECT_EQ(api()->userInfo.ID, 5);
        EXPECT_EQ(delegate.intros, 0);
        // The next offline start still has the themes.
        EXPECT_EQ(readCacheFile("levela1.json"), kCourseA1);
    }
}

TEST_F(ApiManagerRequestTest, NullUserResetsTheIdButKeepsTheUserFileUntilSignOut) {
    server.queueReply(kCoursePath, {200, R"({"user": {"ID": 77}})", "application/json"});
    server.queueReply(kCoursePath, {200, R"({"user": null})", "application/json"});
    for (int i = 0; i < 2; ++i) {
        Outcome outcome;
        api()->requestCourse("a1", outcome.onSuccess(), outcome.onError(), false);
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
        // The first reply gives 77 and the second resets the ID to -1. The user file is not
        // touched by that, as the course is not marked as the last one and no sign-out follows.
        EXPECT_EQ(api()->userInfo.ID, i == 0 ? 77 : -1);
        EXPECT_EQ(readCacheFile("user_data.json"), R"({"ID":77})");
    }
}

TEST_F(ApiManagerRequestTest, InvalidCourseReplyChangesNothing) {
    writeCacheFile("levela1.json", kCourseA1);
    server.setReply(kCoursePath, {200, "{\"blocks\": [", "application/json"});
    Outcome outcome;
    // Marked as the last course on purpose: a reply that cannot be parsed must not be mistaken for
    // one without a user, which would sign out and empty the cache.
    api()->requestCourse("a1", outcome.onSuccess(), outcome.onError(), true);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.error, 1);
    EXPECT_EQ(readCacheFile("levela1.json"), kCourseA1);
    EXPECT_EQ(api()->getCourseInfo("a1").blocks.size(), 1u);
    EXPECT_EQ(delegate.intros, 0);
}

TEST_F(ApiManagerRequestTest, DocumentRepliesLargerThanTheSettingFailAndChangeNothing) {
    engine::BuildSettings::getInstance().set("document_reply_max_bytes", "4096");
    writeCacheFile("levela1.json", kCourseA1);
    // Proper JSON with usable themes, so its size is the only reason to refuse it: 5000 filler
    // characters already exceed the limit of 4096.
    const std::string padded =
        R"({"blocks": [{"title": "Огромная"}], "pad": ")" + std::string(5000, 'x') + "\"}";
    server.setReply(kCoursePath, padded);
    server.setReply(kLessonPath, R"({"id": 12, "pad": ")" + std::string(5000, 'x') + "\"}");
    Outcome course;
    api()->requestCourse("a1", course.onSuccess(), course.onError(), true);
    Outcome lesson;
    api()->requestLesson("12", lesson.onSuccess(), lesson.onError());
    ASSERT_TRUE(
        testing_support::runMainThreadUntil([&] { return course.done() && lesson.done(); }));
    EXPECT_EQ(course.error, 1);
    EXPECT_EQ(lesson.error, 1);
    EXPECT_EQ(readCacheFile("levela1.json"), kCourseA1);
    EXPECT_EQ(api()->getCourseInfo("a1").blocks.at(0).title, "Тема 1");
    EXPECT_EQ(api()->getLessonInfo(12).id, -1);
    EXPECT_EQ(delegate.intros, 0);
}

TEST_F(ApiManagerRequestTest, HostileCourseKeyStaysInsideTheCacheFolder) {
    server.setReply(kCoursePath, R"({"blocks": [{"n": 1}]})");
    Outcome outcome;
    api()->requestCourse("../../evil", outcome.onSuccess(), outcome.onError(), false);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
    // In the file name dots and slashes are both escaped, so the key cannot climb out of the
    // folder. The query below escapes only the slashes, since dots are allowed there as they are.
    EXPECT_EQ(readCacheFile("level%2E%2E%2F%2E%2E%2Fevil.json"), R"({"blocks": [{"n": 1}]})");
    EXPECT_FALSE(engine::FileSystem::getInstance().isFileExist(dir().path() + "../evil.json"));
    EXPECT_EQ(server.requests().at(0), std::string(kCoursePath) + "?level=..%2F..%2Fevil");
}

TEST_F(ApiManagerRequestTest, LessonIsAnsweredFromMemoryAndStillRefreshed) {
    server.setReply(kLessonPath, R"({"id": "12", "name_ru": "Урок", "knowledges": []})");
    Outcome first;
    api()->requestLesson("12", first.onSuccess(), first.onError());
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return first.done(); }));
    EXPECT_EQ(api()->getLessonInfo(12).name_ru, "Урок");
    EXPECT_EQ(readCacheFile("lesson12.json"),
              R"({"id": "12", "name_ru": "Урок", "knowledges": []})");

    server.setReply(kLessonPath, R"({"id": "12", "name_ru": "Новый"})");
    Outcome second;
    api()->requestLesson("12", second.onSuccess(), second.onError());
    // Answered before the main thread runs, from the lesson the first request left in memory. The
    // server is still asked, and the new name arrives without another callback.
    EXPECT_EQ(second.success, 1);
    ASSERT_TRUE(waitForRequests(2));
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [&] { return api()->getLessonInfo(12).name_ru == "Новый"; }));
    EXPECT_EQ(second.success, 1);
    EXPECT_EQ(second.error, 0);
    EXPECT_EQ(server.requests().at(1), std::string(kLessonPath) + "?id=12");
    EXPECT_EQ(api()->getLessonInfo(99).id, -1);
}

TEST_F(ApiManagerRequestTest, CachedLessonAnswersAtOnceAndNumberIdsAreNotKept) {
    writeCacheFile("lesson12.json", R"({"id": "12", "name_ru": "Из кэша"})");
    // The number 12 is not accepted where the string "12" is, so this reply must not replace the
    // cached lesson.
    server.setReply(kLessonPath, R"({"id": 12, "name_ru": "Без id"})");
    Outcome outcome;
    api()->requestLesson("12", outcome.onSuccess(), outcome.onError());
    // A cached lesson is reported at once although this test never sets empty_scene_shown, unlike
    // a cached list or course.
    EXPECT_EQ(outcome.success, 1);
    ASSERT_TRUE(waitForRequests(1));
    // The reply is expected to be ignored, which leaves nothing to wait for; a fixed time gives it
    // the chance to do harm.
    testing_support::runMainThreadUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(api()->getLessonInfo(12).name_ru, "Из кэша");
    EXPECT_EQ(outcome.success, 1);
}

TEST_F(ApiManagerRequestTest, ALessonKeptWithItsMediaAnswersWhenTheCacheLostIt) {
    // A sign-out emptied the document cache; the media cache kept the lessons' documents, one
    // of them not the lesson it is kept for. The server is gone.
    delegate.keptLessons[12] = R"({"id": "12", "name_ru": "С медиа"})";
    // Kept under 13 but naming lesson 14, so it must be refused, and it must not turn up under
    // either number.
    delegate.keptLessons[13] = R"({"id": "14", "name_ru": "Чужой"})";
    server.setReply(kLessonPath, {500, "<html>down</html>", "text/html"});
    Outcome kept;
    api()->requestLesson("12", kept.onSuccess(), kept.onError());
    EXPECT_EQ(kept.success, 1);
    EXPECT_EQ(api()->getLessonInfo(12).name_ru, "С медиа");
    // The document taken from the delegate is also written to the cache, so a later start finds it
    // there.
    EXPECT_EQ(readCacheFile("lesson12.json"), delegate.keptLessons[12]);
    Outcome other;
    api()->requestLesson("13", other.onSuccess(), other.onError());
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return other.done(); }));
    EXPECT_EQ(other.error, 1);
    EXPECT_EQ(api()->getLessonInfo(13).id, -1);
    EXPECT_EQ(api()->getLessonInfo(14).id, -1);
    // Checked last, when the main thread has been run for the other lesson: a failed refresh after
    // an answer must not also report an error.
    EXPECT_EQ(kept.error, 0);
}

TEST_F(ApiManagerRequestTest, WordIsEscapedAndOnlyAnObjectIsAWord) {
    server.queueReply("/api/teacher/get_word.php",
                      {200, R"({"word_en": "ice cream", "word_ru": "мороженое", "fast": "f",
                               "slow": 5})",
                       "application/json"});
    server.queueReply("/api/teacher/get_word.php", {200, "[]", "application/json"});
    KnowledgeWord found;
    Outcome outcome;
    // This callback receives the word itself, so it copies the word and raises the success counter
    // by hand.
    api()->requestKnowledgeWord(
        "ice cream/ё",
        [&](const KnowledgeWord& word) {
            found = word;
            ++outcome.success;
        },
        outcome.onError());
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome.done(); }));
    EXPECT_EQ(found.word_ru, "мороженое");
    EXPECT_EQ(found.fast, "f");
    // The reply has the number 5 here, and a field that is not a string is read as empty.
    EXPECT_EQ(found.slow, "");
    // The space becomes %20 and the slash %2F; the Cyrillic letter is two bytes in UTF-8, D1 and
    // 91, each escaped separately.
    EXPECT_EQ(server.requests().at(0), "/api/teacher/get_word.php?word=ice%20cream%2F%D1%91");

    Outcome notObject;
    api()->requestKnowledgeWord(
        "x", [&](const KnowledgeWord&) { ++notObject.success; }, notObject.onError());
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return notObject.done(); }));
    EXPECT_EQ(notObject.error, 1);
}

TEST_F(ApiManagerRequestTest, StartReadsTheCachedUserAndConfiguration) {
    writeCacheFile("user_data.json", R"({"ID": 3, "name": "Оля", "is_admin": true})");
    writeCacheFile("config_data.json", R"({"RTA_Cooldown": "60"})");
    ApiManager::destroyInstance();
    EXPECT_EQ(api()->userInfo.ID, 3);
    EXPECT_TRUE(api()->userInfo.is_admin);
    EXPECT_EQ(api()->teacherConfig.RTA_Cooldown, 60);

    // The explicit length keeps the zero byte and what follows it: 9 characters of JSON, 1 zero
    // and 7 of garbage make 17. The user is still read, as the text counts only up to the zero.
    writeCacheFile("user_data.json", std::string("{\"ID\": 4}\0garbage", 17));
    writeCacheFile("config_data.json", "{\"RTA_Cooldown\": ");
    ApiManager::destroyInstance();
    EXPECT_EQ(api()->userInfo.ID, 4);
    // A configuration that cannot be parsed yields 43200, not the 60 that the previous manager had
    // read.
    EXPECT_EQ(api()->teacherConfig.RTA_Cooldown, 43200);
}

TEST_F(ApiManagerRequestTest, CachedDocumentsThatCannotBeUsedAreSetAsideAndLogged) {
    engine::BuildSettings::getInstance().set("document_reply_max_bytes", "4096");
    // Nesting this deep could exhaust the stack of a recursive parser. The text is also longer
    // than the limit set above, so either reason may get it refused.
    const std::string deep(200'000, '[');
    // Valid JSON of 5014 bytes, 13 before the spaces, 5000 spaces and the closing brace, so only
    // the limit of 4096 stands against it.
    const std::string large = "{\"blocks\": []" + std::string(5000, ' ') + "}";
    // Pairs each damaged file with the action that reads it. The user and the configuration are
    // read when the manager is created, so their actions destroy it and make a new one; the others
    // go through a request.
    const struct {
        const char* file;
        std::string text;
        std::function<void()> read;
    } cases[] = {
        {"user_data.json", deep, [] { ApiManager::destroyInstance(), api(); }},
        {"config_data.json", "{\"RTA_Cooldown\": ", [] { ApiManager::destroyInstance(), api(); }},
        {"course_list.json", deep, [] { api()->requestCourseList([] {}, [] {}); }},
        {"levela1.json", "{\"blocks\": [",
         [] {
             api()->requestCourse(
                 "a1", [] {}, [] {}, false);
         }},
        {"levela1.json", large,
         [] {
             api()->requestCourse(
                 "a1", [] {}, [] {}, false);
         }},
        {"lesson12.json", "not json",
         [] {
             api()->requestLesson(
                 "12", [] {}, [] {});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text.substr(0, 20));
        writeCacheFile(c.file, c.text);
        engine::LogCapture log;
        // The request callbacks are empty and the main thread is not run, because the file must
        // have been set aside by the time the call returns.
        c.read();
        EXPECT_TRUE(log.containsFragment("set aside " + cacheFile(c.file) + ": "));
        EXPECT_FALSE(engine::FileSystem::getInstance().isFileExist(cacheFile(c.file)));
        // The damaged text is kept unchanged under a new name. Two cases use levela1.json, so the
        // second also shows that an earlier set-aside copy is replaced.
        EXPECT_EQ(readCacheFile(std::string(c.file) + ".unreadable"), c.text);
        // The first two actions replaced the manager, and the new one has no delegate yet.
        api()->setDelegate(&delegate);
    }
    // A cached list that was emptied on purpose is not a damaged one.
    writeCacheFile("course_list.json", "");
    api()->requestCourseList([] {}, [] {});
    EXPECT_TRUE(engine::FileSystem::getInstance().isFileExist(cacheFile("course_list.json")));
}

}  // namespace
