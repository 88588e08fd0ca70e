/*
 * Checks the mascot popup from its layout up to what its buttons do, together with the rules for
 * when a rating request is due and the helper behind the teacher lesson offer. The fixture
 * replaces the clock and the URL opener, so tests move time by changing a field and read opened
 * addresses from a list. Most popup tests follow one path: show, let it slide in, tap a text,
 * wait, then look at the stored settings, the callbacks and whether the popup has left the scene.
 */
#include "mascot/PopUpWindowKovo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MascotTestEnvironment.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/storage/SettingsStore.h"
#include "mascot/RateUsRequest.h"
#include "mascot/TalkLessonHelper.h"
#include "progress/LessonHelper.h"

namespace {

// Fits in a 32-bit int, whose limit is 2147483647, so the cast in the rating test keeps the value.
constexpr std::int64_t kNow = 1'800'000'000;

// Owns the fake time and the list of opened addresses that the hooks set in SetUp write to or read
// from.
class PopUpWindowKovoTest : public MascotTestEnvironment {
protected:
    void SetUp() override {
        MascotTestEnvironment::SetUp();
        registerProbeScene(SceneType::LessonList);
        registerProbeScene(SceneType::FeedbackView);
        SceneManager::replaceScene(SceneType::LessonList);
        // The hook reads the field on each call, so a test can move time forwards or back after
        // this point by assigning to it.
        RateUsRequest::setWallClock([this] { return now; });
        engine::Application::getInstance().setUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            // Reports the address as opened, so the calling code follows its success path.
            return true;
        });
        engine::BuildSettings::getInstance().set("store_url", "https://store.example/zintra");
        engine::BuildSettings::getInstance().set("timetable_url", "https://site.example/timetable");
    }
    void TearDown() override {
        // Both hooks hold a pointer to this fixture and live in objects that outlast it, so they
        // are taken out before it is destroyed.
        engine::Application::getInstance().setUrlOpener(nullptr);
        RateUsRequest::setWallClock(nullptr);
        MascotTestEnvironment::TearDown();
    }

    // Lets a shown popup slide in.
    void settle() { engine().advanceSeconds(0.6); }
    // Looks through the whole main scene, not just one popup, and taps the middle of the node
    // found. The wait afterwards gives the action and the closing slide time to run. A missing
    // text fails the test but returns only from this helper.
    void tapText(const std::string& text) {
        engine::Node* node = findText(*SceneManager::getMainScene(), text);
        ASSERT_NE(node, nullptr) << text;
        engine().tap(centreOf(*node));
        engine().advanceSeconds(0.6);
    }
    // A closed popup is detached from its parent, which is what the tests look for after a tap.
    static bool isShown(const engine::Node& popup) { return popup.getParent() != nullptr; }
    static engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
    // Heights of the labels with these texts in the world, in the order given.
    static std::vector<float> heightsOf(const engine::Node& root,
                                        const std::vector<std::string>& texts) {
        std::vector<float> heights;
        for (const std::string& text : texts) {
            const engine::Node* node = findText(root, text);
            // A missing text gives -1. In the middle of a list it breaks the descending order:
            // 900, -1, 500, 300 fails. At the end it would not, which is why callers also check
            // that the last height is above zero.
            heights.push_back(node ? centreOf(*node).y : -1);
        }
        return heights;
    }

    std::int64_t now = kNow;
    std::vector<std::string> opened;
};

// Items are laid from the bottom: each one has its lower edge at the cursor, which then rises by
// the item's height plus 50. With a button 120 high and a label 80 high the cursor goes 100, 270,
// 400, so the head lands at 400, and a head 300 high makes the panel 550 tall.
TEST_F(PopUpWindowKovoTest, ItemsStackFromTheBottomUpUnderTheHead) {
    auto popup = PopUpWindowKovo::create();
    ASSERT_NE(popup, nullptr);
    const float width = popup->getContent()->getContentSize().width;
    EXPECT_FLOAT_EQ(width, ScreenConfig::getScreenSize().width - 200);
    EXPECT_EQ(popup->getCursor(), engine::Vec2(width / 2, 100));

    auto button = popup->addButton("Продолжить");
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(button->getContentSize().width, width / 2);
    EXPECT_EQ(button->getAnchorPoint(), engine::Vec2(0.5f, 0));
    EXPECT_EQ(button->getPosition(), engine::Vec2(width / 2, 100));
    // Uses the button's real height, as that depends on its text and font; the same goes for the
    // label below.
    const float afterButton = 100 + button->getContentSize().height + 50;
    EXPECT_FLOAT_EQ(popup->getCursor().y, afterButton);

    auto label = popup->addLabel("Продолжить тест?");
    EXPECT_EQ(label->getSystemFontName(), "SegoeUI");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 50 * ScreenConfig::getScaledpi() * 0.85f);
    EXPECT_FLOAT_EQ(label->getDimensions().width, width - 200);
    EXPECT_EQ(label->getTextColor(), engine::Color4B(50, 50, 50, 255));
    EXPECT_EQ(label->getPosition(), engine::Vec2(width / 2, afterButton));
    const float afterLabel = afterButton + label->getContentSize().height + 50;
    EXPECT_FLOAT_EQ(popup->getCursor().y, afterLabel);

    // Called after the last item, since the head's place and the panel's height both come from
    // where the cursor has ended up.
    popup->finalaze();
    const engine::Node* head = popup->getContent()->getChildByName("head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->getPosition(), engine::Vec2(width / 2, afterLabel));
    EXPECT_FLOAT_EQ(popup->getContent()->getContentSize().height,
                    afterLabel + head->getContentSize().height / 2);
    SceneManager::showPopup(popup);
    settle();
    EXPECT_EQ(popup->getBackLayer()->getOpacity(), 200);
}

