/*
 * Checks the lesson popup that opens over the lesson list: the texts and buttons it builds from a
 * lesson document, where those buttons lead, and what it shows when no lesson arrives. A typical
 * test puts a document in the lesson cache, calls show() to build the popup and let it slide in,
 * then finds nodes by name or tag and compares their text or position. The download tests leave
 * the cache empty and steer requests with the production_base_url setting. Progress, rights and
 * the test flag are process-wide, so tests that loop over cases restart before each one. The
 * device suite runs its layout checks on a phone and on a tablet.
 */
#include "catalogue/InfoView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LessonListFixture.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/base/BuildSettings.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollView.h"
#include "lesson/LessonWordPopup.h"
#include "progress/LessonHelper.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

class InfoViewTest : public LessonListFixture {
protected:
    void SetUp() override {
        LessonListFixture::SetUp();
        // The popup needs a list scene beneath it. Theme 0 holds lessons 1, 2, 3, 10, 4 and 5, and
        // can be opened once the base SetUp() has loaded the course.
        openTheme(0);
    }

    // The popup of lesson `id`, shown over the list and slid in.
    InfoView* show(int lessonId) {
        // The local owner goes away on return, so the raw pointer handed back is good only while
        // the scene still holds the popup. A test that outlives the popup has to keep its own
        // reference.
        auto popup = InfoView::create();
        popup->initLessonContent(lessonId);
        SceneManager::showPopup(popup);
        engine().advanceSeconds(0.6);
        return popup.get();
    }
    static std::string caption(const InfoView& popup, int tag) {
        // A missing child and a child of another type both end as a null cast and give an empty
        // caption, so a table row can state "no such button" as an empty string.
        const auto* button = dynamic_cast<engine::Button*>(popup.getContent()->getChildByTag(tag));
        return button != nullptr ? button->getTitleLabel()->getString() : "";
    }
    // The retry area of the popup's no-network block.
    static engine::Vec2 retryPoint(const InfoView& popup) {
        // Call this only while the block is on screen: callers wait for it first. The button is
        // found by its type, so the block's inner layout may change as long as it keeps a button.
        const auto* block = popup.getContent()->getChildByName("disconnect");
        const auto* retry = block->findDescendant(
            [](const engine::Node& node) { return dynamic_cast<const engine::Button*>(&node); });
        return centreOf(*retry);
    }
    // Looks in the content node itself. A lesson too tall for the screen keeps its title and
    // duration under "details", where the device tests search with findDescendantByName() instead.
    static std::string text(const InfoView& popup, const std::string& name) {
        const auto* label = dynamic_cast<engine::Label*>(popup.getContent()->getChildByName(name));
        return label != nullptr ? label->getString() : "";
    }
};

