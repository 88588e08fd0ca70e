/*
 * Checks how the lesson list turns stored progress and course data into cards, a header and a
 * scroll position, and what a touch on a card or on the early-exam button opens. The tests write
 * progress through LessonHelper, open a theme, then read the nodes of the current scene. Touches
 * come either as real taps or as direct calls of touchBackEvent(), which reach the list's own
 * decisions without hit testing. Progress, course and scene are shared through static calls, so
 * the tables either restart the shell for a row or overwrite the values that the row depends on.
 * Popups need simulated time to open and close before the next step.
 */
#include "catalogue/LessonList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LessonListFixture.h"
#include "account/EmailBlockView.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "catalogue/InfoView.h"
#include "catalogue/ProgressBar.h"
#include "catalogue/ZintraLesson.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"
#include "mascot/PopUpWindowKovo.h"
#include "progress/LessonHelper.h"
#include "support/TempDir.h"
#include "ui/CircleProgress.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

// The lookups start from the current scene at every call, so they stay right after a theme is
// reopened or the shell restarted. A pointer taken from them earlier does not. They give null when
// the scene or the card is of another kind.
class LessonListTest : public LessonListFixture {
protected:
    static LessonList* list() { return dynamic_cast<LessonList*>(SceneManager::getCurrScene()); }
    static ZintraLesson* lessonCard(int id) { return dynamic_cast<ZintraLesson*>(card(id)); }
    static void finish(std::initializer_list<int> ids) {
        for (const int id : ids) {
            LessonHelper::setFinishedLessonID(kCourse, id);
        }
    }
    // Looks at direct children only; a node of that name deeper in the tree is not counted.
    static int countChildren(const engine::Node& node, const std::string& name) {
        int count = 0;
        for (const auto& child : node.getChildren()) {
            count += child->getName() == name ? 1 : 0;
        }
        return count;
    }
};

