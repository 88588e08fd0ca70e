/*
 * Runs two word popups against the real widget tree: one is handed its word, translation and sound
 * addresses directly, the other asks a server by lesson and word. Tests that expect an answer
 * start the server first, which puts its address into the build settings, then show the popup,
 * send the request and run the main thread until the panel is filled. Sound checks compare the
 * file in the latest scripted createWithFile call with the cache entry of one lesson. The failure
 * test looks up before starting a server, to reach the retry block.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScreenTestEnvironment.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/base/BuildSettings.h"
#include "engine/widgets/Button.h"
#include "lesson/KnowledgeWordPopup.h"
#include "lesson/LessonWordPopup.h"
#include "media/LessonDownloader.h"
#include "progress/LessonHelper.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/Wait.h"
#include "ui/UiMetrics.h"

namespace {

// The word popups over the shell, looking words up on a real server with the sample course.
class WordPopupTest : public ScreenTestEnvironment {
protected:
    void SetUp() override {
        ScreenTestEnvironment::SetUp();
        buildBaseScene();
    }

    // A failed ASSERT leaves only this helper, so the calling test carries on without the new
    // address being set.
    void startServer() {
        server = std::make_unique<testing_support::ServerProcess>(serverDir.path());
        ASSERT_TRUE(server->ok()) << server->error();
        engine::BuildSettings::getInstance().set("production_base_url", server->url());
    }

    // Returns without waiting for the answer; callers that need the panel filled go on to
    // waitForReply. The popup is shown before the word is requested.
    engine::RefPtr<KnowledgeWordPopup> lookUp(const std::string& word, int lessonId = 101) {
        auto popup = KnowledgeWordPopup::create();
        EXPECT_NE(popup, nullptr);
        SceneManager::showPopup(popup);
        popup->initWordContent(lessonId, word);
        return popup;
    }

    // Taps `button` and waits, with a bound, until the sound at `url` is stored in the cache of
    // `lessonId` and one more sound has started; returns the file that started.
    std::string playedAfterTap(engine::Node& button, int lessonId, const std::string& url) {
        // Counted before the tap, so sounds started earlier cannot satisfy the wait: with 2 calls
        // logged, it ends only at the third.
        const size_t before = scripted.callsNamed("createWithFile").size();
        engine().tap(centreOf(button));
        const bool played = testing_support::runMainThreadUntil(
            [&] { return scripted.callsNamed("createWithFile").size() > before; });
        EXPECT_TRUE(played) << url;
        EXPECT_FALSE(LessonDownloader::getInstance()->getContentFullPath(lessonId, url).empty());
        // The last argument of the newest call is taken as the file; an empty string means that no
        // sound started within the bound.
        return played ? scripted.callsNamed("createWithFile").back().args.back() : "";
    }

    // Until the loader is gone: the reply (or the failure) was handled.
    static bool waitForReply(const KnowledgeWordPopup& popup) {
        // Both conditions matter: a panel with no loader may simply be empty still, so it must
        // also have children. An error block counts as a reply too.
        return testing_support::runMainThreadUntil([&] {
            return popup.findDescendant([](const engine::Node& node) {
                return node.getName() == "loader";
            }) == nullptr &&
                   !popup.getContent()->getChildren().empty();
        });
    }

    static bool shows(const engine::Node& root, const std::string& text) {
        return findText(root, text) != nullptr;
    }

    // Members are destroyed in reverse order, so the server object goes before the directory it
    // was given.
    testing_support::TempDir serverDir;
    std::unique_ptr<testing_support::ServerProcess> server;
};

TEST_F(WordPopupTest, LessonWordShowsTranslationAndSlowSoundOnlyWhenThereIsOne) {
    struct Case {
        const char* slow;
        bool slowEnabled;
    };
    // The empty slow address is the second case: the slow button and its caption are still there,
    // but the button is disabled.
    for (const Case& c : {Case{"/media/words/hello_slow.m4a", true}, Case{"", false}}) {
        SCOPED_TRACE(c.slow);
        auto popup = LessonWordPopup::create();
        ASSERT_NE(popup, nullptr);
        popup->showWord(101, {"hello", "привет", "/media/words/hello.m4a", c.slow});
        SceneManager::showPopup(popup);
        engine().advanceSeconds(1);

        engine::Scale9Sprite& content = *popup->getContent();
        EXPECT_TRUE(shows(content, "hello"));
        EXPECT_TRUE(shows(content, " — привет") || shows(content, "— привет"));
        EXPECT_TRUE(shows(content, "Замедленно"));
        ASSERT_NE(popup->getNormalButton(), nullptr);
        ASSERT_NE(popup->getSlowButton(), nullptr);
        EXPECT_TRUE(popup->getNormalButton()->isEnabled());
        EXPECT_EQ(popup->getSlowButton()->isEnabled(), c.slowEnabled);

        // Laid out from the panel's bottom: buttons 100 up, the text above them, 100 to spare.
        const float width = content.getContentSize().width;
        EXPECT_FLOAT_EQ(popup->getNormalButton()->getPosition().x, 100);
        EXPECT_FLOAT_EQ(popup->getNormalButton()->getContentSize().width, 300);
        // Positions are left edges here, so the sum is the slow button's right edge. In a panel
        // 900 wide it would be 800, while the normal button spans 100 to 400.
        EXPECT_FLOAT_EQ(popup->getSlowButton()->getPosition().x +
                            popup->getSlowButton()->getContentSize().width,
                        width - 100);
        EXPECT_GT(content.getContentSize().height,
                  200 + popup->getNormalButton()->getContentSize().height);
        // The panel stands at the screen's centre.
        EXPECT_NEAR(content.getPosition().y, popup->getContentSize().height / 2, 1);
        popup->close();
        engine().advanceSeconds(1);
        // The local reference keeps the popup alive after closing, so its missing parent can still
        // be checked.
        EXPECT_EQ(popup->getParent(), nullptr);
    }
}

// An unknown word is an ordinary reply, not a failure: the panel shows the word with a not-found
// text and has no normal sound button.
TEST_F(WordPopupTest, LookUpShowsTheServersTranslationOrSaysItIsUnknown) {
    startServer();
    auto popup = lookUp("hello");
    ASSERT_TRUE(waitForReply(*popup));
    EXPECT_TRUE(shows(*popup->getContent(), "hello"));
    EXPECT_TRUE(shows(*popup->getContent(), " — привет, здравствуйте") ||
                shows(*popup->getContent(), "— привет, здравствуйте"));
    EXPECT_TRUE(popup->getSlowButton()->isEnabled());
    popup->close();

    auto unknown = lookUp("zebra");
    ASSERT_TRUE(waitForReply(*unknown));
    EXPECT_TRUE(shows(*unknown->getContent(), "zebra"));
    EXPECT_TRUE(shows(*unknown->getContent(), " — перевод не найден") ||
                shows(*unknown->getContent(), "— перевод не найден"));
    EXPECT_EQ(unknown->getNormalButton(), nullptr);
    EXPECT_GT(unknown->getContent()->getContentSize().height, 100);
}

TEST_F(WordPopupTest, SoundButtonsPlayTheirOwnAddressThroughThePopupsLessonCache) {
    startServer();
    const std::string media = server->url() + "/media/words/";
    // The learner stands in another lesson: the sounds belong to the lesson of the popup.
    LessonHelper::setCurrentCourseKEY("class1");
    LessonHelper::setCurrentLessonID("class1", 101);
    auto* cache = LessonDownloader::getInstance();

    auto looked = lookUp("hello", 102);
    ASSERT_TRUE(waitForReply(*looked));
    ASSERT_NE(looked->getNormalButton(), nullptr);
    const std::string normal = playedAfterTap(*looked->getNormalButton(), 102, media + "hello.m4a");
    // The helper has already checked that the cache path is not empty, so this match cannot pass
    // unnoticed on two empty strings.
    EXPECT_EQ(normal, cache->getContentFullPath(102, media + "hello.m4a"));
    const std::string slowly =
        playedAfterTap(*looked->getSlowButton(), 102, media + "hello_slow.m4a");
    EXPECT_EQ(slowly, cache->getContentFullPath(102, media + "hello_slow.m4a"));
    EXPECT_TRUE(cache->getContentFullPath(101, media + "hello.m4a").empty());
    looked->close();
    engine().advanceSeconds(1);

    // A lesson's word without a slow sound: the slow button is grey, disabled and silent.
    auto word = LessonWordPopup::create();
    ASSERT_NE(word, nullptr);
    // No look-up happens here; the full sound address is passed in by hand and the file still
    // comes from the running server.
    word->showWord(103, {"bye", "пока", media + "bye.m4a", ""});
    SceneManager::showPopup(word);
    engine().advanceSeconds(1);
    const std::string bye = playedAfterTap(*word->getNormalButton(), 103, media + "bye.m4a");
    EXPECT_EQ(bye, cache->getContentFullPath(103, media + "bye.m4a"));
    ZintraButton* slow = word->getSlowButton();
    EXPECT_FALSE(slow->isEnabled());
    // Silence has no event to wait for, so the call count is compared across a fixed second of
    // engine time after the tap.
    const size_t before = scripted.callsNamed("createWithFile").size();
    engine().tap(centreOf(*slow));
    engine().advanceSeconds(1);
    EXPECT_EQ(scripted.callsNamed("createWithFile").size(), before);
}

TEST_F(WordPopupTest, FailedLookUpShowsRetryInsideThePanelAndRetryReplacesIt) {
    auto popup = lookUp("hello");  // no server behind the address yet
    // The wait also ends on a failed request, because the error block leaves the panel with
    // children and no loader.
    ASSERT_TRUE(waitForReply(*popup));
    engine::Scale9Sprite& content = *popup->getContent();
    EXPECT_TRUE(shows(content, "Нет сети"));
    // The failure panel has a fixed height that follows the screen scale: at a scale of 0.5 it
    // would be 350.
    EXPECT_FLOAT_EQ(content.getContentSize().height, 700 * UiMetrics::getScaledpi());
    engine().advanceSeconds(1);
    // The whole block lies inside the panel.
    const engine::Rect panel = content.getWorldBoundingBox();
    for (const char* text : {"Нет сети", "Не удалось загрузить данные"}) {
        SCOPED_TRACE(text);
        const engine::Rect box = findText(content, text)->getWorldBoundingBox();
        EXPECT_GE(box.getMinY(), panel.getMinY());
        EXPECT_LE(box.getMaxY(), panel.getMaxY());
    }

    // The address changes while the popup is already open, so the retry succeeds only if its
    // request goes to the new one.
    startServer();
    // The retry control is found by type, as the first Button among the panel's descendants.
    auto* retry = content.findDescendant([](const engine::Node& node) {
        return dynamic_cast<const engine::Button*>(&node) != nullptr;
    });
    ASSERT_NE(retry, nullptr);
    engine().tap(centreOf(*retry));
    // waitForReply would not do here: the old error block already fills the panel, so it could
    // return before the retry had even begun. Waiting for the word itself avoids that.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return shows(content, "hello"); }));
    EXPECT_FALSE(shows(content, "Нет сети"));
}

// Closes the popup straight after the request, before waiting for any reply, then checks that its
// panel stays empty and that it is not attached to the scene again.
TEST_F(WordPopupTest, AReplyAfterThePopupClosedChangesNothing) {
    startServer();
    auto popup = lookUp("hello");
    popup->close();
    engine().advanceSeconds(1);
    ASSERT_EQ(popup->getParent(), nullptr);
    // A second look-up sent after it: once its reply is in, so is the first one's.
    auto second = lookUp("hello");
    ASSERT_TRUE(waitForReply(*second));
    EXPECT_TRUE(popup->getContent()->getChildren().empty());
    EXPECT_EQ(popup->getParent(), nullptr);
}

}  // namespace