TEST_F(InfoViewTest, ButtonsFollowTheLessonState) {
    struct Case {
        std::string name;
        int lessonId;
        // Written to the document as is_test: 0 for a lesson, 1 for a test, 2 for an exam. The
        // course JSON agrees, with 1 for lesson 4 and 2 for lesson 5.
        int isTest;
        int published;
        // Sets up progress or admin rights after restart() and before the list opens, so the list
        // and the popup both see it.
        std::function<void()> progress;
        std::string title;
        std::string main;
        // Empty when the popup must have no second button; main and message work the same way.
        std::string second;
        std::string message;
    };
    // Lesson 2 is locked because lesson 1 is not finished, while test 4 can be started with no
    // progress at all. Admin rights lift both the lock and the unpublished state. The title is
    // built from the cached document, which uses one name for any id, so lesson 2 shows Привет and
    // not the course's "Как дела?". Tests and exams show the bare name without the word Урок.
    const std::vector<Case> cases = {
        {"new lesson", 1, 0, 1, [] {}, "Урок «Привет»", "Начать урок", "Сдать тест досрочно", ""},
        {"lesson with a knowledge passed", 1, 0, 1,
         [] { LessonHelper::setKnowledgeIndex(kCourse, 1, 1); }, "Урок «Привет»", "Продолжить урок",
         "Сдать тест досрочно", ""},
        {"finished lesson", 1, 0, 1, [] { LessonHelper::setFinishedLessonID(kCourse, 1); },
         "Урок «Привет»", "Повторить урок", "Пересдать тест", ""},
        {"test", 4, 1, 1, [] {}, "Привет", "Начать экзамен", "", ""},
        {"finished exam", 5, 2, 1, [] { LessonHelper::setFinishedLessonID(kCourse, 5); }, "Привет",
         "Повторить экзамен", "", ""},
        {"locked lesson", 2, 0, 1, [] {}, "Урок «Привет»", "", "",
         "Будет доступен после прохождения предыдущего"},
        {"unpublished lesson", 1, 0, 0, [] {}, "Урок «Привет»", "", "",
         "Урок будет доступен позже"},
        {"locked lesson for an admin", 2, 0, 1,
         [] { ApiManager::getInstance()->userInfo.is_admin = true; }, "Урок «Привет»",
         "Начать урок", "Сдать тест досрочно", ""},
        {"unpublished lesson for an admin", 1, 0, 0,
         [] { ApiManager::getInstance()->userInfo.is_admin = true; }, "Урок «Привет»",
         "Начать урок", "Сдать тест досрочно", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows reuse lesson 1 with different progress, so a row must not inherit what the
        // previous one stored.
        restart();
        c.progress();
        openTheme(0);
        // Has to come before show(): with the document cached, the popup fills without the network
        // and can be read right after the slide.
        cacheLesson(c.lessonId, lessonDocument(c.lessonId, c.isTest, c.published));
        InfoView* popup = show(c.lessonId);
        EXPECT_EQ(text(*popup, "title"), c.title);
        EXPECT_EQ(caption(*popup, InfoView::kMainButtonTag), c.main);
        EXPECT_EQ(caption(*popup, InfoView::kTestButtonTag), c.second);
        EXPECT_EQ(text(*popup, "message"), c.message);
        EXPECT_EQ(popup->getLessonNumber(), c.lessonId);
        // For lesson 5 this is 5, the id and num of the cached document, although the course JSON
        // numbers that lesson 6.
        EXPECT_EQ(text(*popup, "number"), std::to_string(c.lessonId));
    }
}

TEST_F(InfoViewTest, DurationIsShownInWholeMinutesRoundedUp) {
    // 61 seconds is just over one minute and becomes 2, while 1260 is exactly 21 and stays 21.
    // Zero stays 0 and is not raised to one minute. The values also cover the three Russian plural
    // forms: 1 and 21 take минута, 2 takes минуты, 0 and 5 take минут.
    const std::vector<std::pair<int, std::string>> cases = {
        {60, "1 минута"}, {61, "2 минуты"}, {300, "5 минут"}, {1260, "21 минута"}, {0, "0 минут"}};
    for (const auto& [seconds, expected] : cases) {
        SCOPED_TRACE(seconds);
        restart();
        openTheme(0);
        cacheLesson(1, lessonDocument(1, 0, 1, seconds));
        EXPECT_EQ(text(*show(1), "duration"), expected);
    }
}

TEST_F(InfoViewTest, ButtonsLeaveForTheLessonOrStraightForItsTest) {
    cacheLesson(1, lessonDocument(1, 0));
    InfoView* popup = show(1);
    engine().tap(centreOf(*popup->getContent()->getChildByTag(InfoView::kTestButtonTag)));
    // Both buttons lead to the same scene type, so _test_flag is what tells the lesson from its
    // test.
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonVideoScene);
    EXPECT_EQ(LessonHelper::getCurrentLessonID(kCourse), 1);
    EXPECT_TRUE(LessonHelper::_test_flag);
    EXPECT_TRUE(popup->isClosing());

    // The main button never goes to the test, whatever an earlier visit left.
    openTheme(0);
    popup = show(1);
    engine().tap(centreOf(*popup->getContent()->getChildByTag(InfoView::kMainButtonTag)));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonVideoScene);
    // The first tap left the flag true and the test does not reset it, so false here shows that
    // the main button's own path cleared it.
    EXPECT_FALSE(LessonHelper::_test_flag);
    EXPECT_TRUE(popup->isClosing());
}