TEST_F(LessonListTest, CardsShowTheirStateFromTheProgressStore) {
    constexpr engine::Color3B kLocked{120, 120, 120};
    // `badge` is separate from `locked` because the two can disagree: an open card that is marked
    // blocked has the grey oval but the normal arrow and text colours. `locked` decides the arrow
    // and both text colours.
    struct Case {
        std::string name;
        int theme;
        std::function<void()> progress;
        int lessonId;
        std::string badge;
        bool locked;
        int circlePercent;  // -1: no progress ring
        int goldStars;      // -1: no stars
    };
    // The ring row stands for 1 of the 4 knowledges of lesson 1, which is 25 percent. The ranks
    // 0.1, 0.35, 0.65 and 0.95 give 0, 1, 2 and 3 gold stars. Lesson 9 has no rank stored on the
    // device, so its two stars come from the server's 0.65. Rows of theme 1 finish lesson 5 first,
    // since that exam keeps the whole theme locked.
    const std::vector<Case> cases = {
        {"new lesson", 0, [] {}, 1, "bueOval.png", false, -1, -1},
        {"started current lesson", 0,
         [] {
             LessonHelper::setCurrentLessonID(kCourse, 1);
             LessonHelper::setKnowledgeIndex(kCourse, 1, 1);
         },
         1, "bueOval.png", false, 25, -1},
        {"finished, no star", 0,
         [] {
             finish({1});
             LessonHelper::setCompleteRank(1, 0.1f);
         },
         1, "bueOval.png", false, -1, 0},
        {"finished, one star", 0,
         [] {
             finish({1});
             LessonHelper::setCompleteRank(1, 0.35f);
         },
         1, "bueOval.png", false, -1, 1},
        {"finished, two stars", 0,
         [] {
             finish({1});
             LessonHelper::setCompleteRank(1, 0.65f);
         },
         1, "bueOval.png", false, -1, 2},
        {"finished current lesson, three stars", 0,
         [] {
             finish({1});
             LessonHelper::setCurrentLessonID(kCourse, 1);
             LessonHelper::setCompleteRank(1, 0.95f);
         },
         1, "bueOval.png", false, -1, 3},
        {"finished on the server, stored rank 0", 1, [] { finish({5}); }, 9, "bueOval.png", false,
         -1, 2},
        {"locked by the learning order", 0, [] {}, 2, "greyOval.png", true, -1, -1},
        {"locked current lesson has no ring", 0,
         [] { LessonHelper::setCurrentLessonID(kCourse, 2); }, 2, "greyOval.png", true, -1, -1},
        {"test, open at once", 0, [] {}, 4, "bueOval.png", false, -1, -1},
        {"current test has no ring", 0, [] { LessonHelper::setCurrentLessonID(kCourse, 4); }, 4,
         "bueOval.png", false, -1, -1},
        {"exam", 0, [] {}, 5, "bueOval.png", false, -1, -1},
        {"talk lesson, open", 0,
         [] {
             finish({1, 2});
         },
         3, "teacher_lesson_active.png", false, -1, -1},
        {"talk lesson, locked", 0, [] {}, 3, "teacher_lesson_unactive.png", true, -1, -1},
        {"marked blocked, open", 1, [] { finish({5}); }, 6, "greyOval.png", false, -1, -1},
        {"marked blocked, finished", 1,
         [] {
             finish({5, 6});
         },
         6, "bueOval.png", false, -1, 0},
        {"marked blocked in a locked theme", 1, [] {}, 6, "greyOval.png", true, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the restart wipes the progress of the row before, and the new
        // progress must be in place before the cards are built.
        restart();
        c.progress();
        openTheme(c.theme);
        ZintraLesson* lesson = lessonCard(c.lessonId);
        ASSERT_NE(lesson, nullptr);
        EXPECT_TRUE(showsPicture(lesson->getBadge(), c.badge));
        EXPECT_TRUE(
            showsPicture(lesson->getArrow(), c.locked ? "lockedlesson.png" : "rIghtArrow.png"));
        // Comparing two booleans checks both directions: a locked card must have the grey text,
        // and an open card must not.
        EXPECT_EQ(lesson->getTitle()->getTextColor() == engine::Color4B(kLocked, 255), c.locked);
        EXPECT_EQ(lesson->getSubtitle()->getTextColor() == engine::Color4B(kLocked, 255), c.locked);
        auto* ring = dynamic_cast<CircleProgress*>(lesson->getChildByName("progress"));
        EXPECT_EQ(ring != nullptr, c.circlePercent >= 0);
        if (ring != nullptr) {
            EXPECT_FLOAT_EQ(ring->getPercent(), static_cast<float>(c.circlePercent));
            EXPECT_FLOAT_EQ(ring->getContentSize().height,
                            0.42f * static_cast<float>(lesson->getCardHeight()));
        }
        const int gold = countChildren(*lesson, "starGold");
        const int grey = countChildren(*lesson, "starGrey");
        // A finished card has three stars in total, so 2 gold ones leave 1 grey. Zero gold stars
        // still means three grey ones, which is different from -1, where the card has no stars at
        // all.
        if (c.goldStars < 0) {
            EXPECT_EQ(gold + grey, 0);
        } else {
            EXPECT_EQ(gold, c.goldStars);
            EXPECT_EQ(grey, 3 - c.goldStars);
        }
        // A talk card has no number, and it is the one kind that carries a user object.
        const bool talk = lesson->getLesson().is_talk;
        EXPECT_EQ(lesson->getChildByName("number") != nullptr, !talk);
        EXPECT_EQ(talk, lesson->getUserObject() != nullptr);
    }
}

TEST_F(LessonListTest, CardTextsPlaceAndBackgroundFollowTheEntry) {
    openTheme(0);
    ZintraLesson* plain = lessonCard(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getName(), "1");
    EXPECT_EQ(plain->getNumber(), 1);
    EXPECT_EQ(plain->getTitle()->getString(), "Привет");
    EXPECT_EQ(plain->getSubtitle()->getString(), "Hello, goodbye");
    // The sum is cut to a whole number, not rounded: texts of 40.5 and 30 give 160.5 and a card
    // height of 160. The positions below are built from this whole number.
    EXPECT_EQ(plain->getCardHeight(),
              static_cast<int>(plain->getTitle()->getContentSize().height +
                               plain->getSubtitle()->getContentSize().height + 90));
    EXPECT_TRUE(showsPicture(plain->getRendererShown(), "res/white.png"));

    ZintraLesson* talk = lessonCard(3);
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->getTitle()->getString(), "Урок с преподавателем");
    EXPECT_EQ(talk->getSubtitle()->getString(), "Разбор ошибок и живое общение");

    ZintraLesson* exam = lessonCard(5);
    ASSERT_NE(exam, nullptr);
    EXPECT_TRUE(showsPicture(exam->getRendererShown(), "res/grey.png"));

    // The cards follow each other without gaps, the first one under the picture, and an
    // earlier card is drawn over the later ones.
    const std::vector<int> order = {1, 2, 3, 10, 4, 5};
    // The ids are in display order, which is not numeric: lesson 10 is the fourth entry. A card's
    // position is its top edge, so the next card sits lower by the height of the one above it, not
    // by its own.
    for (size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        ZintraLesson* above = lessonCard(order[i - 1]);
        ZintraLesson* below = lessonCard(order[i]);
        EXPECT_FLOAT_EQ(below->getPositionY(),
                        above->getPositionY() - static_cast<float>(above->getCardHeight()));
        EXPECT_GT(above->getLocalZOrder(), below->getLocalZOrder());
    }
    auto* picture = list()->getScrollView()->getInnerContainer()->getChildByName("theme_picture");
    ASSERT_NE(picture, nullptr);
    // The lower edge of the picture is the top edge of the first card.
    EXPECT_FLOAT_EQ(picture->getBoundingBox().getMinY(), plain->getPositionY());
    EXPECT_FLOAT_EQ(picture->getBoundingBox().size.width, ScreenConfig::getScreenSize().width);
}

