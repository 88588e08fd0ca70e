/*
 * Tests pictures that are shown through a placeholder sprite and come from memory, from disk or
 * from the network, tried in that order. The ask() helper starts a request and, when a network
 * reply is due, pumps the main thread until the request lets go of the placeholder. A test then
 * looks at the sprite and bytes the callbacks left in the fixture, and the server's request count
 * tells which source was used. The last test covers the blocking route through ImageHelper, which
 * answers with a placeholder picture on failure.
 */
#include "media/RemotePicture.h"

#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "FakeMediaServer.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/network/HttpClient.h"
#include "engine/render/TextureCache.h"
#include "media/ImageHelper.h"
#include "media/LessonDownloader.h"

namespace {

// A picture of `width` x `height` whose left half is transparent, as PNG bytes.
std::vector<char> pngBytes(const std::string& scratchPath, int width, int height) {
    // The alpha of the left half is what later tells a network picture from its disk copy, so
    // tests read pixel (0, 0).
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.pixel(x, y);
            p[0] = 200;
            p[1] = 40;
            p[2] = 40;
            p[3] = x < width / 2 ? 0 : 255;
        }
    }
    // The picture goes through a scratch file, which is then read back to get the encoded bytes.
    engine::ImageCodec::save(image, scratchPath, engine::ImageFormat::Png);
    const auto data = engine::FileSystem::getInstance().getDataFromFile(scratchPath);
    return std::vector<char>(data.begin(), data.end());
}

class RemotePictureTest : public DownloadTest {
protected:
    // Both the HTTP client and the textures are process-wide. Dropping them keeps a picture loaded
    // in one test from being served from memory in the next.
    void TearDown() override {
        engine::HttpClient::destroyInstance();
        engine::TextureCache::getInstance().removeAllTextures();
        LessonDownloader::destroyInstance();
        DownloadTest::TearDown();
    }

    // Asks for `url` in a 100 x 100 box pinned at its centre; waits for a network reply when
    // one is due.
    engine::RefPtr<engine::Sprite> ask(const std::string& url, bool waitForReply) {
        // Cleared first, so a null pointer afterwards means that this request showed nothing,
        // whatever an earlier one did.
        loaded = nullptr;
        data.clear();
        auto placeholder = RemotePicture::getSpriteFromURL(
            url, engine::Size(100, 100), [this](engine::Sprite* s) { loaded = s; },
            engine::Vec2(0.5f, 0.5f),
            [this](const char* bytes, size_t size) { data.assign(bytes, bytes + size); });
        if (waitForReply) {
            // The request holds the placeholder until its reply has been handled.
            EXPECT_TRUE(testing_support::runMainThreadUntil(
                [&] { return placeholder->getReferenceCount() == 1; }));
        }
        // The caller has to keep this pointer while it uses `loaded`, which is a plain pointer to
        // a child of the placeholder.
        return placeholder;
    }

    FakeMediaServer server;
    engine::Sprite* loaded = nullptr;
    std::vector<char> data;
};

// Asks for one URL three times, and the server must see a single request: network first, then
// memory, then disk.
TEST_F(RemotePictureTest, NetworkPictureIsFittedPinnedCachedAndServedFromMemoryNext) {
    const auto png = pngBytes(dir.file("scratch.png"), 300, 150);
    server.addFile("/photo.png", png);
    auto placeholder = ask(server.url("/photo.png"), true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getName(), "downloaded_sprite");
    EXPECT_EQ(placeholder->getChildByName("downloaded_sprite"), loaded);
    // The picture is 300 x 150 and the box 100 x 100. The ratios are 100 / 300 = 0.333 and 100 /
    // 150 = 0.667, and the smaller one makes it fit.
    EXPECT_NEAR(loaded->getScaleX(), 0.333f, 0.001f);
    // The pin (0.5, 0.5) of a 100 x 100 box is the point (50, 50).
    EXPECT_FLOAT_EQ(loaded->getPosition().x, 50);
    EXPECT_FLOAT_EQ(loaded->getPosition().y, 50);
    EXPECT_EQ(placeholder->getAnchorPoint(), engine::Vec2(0, 1));
    EXPECT_EQ(data, png);
    EXPECT_EQ(loaded->getTexture()->getImage().pixel(0, 0)[3], 0);  // transparent in this run

    // No waiting here: the callback has to run before ask() returns, or `loaded` would still be
    // null.
    const auto fromMemory = ask(server.url("/photo.png"), false);  // at once, from memory
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(server.requestCount("/photo.png"), 1);

    engine::TextureCache::getInstance().removeAllTextures();  // a later run: from disk, opaque
    const auto fromDisk = ask(server.url("/photo.png"), false);
    ASSERT_NE(loaded, nullptr);
    // The same pixel had alpha 0 when it came from the network. The disk copy does not keep
    // transparency, so it is now 255.
    EXPECT_EQ(loaded->getTexture()->getImage().pixel(0, 0)[3], 255);
    EXPECT_EQ(server.requestCount("/photo.png"), 1);
}