TEST_F(InfoViewTest, WordListFlowsInLinesAndOpensAWord) {
    cacheLesson(1, lessonDocument(1, 0));
    InfoView* popup = show(1);
    auto* panel = popup->getContent()->getChildByName("words");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(findText(*popup->getContent(), "Словарь урока"), nullptr);
    std::vector<std::string> captions;
    // Y grows upwards, so the smallest getMinY() belongs to the last line. Starting from the
    // panel's height lets any word inside the panel lower it. A final value near 0 means that the
    // last line rests on the panel's bottom edge with no spare space below.
    float lowest = panel->getContentSize().height;
    for (const auto& child : panel->getChildren()) {
        const auto* word = dynamic_cast<engine::Button*>(child.get());
        ASSERT_NE(word, nullptr);
        captions.push_back(word->getTitleLabel()->getString());
        const engine::Rect box = word->getBoundingBox();
        EXPECT_GE(box.getMinX(), 0);
        // The half unit of slack here and below absorbs float rounding in the layout.
        EXPECT_LE(box.getMaxX(), panel->getContentSize().width + 0.5f);
        EXPECT_GE(box.getMinY(), -0.5f);
        lowest = std::min(lowest, box.getMinY());
    }
    // Children keep the order of the document's words. The comma and space belong to the caption
    // of every word but the last, so they wrap together with their word.
    EXPECT_EQ(captions, (std::vector<std::string>{"hello, ", "goodbye, ", "good morning, ",
                                                  "good evening, ", "name, ", "friend"}));
    EXPECT_NEAR(lowest, 0, 0.5f);
    // Six words do not fit on one line of a phone's panel.
    EXPECT_GT(panel->getContentSize().height,
              1.5f * panel->getChildByName("hello")->getContentSize().height);

    // A button's name is the plain word, without the separator that its caption carries.
    engine().tap(centreOf(*panel->getChildByName("goodbye")));
    auto* word = findPopup<LessonWordPopup>();
    ASSERT_NE(word, nullptr);
    engine().advanceSeconds(0.6);
    // пока is the translation of goodbye in lessonDocument(), so finding it proves that the popup
    // opened for the tapped word and not for a neighbour.
    EXPECT_NE(word->findDescendant([](const engine::Node& node) {
        const auto* label = dynamic_cast<const engine::Label*>(&node);
        return label != nullptr && label->getString().find("пока") != std::string::npos;
    }),
              nullptr);
}

TEST_F(InfoViewTest, PopupClosedBeforeTheReplyShowsNothingMore) {
    // Not cached: the request goes to a closed port; it fails in a later frame, and the popup
    // is closed before any frame ran.
    auto popup = InfoView::create();
    // The test keeps its own reference in popup instead of using show(), because show() would
    // advance frames and the popup is examined after it has left the scene.
    popup->initLessonContent(1);
    SceneManager::showPopup(popup);
    popup->close();
    engine().advanceSeconds(0.6);
    // The closing slide is over and the popup is out of the tree, so the reply that is still to
    // come finds it detached.
    ASSERT_EQ(popup->getParent(), nullptr);
    // Only this test holds it once the request has ended.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] {
        // Frames are advanced inside the condition so that the pending reply can be delivered
        // while waiting. A count of 1 means the request has let go of the popup, so nothing can
        // change its content after this.
        engine().advanceFrames(1);
        return popup->getReferenceCount() == 1;
    }));
    EXPECT_EQ(popup->getContent()->getChildByName("disconnect"), nullptr);
    // Stronger than the check above: the late failure must not add any node, not just no retry
    // block.
    EXPECT_TRUE(popup->getContent()->getChildren().empty());
}

TEST_F(InfoViewTest, TeacherPhotoOnlyWithAnAddress) {
    cacheLesson(1, lessonDocument(1, 0));
    InfoView* popup = show(1);
    // The label puts Учитель in front of the document's teacher field, which is Анна.
    EXPECT_EQ(text(*popup, "teacher"), "Учитель Анна");
    EXPECT_EQ(popup->getContent()->getChildByName("teacher_photo"), nullptr);
}

