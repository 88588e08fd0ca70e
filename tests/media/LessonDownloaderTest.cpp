/*
 * Follows lesson media from the lesson's JSON to files on disk. URLs are collected from the
 * document, the missing ones go through the HttpRequestProgress queue, and the results are stored
 * under a name hashed from the URL in a folder per lesson. Pictures can also be fetched at once by
 * ImageHelper, which blocks, and these end up in the same cache. The cache is a singleton that the
 * fixture destroys after each test, while the low-resolution switch is static and has to be put
 * back by the test that changes it.
 */
#include "media/ImageHelper.h"
#include "media/LessonDownloader.h"

#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "FakeMediaServer.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"

namespace {

// Rows with a known result are compared directly. The others are checked by shape and against
// murmurHash2(), so ".mp4?token=1" must give the digits and ".mp4" with the query left out.
TEST(HashedFilenameTest, IsTheDecimalMurmurHashWithMp4KeptWhereverItAppears) {
    struct Case {
        const char* url;
        const char* want;
    } cases[] = {
        {"abc", "324500635"},
        {"", "0"},
        {"http://x/a.mp4", "2499427492.mp4"},
        {"http://x/a.mp4?token=1", nullptr},  // digits, then ".mp4"
        {"http://x/pic.png", nullptr},        // digits only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string name = LessonDownloader::getHashedFilename(c.url);
        if (c.want != nullptr) {
            EXPECT_EQ(name, c.want);
            continue;
        }
        const bool video = std::string(c.url).find(".mp4") != std::string::npos;
        // Cuts the four characters of ".mp4" off a video's name, leaving the digits for the checks
        // below.
        const std::string digits = video ? name.substr(0, name.size() - 4) : name;
        EXPECT_EQ(video, name.size() > 4 && name.substr(name.size() - 4) == ".mp4");
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(digits, std::to_string(murmurHash2(c.url)));
    }
}

// Holds the awkward cases on purpose: "v1" occurs twice, a low variant exists at the top level
// alone, and one "voice_url" is a number.
constexpr const char* kLesson = R"({
  "id": 7,
  "video_url": "v1", "video_url_low": "v1low",
  "knowledges": [
    {"video_url": "v2", "image_url": "p1", "trainings": [{"sound_url": "s1", "voice_url": 5}]},
    {"video_url": "v1", "question_voice_url": "q1", "voice_slow_url": "s1slow", "full_url": "f1"}
  ]
})";

// The list keeps duplicates, so "v1" comes twice, and the numeric "voice_url" gives an empty
// string in its place. Leaving out either is up to the code that queues the URLs.
TEST(LessonUrlCollectionTest, WalksDepthFirstWithOwnMembersFirstAndPrefersLowVideosOnLowScreens) {
    LessonDownloader::setLowResolutionScreen(false);
    EXPECT_EQ(LessonDownloader::collectUrls(kLesson),
              (std::vector<std::string>{"v1", "v2", "p1", "s1", "", "v1", "q1", "s1slow", "f1"}));
    LessonDownloader::setLowResolutionScreen(true);
    EXPECT_EQ(LessonDownloader::collectUrls(kLesson).front(), "v1low");
    EXPECT_EQ(LessonDownloader::collectUrls(kLesson)[1], "v2");  // no low variant there
    // The switch is static, so it would otherwise carry over into later tests.
    LessonDownloader::setLowResolutionScreen(false);
    EXPECT_TRUE(LessonDownloader::collectUrls("{not json").empty());
}

class LessonDownloaderTest : public DownloadTest {
protected:
    // The cache is destroyed before the base fixture cleans up, so the next test creates its own.
    void TearDown() override {
        LessonDownloader::destroyInstance();
        DownloadTest::TearDown();
    }
};

TEST_F(LessonDownloaderTest, QueuesEachMissingUrlOnceAndFindsTheFilesAfterwards) {
    FakeMediaServer server;
    const std::string lesson = R"({"knowledges":[{"video_url":")" + server.url("/v.mp4") +
                               R"("},{"video_url":")" + server.url("/v.mp4") +
                               R"(","image_url":")" + server.url("/p.png") + R"("}]})";
    server.addFile("/v.mp4", bytes(3000, 1));
    server.addFile("/p.png", bytes(500, 2));
    auto* cache = LessonDownloader::getInstance();
    cache->downloadLessonContent(7, lesson);
    // The lesson names three URLs, but the video is there twice, so two downloads are queued.
    EXPECT_EQ(HttpRequestProgress::getInstance()->savedQueue().size(), 2u);
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [] { return HttpRequestProgress::activeCount() == 0; }));
    EXPECT_EQ(server.requestCount("/v.mp4"), 1);
    const std::string video = cache->getContentFullPath(7, server.url("/v.mp4"));
    // The path is built from the lesson number and the hashed name, and is returned only while the
    // file exists: after removeCache() below the same call gives "".
    EXPECT_EQ(video, dir.path() + "lessons_content/7/" +
                         LessonDownloader::getHashedFilename(server.url("/v.mp4")));
    EXPECT_EQ(engine::FileSystem::getInstance().getDataFromFile(video).size(), 3000u);
    // The document is kept beside the media, outside their folder, which holds media only.
    EXPECT_EQ(cache->getLessonDocument(7), lesson);
    EXPECT_EQ(
        engine::FileSystem::getInstance().getStringFromFile(dir.path() + "lessons_content/7.json"),
        lesson);
    EXPECT_EQ(cache->getLessonDocument(8), "");

    cache->downloadLessonContent(7, lesson);  // everything is there: nothing is queued
    EXPECT_EQ(HttpRequestProgress::activeCount(), 0u);

    cache->removeCache(7);
    EXPECT_EQ(cache->getContentFullPath(7, server.url("/v.mp4")), "");
    EXPECT_EQ(cache->getContentFullPath(7, server.url("/p.png")), "");
    EXPECT_EQ(cache->getLessonDocument(7), "");
    // With files and document gone, the same lesson counts as missing again and both URLs are
    // queued anew.
    cache->downloadLessonContent(7, lesson);
    EXPECT_EQ(HttpRequestProgress::activeCount(), 2u);
}