TEST_F(LessonListTest, HeaderCountsFinishedEntriesAndFillsTheBar) {
    struct Case {
        std::string name;
        int theme;
        std::vector<int> finished;
        std::string text;
        int segments;
        int filled;
    };
    // Tests count as finished entries just like lessons, as the row with 1 and 4 shows. In theme 1
    // nothing is finished on the device, and the 1 of 3 comes from lesson 9, completed on the
    // server.
    const std::vector<Case> cases = {
        {"nothing finished", 0, {}, "Выполнено уроков: 0 из 6", 6, 0},
        {"two finished", 0, {1, 4}, "Выполнено уроков: 2 из 6", 6, 2},
        {"a theme of one entry draws no segments", 2, {}, "Выполнено уроков: 0 из 1", 0, 0},
        {"completed on the server counts", 1, {}, "Выполнено уроков: 1 из 3", 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        for (const int id : c.finished) {
            LessonHelper::setFinishedLessonID(kCourse, id);
        }
        openTheme(c.theme);
        ASSERT_NE(list()->getHeaderLabel(), nullptr);
        EXPECT_EQ(list()->getHeaderLabel()->getString(), c.text);
        auto* bar = dynamic_cast<ProgressBar*>(list()->getHeader()->getChildByName("progress_bar"));
        // The bar node is there even for a theme of one entry; it just has a count of 0.
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getCount(), c.segments);
        EXPECT_EQ(bar->getDone(), c.filled);
    }
}

TEST_F(LessonListTest, SegmentsShareTheWidthAndLoseTheirGapsWhenNarrow) {
    auto bar = ProgressBar::create();
    const float width = ScreenConfig::getScreenSize().width;
    // The width less 100 is shared out: a screen 1080 wide would give segments of 980 / 5 = 196.
    // The drawing starts at 45 with the gap of 5 and at 50 once the gap is gone.
    bar->setCounter(5);
    EXPECT_FLOAT_EQ(bar->getSegmentWidth(), (width - 100) / 5);
    EXPECT_FLOAT_EQ(bar->getGap(), 5);
    EXPECT_FLOAT_EQ(bar->getDrawNode()->getPositionX(), 45);
    // A count past the end is held at the number of segments, so 9 of 5 fills 5.
    bar->gotoCounter(9);
    EXPECT_EQ(bar->getDone(), 5);

    auto narrow = ProgressBar::create();
    // With 100 segments a screen 1080 wide would leave 9.8 for each, under the 20 checked here,
    // and the gap is dropped.
    narrow->setCounter(100);
    EXPECT_LT(narrow->getSegmentWidth(), 20);
    EXPECT_FLOAT_EQ(narrow->getGap(), 0);
    EXPECT_FLOAT_EQ(narrow->getDrawNode()->getPositionX(), 50);
}