// The no-network block against the real server: an HTML page instead of the lesson, an unknown
// lesson, and a retry once the server answers.
TEST_F(InfoViewTest, FailedDownloadShowsTheRetryBlockOfOneHeightUntilTheLessonComes) {
    // Each server gets a directory of its own, so the two running side by side share no files.
    testing_support::TempDir brokenDir;
    testing_support::TempDir goodDir;
    testing_support::ServerProcess broken(brokenDir.path(), {"--faults", "get_lesson.php:html=1"});
    testing_support::ServerProcess good(goodDir.path());
    ASSERT_TRUE(broken.ok()) << broken.error();
    ASSERT_TRUE(good.ok()) << good.error();
    auto& settings = engine::BuildSettings::getInstance();
    // Lesson 101 is not cached, so showing it sends a request to this address.
    settings.set("production_base_url", broken.url());

    InfoView* popup = show(101);
    const auto disconnectShown = [popup] {
        return popup->getContent()->getChildByName("disconnect") != nullptr;
    };
    ASSERT_TRUE(testing_support::runMainThreadUntil(disconnectShown));
    // The height after the first failure is the reference for all the retries below.
    const float height = popup->getContent()->getContentSize().height;
    EXPECT_GT(height, 0);
    EXPECT_NE(findText(*popup->getContent(), "Нет сети"), nullptr);

    // Every retry that fails again shows the block at the same height.
    for (int retry = 0; retry < 3; ++retry) {
        SCOPED_TRACE(retry);
        engine().advanceSeconds(0.6);
        engine().tap(retryPoint(*popup));
        // The tap must remove the old block at once. Otherwise the wait below would be satisfied
        // by the old block and the second failure would go unchecked.
        ASSERT_EQ(popup->getContent()->getChildByName("disconnect"), nullptr);
        ASSERT_TRUE(testing_support::runMainThreadUntil(disconnectShown));
        // A popup that added to its height on every failed attempt would differ from the reference
        // here.
        EXPECT_FLOAT_EQ(popup->getContent()->getContentSize().height, height);
    }

    // The popup stays open across this change, so the next retry has to use the new address and
    // not one remembered from the first request.
    settings.set("production_base_url", good.url());
    engine().advanceSeconds(0.6);
    engine().tap(retryPoint(*popup));
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [popup] { return popup->getContent()->getChildByName("title") != nullptr; }));
    // This name differs from the fixture's Привет, so it can only have come from the server.
    EXPECT_EQ(text(*popup, "title"), "Урок «Привет и пока»");
    EXPECT_EQ(popup->getContent()->getChildByName("disconnect"), nullptr);

    // A reply that carries no lesson gets the block and its retry too.
    InfoView* unknown = show(9999);
    // The address still points to the good server, so this failure comes from the reply itself and
    // not from the HTML fault.
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [unknown] { return unknown->getContent()->getChildByName("disconnect") != nullptr; }));
}

// The popup on a phone (false) and on a tablet (true).
class InfoViewDeviceTest : public InfoViewTest, public ::testing::WithParamInterface<bool> {
protected:
    engine::DeviceProfile device() const override {
        return GetParam() ? engine::DeviceProfile::tablet() : engine::DeviceProfile::phone();
    }
    // Edges may touch, and each may stick out by up to half a unit: with an outer left edge at 10,
    // an inner edge at 9.6 passes and one at 9.4 does not.
    static bool within(const engine::Rect& inner, const engine::Rect& outer) {
        return inner.getMinX() >= outer.getMinX() - 0.5f &&
               inner.getMaxX() <= outer.getMaxX() + 0.5f &&
               inner.getMinY() >= outer.getMinY() - 0.5f &&
               inner.getMaxY() <= outer.getMaxY() + 0.5f;
    }
};