// The second text is shorter on purpose. Writing "new" over "old content" without truncating the
// file would leave "new content". The two calls also use both overloads, for strings and for
// bytes.
TEST_F(LessonDownloaderTest, SaveContentReplacesAnOlderFile) {
    auto* cache = LessonDownloader::getInstance();
    cache->saveContent(3, "http://h/s.m4a", std::string("old content"));
    cache->saveContent(3, "http://h/s.m4a", std::vector<uint8_t>{'n', 'e', 'w'});
    EXPECT_EQ(engine::FileSystem::getInstance().getStringFromFile(
                  cache->getContentFullPath(3, "http://h/s.m4a")),
              "new");
}

TEST_F(LessonDownloaderTest, PicturesAreFetchedOnceThenServedFromTheCache) {
    FakeMediaServer server;
    server.addFile("/p.png", bytes(700));
    LessonDownloader::getInstance();
    const std::string path = ImageHelper::downloadImageSync(4, server.url("/p.png"));
    EXPECT_EQ(path, LessonDownloader::getInstance()->getContentFullPath(4, server.url("/p.png")));
    EXPECT_EQ(engine::FileSystem::getInstance().getDataFromFile(path).size(), 700u);
    // The second call finds the stored file and returns the same path, so the server still counts
    // one request.
    EXPECT_EQ(ImageHelper::downloadImageSync(4, server.url("/p.png")), path);
    EXPECT_EQ(server.requestCount("/p.png"), 1);
    // The temporary file of the fetch must not stay behind once the picture is stored.
    EXPECT_FALSE(engine::FileSystem::getInstance().isFileExist(dir.path() + "tmp_img"));

    engine::LogCapture log;
    EXPECT_EQ(ImageHelper::downloadImageSync(4, server.url("/missing.png")), "");
    EXPECT_TRUE(log.contains("Error while perform curl request HTTP response code said error"));
    EXPECT_EQ(ImageHelper::downloadImageSync(4, ""), "");

    // An HTML page served with 200 is not the picture: nothing is stored, and once the server
    // answers with the picture it is fetched again.
    server.addFile("/page.png", bytes(300), FakeMediaServer::Behaviour::HtmlPage, true);
    // The last argument of addFile() ends the fault after one request: this call gets the page,
    // the next one for the same URL gets the picture.
    EXPECT_EQ(ImageHelper::downloadImageSync(4, server.url("/page.png")), "");
    EXPECT_TRUE(
        log.contains("Error - the server answered with an HTML page instead of the picture"));
    EXPECT_EQ(LessonDownloader::getInstance()->getContentFullPath(4, server.url("/page.png")), "");
    const std::string picture = ImageHelper::downloadImageSync(4, server.url("/page.png"));
    EXPECT_EQ(engine::FileSystem::getInstance().getDataFromFile(picture).size(), 300u);
}

TEST_F(LessonDownloaderTest, ABlockingPictureFetchEndsAtItsTimeOutAndStaysOnHttp) {
    // Set before the fetch, because the server holds the stalled reply until release() and the
    // time-out is what ends the call.
    engine::BuildSettings::getInstance().set("picture_fetch_timeout", "1");
    FakeMediaServer server;
    server.addFile("/stalled.png", bytes(64 * 1024), FakeMediaServer::Behaviour::StallHalfway);
    LessonDownloader::getInstance();
    engine::LogCapture log;
    EXPECT_EQ(ImageHelper::downloadImageSync(4, server.url("/stalled.png")), "");
    EXPECT_TRUE(log.containsFragment("Error while perform curl request Timeout was reached"));
    // Lets the server finish the reply it is still holding. The check after it shows that the half
    // picture was not stored.
    server.release();
    EXPECT_EQ(LessonDownloader::getInstance()->getContentFullPath(4, server.url("/stalled.png")),
              "");

    // A local file must be neither returned nor copied into the lesson's cache.
    EXPECT_EQ(ImageHelper::downloadImageSync(4, "file:///etc/passwd"), "");
    EXPECT_EQ(LessonDownloader::getInstance()->getContentFullPath(4, "file:///etc/passwd"), "");
    // The settings are shared by the whole process, so the short time-out is taken out again.
    engine::BuildSettings::getInstance().clear();
}

}  // namespace