TEST_F(LessonListTest, EarlyExamButtonOnlyWhileTheExamIsOpenAndThePreviousThemeDone) {
    openTheme(0);
    ZintraButton* skip = list()->getSkipButton();
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->getName(), "skip");
    // The tag carries the lesson id of the theme's exam, which is how the touch handler can tell
    // what to open.
    EXPECT_EQ(skip->getTag(), 5);
    EXPECT_NE(findText(*skip, "Сдать тему досрочно"), nullptr);
    EXPECT_EQ(list()->getHeader()->getChildByName("hint"), nullptr);

    // The exam is finished: no button, and the header is lower by the button.
    const float withButton = list()->getHeader()->getContentSize().height;
    finish({5});
    openTheme(0);
    EXPECT_EQ(list()->getSkipButton(), nullptr);
    EXPECT_EQ(list()->getHeader()->getChildByName("skip"), nullptr);
    // Without the button the header loses 180 in height, so a header of 500 would shrink to 320.
    EXPECT_FLOAT_EQ(list()->getHeader()->getContentSize().height, withButton - 150 - 30);

    // The previous theme's exam is not completed: the hint takes the button's place.
    restart();
    openTheme(1);
    EXPECT_EQ(list()->getSkipButton(), nullptr);
    EXPECT_EQ(list()->getHeader()->getChildByName("skip"), nullptr);
    auto* hint = list()->getHeader()->getChildByName("hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(static_cast<engine::Label*>(hint)->getString(),
              "Чтобы сдать эту тему досрочно,\nзавершите предыдущую тему");
    // The height measured in theme 0 with its button must match theme 1 with its hint, so the list
    // below starts at the same place in both cases.
    EXPECT_EQ(list()->getHeader()->getContentSize().height, withButton);

    // Completing it brings the button back, tagged with the theme's exam.
    finish({5});
    openTheme(1);
    ASSERT_NE(list()->getSkipButton(), nullptr);
    EXPECT_EQ(list()->getSkipButton()->getTag(), 7);
}

// Follows one touch from the grey flash to the popup, then checks that the list refuses a second
// popup while the first is open and accepts touches again after it has closed.
TEST_F(LessonListTest, TouchingCardsOpensTheDetailsOfThatLessonOnce) {
    openTheme(0);
    engine().tap(centreOf(*card(1)));
    auto* popup = findPopup<InfoView>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLessonId(), 1);
    // The card flashed grey.
    EXPECT_EQ(lessonCard(1)->getOverlay()->getOpacity(), 255);
    // The flash outlasts the popup's opening, so this waits longer than the 0.6 seconds used for
    // popups elsewhere.
    engine().advanceSeconds(1.6);
    EXPECT_EQ(lessonCard(1)->getOverlay()->getOpacity(), 0);

    // A second touch while the popup is on its way opens no second popup.
    list()->touchBackEvent(card(2), TouchEventType::ENDED);
    size_t popups = 0;
    for (const auto& child : SceneManager::getMainScene()->getChildren()) {
        popups += dynamic_cast<InfoView*>(child.get()) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(popups, 1u);

    // Once it is closed, the next card opens its own.
    popup->close();
    // The closing popup needs this time before the list takes the next touch. Lesson 4 is a test,
    // which is open without any progress.
    engine().advanceSeconds(0.6);
    list()->touchBackEvent(card(4), TouchEventType::ENDED);
    ASSERT_NE(findPopup<InfoView>(), nullptr);
    EXPECT_EQ(findPopup<InfoView>()->getLessonId(), 4);
}

TEST_F(LessonListTest, EarlyExamButtonOpensTheExamWithoutFlash) {
    openTheme(0);
    ASSERT_NE(list()->getSkipButton(), nullptr);
    engine().tap(centreOf(*list()->getSkipButton()));
    auto* popup = findPopup<InfoView>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLessonId(), 5);
    // The button opens the same popup as card 5 would, but the card itself must stay unlit.
    EXPECT_EQ(lessonCard(5)->getOverlay()->getOpacity(), 0);
}