// The key without a version silences the request for good, while the one ending in the version
// covers that version alone. Rating must set the first and leave the second unset.
TEST_F(PopUpWindowKovoTest, RatingGoesToTheStoreAndSilencesTheRequestForGood) {
    auto popup = PopUpWindowKovo::showRateUsPopup();
    ASSERT_NE(popup, nullptr);
    settle();
    // The time is stored by showing the popup, before any button is tapped, so even an ignored
    // request starts the pause.
    EXPECT_EQ(store().getInt("RTA_time"), static_cast<int>(kNow));
    const engine::Node& content = *popup->getContent();
    // Read from the top: the question, the plea, then the two buttons.
    const auto heights =
        heightsOf(content, {"Вам нравится наше приложение?",
                            "Будем признательны, если вы поставите оценку и напишете отзыв.",
                            "Поставить оценку", "Мне не нравится это приложение"});
    // Reverse iterators turn "falling from the top" into the rising order that is_sorted expects.
    EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend())) << heights[0];
    EXPECT_GT(heights.back(), 0);
    const float wide = content.getContentSize().width - 200;
    // findText gives the caption label; its parent is the button whose width is meant.
    EXPECT_FLOAT_EQ(findText(content, "Поставить оценку")->getParent()->getContentSize().width,
                    wide);

    tapText("Поставить оценку");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example/zintra"}));
    EXPECT_TRUE(store().getBool("rateshown"));
    EXPECT_FALSE(store().getBool("rateshown1.0.0"));
    engine().advanceSeconds(0.6);
    EXPECT_FALSE(isShown(*popup));
}

// The mirror of the rating test: the versioned key is set, the lasting one is not, and the learner
// goes to the feedback form instead of the store.
TEST_F(PopUpWindowKovoTest, DislikingOpensTheFeedbackFormAndSilencesThisVersion) {
    auto popup = PopUpWindowKovo::showRateUsPopup();
    settle();
    tapText("Мне не нравится это приложение");
    EXPECT_TRUE(store().getBool("rateshown1.0.0"));
    EXPECT_FALSE(store().getBool("rateshown"));
    EXPECT_TRUE(opened.empty());
    // The probe scene registered in SetUp takes the form's place, so it is enough to find a probe
    // with that scene type anywhere below the main scene.
    const engine::Node* feedback =
        SceneManager::getMainScene()->findDescendant([](const engine::Node& node) {
            const auto* scene = dynamic_cast<const ProbeScene*>(&node);
            return scene != nullptr && scene->getSceneType() == SceneType::FeedbackView;
        });
    EXPECT_NE(feedback, nullptr);
    engine().advanceSeconds(0.6);
    EXPECT_FALSE(isShown(*popup));
}

TEST_F(PopUpWindowKovoTest, TheCloseMarkIsOutsideThePanelAndATapThereCloses) {
    auto popup = PopUpWindowKovo::showRateUsPopup();
    settle();
    const engine::Node* mark = popup->getContent()->getChildByName("close");
    ASSERT_NE(mark, nullptr);
    const engine::Vec2 centre = centreOf(*mark);
    // Guards the point of the test: the mark lies beyond the panel's box, so a tap there must
    // still count as the mark's.
    EXPECT_FALSE(popup->getContent()->getWorldBoundingBox().containsPoint(centre));
    engine().tap(centre);
    engine().advanceSeconds(0.6);
    EXPECT_FALSE(isShown(*popup));
    // Closing is neither rating nor declining. With no key set, only the pause holds the next
    // request back.
    EXPECT_FALSE(store().getBool("rateshown"));
    EXPECT_FALSE(store().getBool("rateshown1.0.0"));
}