// An empty body marks a path that is never added to the server, and a null log line means that the
// log is not checked for that row.
TEST_F(RemotePictureTest, HtmlPagesFailuresAndUndecodableBodiesShowAndStoreNothing) {
    struct Case {
        const char* path;
        std::string body;
        const char* logLine;  // "%s" stands for the URL
    } cases[] = {
        {"/page.png", "<html><body>Sorry</body></html>", nullptr},
        {"/garbage.png", "definitely not a picture", "texture %s is corrupted"},
        {"/missing.png", "", "texture %s not downloaded!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (!c.body.empty()) {
            server.addFile(c.path, std::vector<char>(c.body.begin(), c.body.end()));
        }
        engine::LogCapture log;
        const std::string url = server.url(c.path);
        auto placeholder = ask(url, true);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(placeholder->getChildren().size(), 0u);
        // Nothing may be left on disk either, or the bad body would be taken for the picture the
        // next time.
        EXPECT_FALSE(
            engine::FileSystem::getInstance().isFileExist(RemotePicture::cacheFilePath(url)));
        if (c.logLine != nullptr) {
            std::string line = c.logLine;
            line.replace(line.find("%s"), 2, url);
            EXPECT_TRUE(log.contains(line));
        }
    }
}

TEST_F(RemotePictureTest, ACorruptedDiskCopyIsDeletedAndFetchedAgainNextTime) {
    server.addFile("/p.jpg", pngBytes(dir.file("scratch.png"), 20, 20));
    const std::string url = server.url("/p.jpg");
    engine::FileSystem::getInstance().createDirectory(dir.path() + "pics_cache");
    engine::FileSystem::getInstance().writeStringToFile("broken",
                                                        RemotePicture::cacheFilePath(url));
    engine::LogCapture log;
    // The broken copy is found on disk and handled within the call, so there is no reply to wait
    // for. The picture stays empty this time, and deleting the copy clears the way for the next
    // request.
    const auto first = ask(url, false);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(log.contains("Texture is corrupted"));
    EXPECT_FALSE(engine::FileSystem::getInstance().isFileExist(RemotePicture::cacheFilePath(url)));
    const auto second = ask(url, true);
    EXPECT_NE(loaded, nullptr);
    // Both calls together made one request, so the first did not go to the network.
    EXPECT_EQ(server.requestCount("/p.jpg"), 1);
}

TEST_F(RemotePictureTest,
       ALessonPictureThatCannotBeHadGivesThePlaceholderAndADamagedCopyIsFetchedAgain) {
    // The placeholder picture is loaded from the assets folder, which has to be on the search path
    // before the first failure.
    engine::FileSystem::getInstance().setSearchPaths({ZINTRA_BINARY_DIR "/resources/assets"});
    auto sprite = ImageHelper::getSpriteSync(3, server.url("/nothing.png"));
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->getTexture());
    const auto& image = sprite->getTexture()->getImage();
    EXPECT_EQ(image.pixel(0, 0)[3], 0);
    // An empty URL gives a sprite without a texture, unlike a failed fetch, which gives the
    // placeholder picture.
    EXPECT_FALSE(ImageHelper::getSpriteSync(3, "")->getTexture());

    // A stored copy that does not decode is deleted: the next use fetches the picture.
    server.addFile("/cut.png", pngBytes(dir.file("scratch.png"), 20, 20));
    const std::string url = server.url("/cut.png");
    // The bytes begin like a PNG file but hold no picture, so the damage shows up only when they
    // are decoded.
    LessonDownloader::getInstance()->saveContent(3, url, std::string("\x89PNG cut short"));
    EXPECT_EQ(ImageHelper::getSpriteSync(3, url)->getTexture()->getImage().pixel(0, 0)[3], 0);
    // An empty path shows that the damaged copy was deleted, which is what lets the next call
    // fetch the picture.
    EXPECT_EQ(LessonDownloader::getInstance()->getContentFullPath(3, url), "");
    auto fetched = ImageHelper::getSpriteSync(3, url);
    EXPECT_EQ(fetched->getContentSize().width, 20);
    // The call that met the damaged copy made no request of its own; the one after it did.
    EXPECT_EQ(server.requestCount("/cut.png"), 1);
}

}  // namespace