// The stop depends on what was touched. Card 1 and the early-exam button still open details, while
// later cards bring up the address popup. Cards 2 and 3 are also locked here, so the address is
// checked before the lock: the same locked card 3 does nothing once the address is confirmed.
TEST_F(LessonListTest, UnconfirmedAddressStopsCardsPastTheFirstButNotTheEarlyExam) {
    ApiManager::getInstance()->userInfo.not_confirm = true;
    openTheme(0);
    struct Case {
        std::string name;
        engine::Node* sender;
        bool details;
    };
    // The senders are looked up once and used through the whole loop, so the loop must not restart
    // the shell or reopen the theme.
    const std::vector<Case> cases = {
        {"card 1 opens its details", card(1), true},
        {"card 2 asks for the address", card(2), false},
        {"the teacher card 3 asks for the address", card(3), false},
        {"the early-exam button opens the exam", list()->getSkipButton(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list()->touchBackEvent(c.sender, TouchEventType::ENDED);
        EXPECT_EQ(findPopup<InfoView>() != nullptr, c.details);
        EXPECT_EQ(findPopup<EmailBlockView>() != nullptr, !c.details);
        // Either popup is found through the base type. It has to be gone before the next row, or
        // the search there would find the old one and the list could still refuse the touch.
        if (auto* popup = findPopup<ZintraBasePopup>()) {
            popup->close();
        }
        engine().advanceSeconds(0.6);
        ASSERT_EQ(findPopup<ZintraBasePopup>(), nullptr);
    }
}

TEST_F(LessonListTest, LockedTalkLessonDoesNothing) {
    openTheme(0);
    // A direct call again, so the silence comes from the handler itself and not from a tap that
    // missed the card.
    list()->touchBackEvent(card(3), TouchEventType::ENDED);
    EXPECT_EQ(findPopup<InfoView>(), nullptr);
    EXPECT_EQ(findPopup<ZintraBasePopup>(), nullptr);
}

TEST_F(LessonListTest, SkippingATalkLessonFinishesItAndUnlocksTheNextCardAtOnce) {
    // Lessons 1 and 2 open the talk lesson 3, and lesson 10 after it stays locked until 3 is
    // finished.
    finish({1, 2});
    openTheme(0);
    ASSERT_FALSE(lessonCard(10)->isAvailable());
    engine().tap(centreOf(*card(3)));
    auto* offer = findPopup<PopUpWindowKovo>();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(findPopup<InfoView>(), nullptr);
    engine().advanceSeconds(0.6);
    auto* skip = findText(*offer, "Пропустить урок");
    ASSERT_NE(skip, nullptr);
    // The text is a label inside the button, so the tap goes to the centre of its parent.
    engine().tap(centreOf(*skip->getParent()));
    EXPECT_TRUE(LessonHelper::isFinishedLessonID(kCourse, 3));
    ASSERT_NE(list(), nullptr);
    // The list and the card are looked up afresh, since the pointers from before the skip may
    // belong to nodes that were replaced. The theme is not reopened by the test: the list must
    // have updated itself.
    ASSERT_NE(lessonCard(10), nullptr);
    EXPECT_TRUE(lessonCard(10)->isAvailable());
}

TEST_F(LessonListTest, SigningUpForATalkLessonOpensTheTimetableWithTheEncodedKeyUnlogged) {
    std::vector<std::string> opened;
    engine::Application::getInstance().setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    engine::BuildSettings::getInstance().set("timetable_url", "https://site.example/timetable");
    ApiManager::getInstance()->userInfo.autologintoken = "k3y+a b&c";
    finish({1, 2});
    openTheme(0);
    // Capturing starts after the list is open, so the check covers what is logged from the tap on
    // the card to the opening of the address.
    engine::LogCapture log;
    engine().tap(centreOf(*card(3)));
    auto* offer = findPopup<PopUpWindowKovo>();
    ASSERT_NE(offer, nullptr);
    engine().advanceSeconds(0.6);
    auto* signUp = findText(*offer, "Записаться на урок");
    ASSERT_NE(signUp, nullptr);
    engine().tap(centreOf(*signUp->getParent()));
    // The key has to be percent-encoded: "+" becomes %2B, the space %20 and "&" %26. Sent as it
    // is, the "&" would end the parameter early and the "+" could be read as a space.
    EXPECT_EQ(opened, std::vector<std::string>{"https://site.example/timetable?lesson_id=3&"
                                               "autologin_key=k3y%2Ba%20b%26c"});
    // The fragment is made of characters that encoding leaves alone, so it would be found in both
    // the raw and the encoded form of the key.
    EXPECT_FALSE(log.containsFragment("k3y"));
    // Signing up only opens the timetable; unlike skipping, it leaves the lesson unfinished.
    EXPECT_FALSE(LessonHelper::isFinishedLessonID(kCourse, 3));
    // The opener refers to the local `opened`, so it must not stay installed after the test
    // returns.
    engine::Application::getInstance().setUrlOpener(nullptr);
}

TEST_F(LessonListTest, OnlyATouchEndActs) {
    openTheme(0);
    for (const TouchEventType type :
         {TouchEventType::BEGAN, TouchEventType::MOVED, TouchEventType::CANCELED}) {
        list()->touchBackEvent(card(1), type);
    }
    EXPECT_EQ(findPopup<InfoView>(), nullptr);
}

TEST_F(LessonListTest, OpensScrolledToTheCurrentLessonButNeverPastTheEnd) {
    std::string lessons;
    for (int i = 1; i <= 40; ++i) {
        // The std::string around the comma is needed, because two character literals cannot be
        // joined with "+". The ids run from 101 to 140 and the numbers from 1 to 40.
        lessons += std::string(i > 1 ? "," : "") + R"({"lesson_id": )" + std::to_string(100 + i) +
                   R"(, "num": ")" + std::to_string(i) + R"(", "lesson_name": "Урок )" +
                   std::to_string(i) +
                   R"(", "grammar": "grammar", "is_test": 0, "is_blocked": false})";
    }
    loadCourse("long",
               R"({"blocks": [{"n": 0, "title": "Длинная тема", "lessons": [)" + lessons + "]}]}");
    LessonHelper::setCurrentCourseKEY("long");
    struct Case {
        std::string name;
        int current;
        int cardsAbove;  // -1: at the end
    };
    // A current lesson of -1 stands for none. Lesson 139 has 38 cards above it, too many to scroll
    // past with so little left below, so the list stops at its end.
    const std::vector<Case> cases = {
        {"no current lesson: the top", -1, 0},
        {"the first lesson: the top", 101, 0},
        {"the tenth lesson takes the first card's place", 110, 9},
        {"near the end: the end", 139, -1},
        {"a lesson not in the theme: the top", 999, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no restart between rows: each one overwrites the current lesson and builds a
        // new scene, so the scroll view is fetched again too.
        LessonHelper::setCurrentLessonID("long", c.current);
        LessonHelper::setCurrentCategoryN("long", 0);
        SceneManager::replaceScene(SceneType::LessonList);
        engine().advanceFrames(2);
        engine::ScrollView* scroll = list()->getScrollView();
        const float view = scroll->getContentSize().height;
        const float content = scroll->getInnerContainerSize().height;
        ASSERT_GT(content, view);
        // The container is at 0 when scrolled to the end and at view - content at the top. With a
        // view of 1000, content of 5000 and nine cards of 160 above, the position is 1000 - 5000 +
        // 1440 = -2560.
        float expected = 0;
        if (c.cardsAbove >= 0) {
            float above = 0;
            for (int i = 1; i <= c.cardsAbove; ++i) {
                above += static_cast<float>(lessonCard(100 + i)->getCardHeight());
            }
            expected = view - content + above;
        }
        EXPECT_FLOAT_EQ(scroll->getInnerContainerPosition().y, expected);
    }
}