// Each row sets up a history, then asks once whether the request is due. The pause is inclusive:
// with a cooldown of 86400 seconds, 86399 is too early and 86400 is enough.
TEST_F(PopUpWindowKovoTest, TheRequestFollowsTimeCooldownVersionAndTheSwitch) {
    TeacherConfig& config = ApiManager::getInstance()->teacherConfig;
    const struct {
        const char* name;
        // Seconds since the last showing; a negative value means it was never shown, so markShown
        // is not called.
        int shownAgo;
        bool show;
        std::string declinedIn;  // version in which the learner declined ("" never)
        bool rated;
        std::string version;
        bool due;
    } cases[] = {
        {"never asked", -1, true, "", false, "2.0", true},
        {"one second short of the pause", 86399, true, "", false, "2.0", false},
        {"the pause is over", 86400, true, "", false, "2.0", true},
        {"switched off", 86400, false, "", false, "2.0", false},
        {"declined in this version", 86400, true, "2.0", false, "2.0", false},
        {"declined in the version before", 86400, true, "2.0", false, "2.1", true},
        {"rated", 86400, true, "", true, "2.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings outlive a row, so without this a key set by an earlier row would decide the
        // later ones.
        store().wipe();
        config.RTA_Cooldown = 86400;
        config.RTA_Show = c.show;
        // markDeclined files its key under the version running at that moment, so the old version
        // must be in force first. In the sixth row the learner declines in 2.0, then the version
        // becomes 2.1 and the request is due again.
        scripted.setVersions(c.declinedIn.empty() ? c.version : c.declinedIn, "12");
        if (c.shownAgo >= 0) {
            // Turns the clock back so that markShown stores the earlier time; it is set to kNow
            // again before the question is asked.
            now = kNow - c.shownAgo;
            RateUsRequest::markShown();
        }
        if (!c.declinedIn.empty()) {
            RateUsRequest::markDeclined();
        }
        if (c.rated) {
            RateUsRequest::markRated();
        }
        scripted.setVersions(c.version, "12");
        now = kNow;
        EXPECT_EQ(RateUsRequest::isDue(), c.due);
    }
}

// The first showing stores its own time, so 99 seconds later the request is refused and at exactly
// 100 it is due again.
TEST_F(PopUpWindowKovoTest, ShowIfDueShowsTheRequestOnlyWhenItIsDue) {
    ApiManager::getInstance()->teacherConfig.RTA_Cooldown = 100;
    EXPECT_TRUE(RateUsRequest::showIfDue());
    EXPECT_NE(findText(*SceneManager::getMainScene(), "Поставить оценку"), nullptr);
    now += 99;
    EXPECT_FALSE(RateUsRequest::showIfDue());
    now += 1;
    // Asks without showing, so no second popup is put up.
    EXPECT_TRUE(RateUsRequest::isDue());
}

// Runs once for each button, with a fresh popup and a fresh list, so an action left over from the
// first round cannot satisfy the second.
TEST_F(PopUpWindowKovoTest, TeacherOfferReadsFromTheHeadDownAndRunsItsActions) {
    for (const std::string choice : {"Записаться на урок", "Пропустить урок"}) {
        SCOPED_TRACE(choice);
        std::vector<std::string> ran;
        auto popup = PopUpWindowKovo::showTalkLessonPopup([&] { ran.push_back("signUp"); },
                                                          [&] { ran.push_back("skip"); });
        settle();
        const engine::Node& content = *popup->getContent();
        const auto heights =
            heightsOf(content, {"Урок с преподавателем", " Это очень полезно",
                                " Исправление ошибок", " Индивидуальные занятия",
                                " Живые преподаватели", "Записаться на урок", "Пропустить урок"});
        EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend()));
        EXPECT_GT(heights.back(), 0);
        EXPECT_GT(content.getChildByName("head")->getPosition().y,
                  findText(content, "Урок с преподавателем")->getPosition().y);
        // Each line's bullet starts at the buttons' left edge.
        const engine::Node* skip = findText(content, "Пропустить урок")->getParent();
        // The button is placed by its middle, so half its width is taken off. On a panel 900 wide
        // the button is 540 wide, centred at 450, and its left edge is at 180.
        const float left = skip->getPosition().x - skip->getContentSize().width / 2;
        EXPECT_FLOAT_EQ(skip->getContentSize().width, content.getContentSize().width * 0.6f);
        const engine::Node* line = findText(content, " Живые преподаватели");
        // The bullets are separate labels with the same text, so the one wanted is told apart by
        // having exactly the same height as its line.
        const auto* bullet = dynamic_cast<const engine::Label*>(
            content.findDescendant([&](const engine::Node& node) {
                const auto* label = dynamic_cast<const engine::Label*>(&node);
                return label && label->getString() == "•" &&
                       label->getPosition().y == line->getPosition().y;
            }));
        ASSERT_NE(bullet, nullptr);
        EXPECT_FLOAT_EQ(bullet->getPosition().x, left);
        EXPECT_EQ(bullet->getTextColor(), engine::Color4B(22, 176, 240, 255));
        EXPECT_EQ(bullet->getSystemFontName(), "SegoeUI-Bold");

        tapText(choice);
        // Comparing the whole list also catches an action that runs twice or both actions running.
        EXPECT_EQ(ran, (std::vector<std::string>{choice == "Пропустить урок" ? "skip" : "signUp"}));
        engine().advanceSeconds(0.6);
        EXPECT_FALSE(isShown(*popup));
    }
}