TEST_P(InfoViewDeviceTest, ContentTallerThanTheScreenScrollsAndItsButtonsStayReachable) {
    std::vector<std::string> words;
    for (int i = 0; i < 80; ++i) {
        words.push_back("word" + std::to_string(i));
    }
    // lessonWithWords() writes id 1 into the document, so it is cached and shown as lesson 1.
    // Forty sentences and 80 words are more than either device can show at once.
    cacheLesson(1, lessonWithWords(40, words));
    InfoView* popup = show(1);
    const engine::Rect screen(engine::Vec2(0, 0), popup->getContentSize());
    const engine::Node* badge = popup->getContent()->findDescendantByName("badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(within(popup->getContent()->getWorldBoundingBox(), screen));
    EXPECT_TRUE(within(badge->getWorldBoundingBox(), screen));

    // The details scroll between the buttons and the badge, opening at the title.
    auto* details =
        dynamic_cast<engine::ScrollView*>(popup->getContent()->findDescendantByName("details"));
    ASSERT_NE(details, nullptr);
    // The scroll view's window stays put while its content moves, so one reading is enough. The
    // title and duration boxes are read anew at each check.
    const engine::Rect view = details->getWorldBoundingBox();
    const engine::Node* title = details->findDescendantByName("title");
    const engine::Node* duration = details->findDescendantByName("duration");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(duration, nullptr);
    EXPECT_TRUE(within(title->getWorldBoundingBox(), view));
    // The duration has to start out of view, or the loop below would end at once and prove nothing
    // about scrolling.
    EXPECT_FALSE(within(duration->getWorldBoundingBox(), view));
    // Twenty drags at most, so content that refuses to scroll fails the check after the loop
    // instead of hanging the test.
    for (int i = 0; i < 20 && !within(duration->getWorldBoundingBox(), view); ++i) {
        // The finger goes from 50 above the bottom edge to 50 below the top one, moving the
        // content up by about the view's height less 100. A frame after each step makes it a drag
        // and not a jump, and the second at the end lets the scrolling come to rest.
        engine().touchDown({view.getMidX(), view.getMinY() + 50});
        engine().advanceFrames(1);
        engine().touchMove({view.getMidX(), view.getMidY()});
        engine().advanceFrames(1);
        engine().touchMove({view.getMidX(), view.getMaxY() - 50});
        engine().advanceFrames(1);
        engine().touchUp({view.getMidX(), view.getMaxY() - 50});
        engine().advanceSeconds(1);
    }
    EXPECT_TRUE(within(duration->getWorldBoundingBox(), view));
    // Dragging inside the details must not be taken for a gesture that dismisses the popup.
    EXPECT_FALSE(popup->isClosing());

    for (const int tag : {InfoView::kTestButtonTag, InfoView::kMainButtonTag}) {
        const engine::Node* button = popup->getContent()->getChildByTag(tag);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(within(button->getWorldBoundingBox(), screen)) << tag;
        // Not overlapping the scroll area shows that the buttons sit outside it and cannot scroll
        // away with the text.
        EXPECT_FALSE(button->getWorldBoundingBox().intersectsRect(view)) << tag;
    }
    engine().tap(centreOf(*popup->getContent()->getChildByTag(InfoView::kMainButtonTag)));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonVideoScene);
}

TEST_P(InfoViewDeviceTest, ContentThatFitsDoesNotScroll) {
    cacheLesson(1, lessonDocument(1, 0));
    InfoView* popup = show(1);
    // A short lesson gets no scroll view at all, and its description is then found in the content
    // node itself.
    EXPECT_EQ(popup->getContent()->findDescendantByName("details"), nullptr);
    EXPECT_NE(popup->getContent()->getChildByName("description"), nullptr);
}

TEST_P(InfoViewDeviceTest, WordWiderThanThePanelShrinksToFitIt) {
    const std::string longWord = "supercalifragilisticexpialidocious-and-even-longer-than-that";
    // Three cases: a short word, one too wide for the panel, and a phrase of two such words that
    // has a space to break at.
    cacheLesson(1, lessonWithWords(1, {"hello", longWord, longWord + " " + longWord}));
    InfoView* popup = show(1);
    const engine::Node* panel = popup->getContent()->findDescendantByName("words");
    ASSERT_NE(panel, nullptr);
    const engine::Rect inside = panel->getWorldBoundingBox();
    EXPECT_TRUE(within(inside, popup->getContent()->getWorldBoundingBox()));
    // Three buttons for three entries: the phrase with a space stays one button and is not split.
    ASSERT_EQ(panel->getChildren().size(), 3u);
    for (const auto& child : panel->getChildren()) {
        const auto* word = dynamic_cast<engine::Button*>(child.get());
        ASSERT_NE(word, nullptr);
        SCOPED_TRACE(word->getTitleLabel()->getString());
        EXPECT_TRUE(within(word->getWorldBoundingBox(), inside));
        // The underline stays under the word, inside its button.
        for (const auto& part : word->getChildren()) {
            // A part's bounding box is in the button's own coordinates, so it is compared with the
            // button's width and not with a world box.
            EXPECT_LE(part->getBoundingBox().getMaxX(), word->getContentSize().width + 0.5f);
        }
    }
    // A short word keeps its size.
    const auto* hello = dynamic_cast<engine::Button*>(panel->getChildByName("hello"));
    ASSERT_NE(hello, nullptr);
    const auto* longOne = dynamic_cast<engine::Button*>(panel->getChildByName(longWord));
    ASSERT_NE(longOne, nullptr);
    // The long word fits by taking a smaller font of its own, which must not shrink its neighbours
    // as well.
    EXPECT_LT(longOne->getTitleFontSize(), hello->getTitleFontSize());
}

// Bool() yields false and true, so each TEST_P runs on both devices. The plain InfoViewTest cases
// are not repeated by this.
INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, InfoViewDeviceTest, ::testing::Bool());

}  // namespace