TEST_F(LessonListTest, OnlyCardsInsideTheViewAreDrawn) {
    std::string lessons;
    for (int i = 1; i <= 40; ++i) {
        lessons += std::string(i > 1 ? "," : "") + R"({"lesson_id": )" + std::to_string(100 + i) +
                   R"(, "num": ")" + std::to_string(i) +
                   R"(", "lesson_name": "Урок", "grammar": "g",
                   "is_test": 0, "is_blocked": false})";
    }
    loadCourse("long", R"({"blocks": [{"n": 0, "title": "Тема", "lessons": [)" + lessons + "]}]}");
    LessonHelper::setCurrentCourseKEY("long");
    LessonHelper::setCurrentCategoryN("long", 0);
    SceneManager::replaceScene(SceneType::LessonList);
    engine().advanceFrames(1);
    engine::ScrollView* scroll = list()->getScrollView();
    // Works out from the world boxes which cards reach into the view and compares that with their
    // visible flag. A card that merely touches an edge counts as outside. The ids returned are in
    // list order, so the front and back are the top and bottom cards on show.
    const auto visibleCards = [&] {
        std::vector<int> shown;
        const float view = scroll->getContentSize().height;
        for (int id = 101; id <= 140; ++id) {
            ZintraLesson* lesson = lessonCard(id);
            const engine::Rect box = lesson->getWorldBoundingBox();
            const bool inside = box.getMaxY() > scroll->getWorldBoundingBox().getMinY() &&
                                box.getMinY() < scroll->getWorldBoundingBox().getMinY() + view;
            EXPECT_EQ(lesson->isVisible(), inside) << id;
            if (lesson->isVisible()) {
                shown.push_back(id);
            }
        }
        return shown;
    };
    std::vector<int> shown = visibleCards();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 101);
    EXPECT_LT(shown.size(), 40u);

    scroll->jumpToBottom();
    // Visibility is brought up to date with the frame, so one has to pass after the jump.
    engine().advanceFrames(1);
    shown = visibleCards();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 140);
    EXPECT_FALSE(lessonCard(101)->isVisible());
}