// Only the restart button may run the callback. Going on and tapping outside both just close the
// popup, so a stray tap cannot throw away the learner's progress.
TEST_F(PopUpWindowKovoTest, ContinueRestartsOrGoesOnAndATapOutsideGoesOn) {
    const struct {
        const char* tap;  // nullptr: outside the panel
        int restarts;
    } cases[] = {{"Начать заново", 1}, {"Продолжить", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap ? c.tap : "outside");
        int restarts = 0;
        auto popup = PopUpWindowKovo::showContinue("Продолжить экзамен?", [&] { ++restarts; });
        settle();
        const engine::Node& content = *popup->getContent();
        EXPECT_EQ(dynamic_cast<const engine::Label*>(findText(content, "Продолжить экзамен?"))
                      ->getSystemFontName(),
                  "SegoeUI-Bold");
        EXPECT_GT(centreOf(*findText(content, "Продолжить")).y,
                  centreOf(*findText(content, "Начать заново")).y);
        if (c.tap) {
            tapText(c.tap);
        } else {
            // A point near the screen's corner, clear of the panel.
            engine().tap({10, 10});
            engine().advanceSeconds(0.6);
        }
        engine().advanceSeconds(0.6);
        EXPECT_EQ(restarts, c.restarts);
        EXPECT_FALSE(isShown(*popup));
    }
}

// The key goes into the address in percent-encoded form: & becomes %26, = becomes %3D, a space
// %20, and each Cyrillic letter two encoded UTF-8 bytes. Left raw, the & would end the value
// early.
TEST_F(PopUpWindowKovoTest, SignUpOpensTheTimetableWithEncodedValuesAndLogsNoKey) {
    ApiManager::getInstance()->userInfo.autologintoken = "k&y=1 ?секрет";
    engine::LogCapture log;
    TalkLessonHelper::signUp(57);
    // With the key cleared, the second address must leave out the whole parameter, not send it
    // without a value.
    ApiManager::getInstance()->userInfo.autologintoken.clear();
    TalkLessonHelper::signUp(58);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://site.example/timetable?lesson_id=57&autologin_key="
                                        "k%26y%3D1%20%3F%D1%81%D0%B5%D0%BA%D1%80%D0%B5%D1%82",
                                        "https://site.example/timetable?lesson_id=58"}));
    // Looks for the encoded form and for the parameter's name, so logging the full address would
    // be caught either way.
    EXPECT_FALSE(log.containsFragment("k%26y"));
    EXPECT_FALSE(log.containsFragment("autologin_key"));

    engine::BuildSettings::getInstance().set("timetable_url", "");
    TalkLessonHelper::signUp(59);
    // Still the two addresses from before: the third call opens nothing and leaves a log line
    // instead.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(log.contains("TalkLessonHelper: the timetable could not be opened"));
}

TEST_F(PopUpWindowKovoTest, SkippingMarksTheLessonFinished) {
    // The course has to be loaded first, so that the lesson ids can be found in it. Lesson 57 is
    // the talk lesson and 58 the one after it, which must stay unfinished.
    loadCourse("class1", R"({"blocks": [{"n": 1, "lessons": [{"lesson_id": 56, "is_test": 0},
        {"lesson_id": 57, "is_test": 0, "is_talk": "1"}, {"lesson_id": 58, "is_test": 0}]}]})");
    TalkLessonHelper::skip("class1", 57);
    EXPECT_TRUE(LessonHelper::isFinishedLessonID("class1", 57));
    EXPECT_FALSE(LessonHelper::isFinishedLessonID("class1", 58));
}

}  // namespace