TEST_F(LessonListTest, ThemeOutOfRangeOrEmptyGivesAnEmptyWhiteList) {
    loadCourse("empty", R"({"blocks": [{"n": 0, "title": "Пустая тема", "lessons": []}]})");
    LessonHelper::setCurrentCourseKEY("empty");
    // Theme 0 exists but has no lessons, 5 is past the last theme and -1 before the first. All
    // three must give a list without header or children, and theme 0 still shows its own title.
    for (const int theme : {0, 5, -1}) {
        SCOPED_TRACE(theme);
        LessonHelper::setCurrentCategoryN("empty", theme);
        SceneManager::replaceScene(SceneType::LessonList);
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(list()->getHeader(), nullptr);
        EXPECT_TRUE(list()->getScrollView()->getInnerContainer()->getChildren().empty());
        auto* title = static_cast<engine::Label*>(list()->getTitleBar()->getChildByName("title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getString(), theme == 0 ? "Пустая тема" : "");
    }
}

TEST_F(LessonListTest, CourseKeyThatLeavesTheResourcesShowsTheFirstCoursePicture) {
    // A picture of its own outside the resources, where a key with "../" or "/" would lead.
    testing_support::TempDir outside;
    const std::string suffix = ScreenConfig::isLowres() ? "_lr" : "";
    const std::string own = outside.file("evil_preview" + suffix + "/theme-1.png");
    std::filesystem::create_directories(outside.file("evil_preview" + suffix));
    const std::string resource =
        engine::FileSystem::getInstance().fullPathForFilename("bueOval.png");
    // A real picture is copied there so that the file exists and could be loaded. The fallback
    // must then come from the key itself, not from a missing file.
    std::filesystem::copy_file(resource, own);
    const std::string folder = outside.path().substr(1);  // without its leading "/"
    // As many steps up as the resource folders are deep: from any of them to the root.
    std::string up;
    // One step up is added for each "/" in the full path. For "/a/b/res/x.png" that is four, one
    // more than "/a/b/res" needs, and extra steps at the root stay at the root.
    for (const char c : resource) {
        up += c == '/' ? "../" : "";
    }
    const std::string json =
        R"({"blocks": [{"n": 0, "title": "Тема", "lessons": [{"lesson_id": 1, "num": "1",
        "lesson_name": "Урок", "grammar": "g", "is_test": 0, "is_blocked": false}]}]})";
    // The first key climbs out of the resource folder and the second is an absolute path; both
    // lead to the picture made above. The list has to show the first course's picture for either
    // of them.
    for (const std::string& key : {up + folder + "evil", "/" + folder + "evil"}) {
        SCOPED_TRACE(key);
        loadCourse(key, json);
        LessonHelper::setCurrentCourseKEY(key);
        LessonHelper::setCurrentCategoryN(key, 0);
        SceneManager::replaceScene(SceneType::LessonList);
        engine().advanceFrames(1);
        const engine::Node* picture =
            list()->getScrollView()->getInnerContainer()->getChildByName("theme_picture");
        EXPECT_TRUE(showsPicture(picture, "class1_preview" + suffix + "/theme-1.png"));
    }
}

TEST_F(LessonListTest, BackReturnsToTheThemeList) {
    openTheme(0);
    engine().pressBack();
    // No frame is advanced by the test after the key press, so the scene type must already have
    // changed when pressBack() returns.
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CategoryList);
}

}  // namespace
