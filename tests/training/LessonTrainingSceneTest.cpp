/*
 * Plays lessons through the training scene from JSON built here and checks which items appear, how
 * errors count, what is stored and what follows the end. `prepare()` writes the user file, builds
 * the base scene, caches the lesson document and sets the current knowledge; `open()` comes after
 * it, because the scene takes all of this from shared state. Mode 0 is an ordinary run, which
 * counts no errors; the other modes are graded, for the last knowledge of an ordinary lesson and
 * for test lessons. A graded run keeps its item index and errors in SettingsStore so that it can
 * be resumed, and a finished run puts its rank into the queue of SynchProgressManager. Tests that
 * loop over cases call `TearDown()` and `SetUp()` themselves to start clean.
 */
#include "training/LessonTrainingScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ScreenTestEnvironment.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "feedback/AnalyticsHelper.h"
#include "feedback/FeedbackView.h"
#include "media/LessonDownloader.h"
#include "progress/LessonHelper.h"
#include "progress/SynchProgressManager.h"
#include "training/LessonEndView.h"
#include "training/ZintraButtonList.h"
#include "training/ZintraPhraseLink.h"
#include "ui/ZintraButton.h"

namespace {

// `lessonDocument()` writes the same number as literal text, so the two have to change together.
constexpr int kLessonId = 501;
const char* const kCourse = "class1";

// One exercise element of a lesson document; `item` is one entry of its "data" array, or
// empty for an element without items.
std::string element(const std::string& type, const std::string& item,
                    const std::string& question = "Выберите") {
    // The items sit under a key named after the type, as in "data":{"select":[...]}. An empty
    // `item` leaves out the whole "data" object, which makes the element unreadable, unlike an
    // empty list.
    std::string data = item.empty() ? "" : ",\"data\":{\"" + type + "\":[" + item + "]}";
    // The question is also part of the sound's address, so elements with the same question share
    // one sound. Text goes in without escaping, so a question must not contain quotes or
    // backslashes.
    return "{\"id\":\"1\",\"type\":\"" + type + "\",\"question\":\"" + question +
           "\",\"question_voice_url\":\"http://127.0.0.1:1/q/" + question + ".m4a\"" + data + "}";
}

// A choice whose right option is "yes" and wrong one "no".
std::string choice(const std::string& question = "Выберите") {
    return element("select",
                   R"({"answers":[{"text":"yes","is_right":1},{"text":"no","is_right":0}]})",
                   question);
}

// Each inner list is one knowledge, and its ids count up from 5011. With `isTest` 0, the last
// knowledge is still played as a graded run, so a test of an ordinary run needs a further
// knowledge behind the one it plays.
std::string lessonDocument(int isTest, const std::vector<std::vector<std::string>>& knowledges) {
    std::string list;
    for (size_t k = 0; k < knowledges.size(); ++k) {
        std::string tests;
        for (const std::string& test : knowledges[k]) {
            tests += (tests.empty() ? "" : ",") + test;
        }
        list += std::string(k == 0 ? "" : ",") + "{\"id\":\"" + std::to_string(5010 + k + 1) +
                "\",\"lesson_id\":\"501\",\"test\":[" + tests + "]}";
    }
    return "{\"id\":\"501\",\"is_test\":" + std::to_string(isTest) +
           ",\"num\":\"3\",\"lesson_name\":\"Глагол to be\",\"knowledges\":[" + list + "]}";
}

class LessonTrainingSceneTest : public ScreenTestEnvironment {
protected:
    // A signed-in learner (a staff account with `admin`) at knowledge `knowledge` of the
    // lesson `document`, which the API client has in its cache.
    void prepare(const std::string& document, int knowledge, bool admin = false) {
        auto& files = engine::FileSystem::getInstance();
        const std::string folder = writablePath() + "current_user_data_cache/";
        files.createDirectory(folder);
        // Written before anything asks the API client for its user. The ID 7 is also part of the
        // keys in `stored()` and `store()`, which would miss the scene's values if it differed.
        files.writeStringToFile(
            std::string("{\"ID\":7,\"is_admin\":") + (admin ? "true" : "false") + "}",
            folder + "user_data.json");
        buildBaseScene();
        ApiManager::getInstance()->saveLessonData(document, kLessonId);
        bool loaded = false;
        ApiManager::getInstance()->requestLesson(
            std::to_string(kLessonId), [&loaded] { loaded = true; }, [] {});
        // Read straight after the request with no time advanced, so this holds just when the
        // lesson came from the cache. On failure it leaves `prepare()`, not the test.
        ASSERT_TRUE(loaded);
        LessonHelper::setCurrentCourseKEY(kCourse);
        LessonHelper::setCurrentLessonID(kCourse, kLessonId);
        LessonHelper::setCurrentKnowledgeIndex(kCourse, kLessonId, knowledge);
    }

    LessonTrainingScene* open() {
        SceneManager::replaceScene(SceneType::LessonTrainingScene);
        // The scene manager owns the scene, so the pointer must not be used after the next
        // `replaceScene()`. It is null when the current scene is of another class.
        return dynamic_cast<LessonTrainingScene*>(SceneManager::getCurrScene());
    }

    // Taps the tile showing `text` on the current card, then lets its end run out.
    void answer(LessonTrainingScene& screen, const std::string& text) {
        answerTile(screen.getCurrentCard(), text);
    }

    static int stored(const std::string& suffix, int knowledge) {
        // -100 stands for a key that was never written, so it can be told from a stored 0 and from
        // the small negative values some cases store.
        return engine::SettingsStore::getInstance().getInt(
            LessonTrainingScene::storageKey(kCourse, kLessonId, knowledge, 7) + suffix, -100);
    }
    static void store(const std::string& suffix, int knowledge, int value) {
        engine::SettingsStore::getInstance().setInt(
            LessonTrainingScene::storageKey(kCourse, kLessonId, knowledge, 7) + suffix, value);
    }
    static float syncedRank() {
        const auto& queue = SynchProgressManager::getInstance()->queue();
        // The newest entry of the queue, or -1, which no run can earn, when nothing was queued.
        return queue.empty() ? -1.0f : queue.back().completed_rank;
    }

    void TearDown() override {
        // The queue lives in a singleton. Dropping it keeps the ranks of one test or case away
        // from the next, which `syncedRank()` and the check for an empty queue depend on.
        SynchProgressManager::destroyInstance();
        ScreenTestEnvironment::TearDown();
    }
};

TEST_F(LessonTrainingSceneTest, OrdinaryKnowledgeCountsNoErrorsAndOffersToContinue) {
    // The second knowledge is never played; it keeps the first from being the last one, which
    // would make the run graded.
    prepare(lessonDocument(0, {{choice(), choice("Ещё")}, {choice()}}), 0);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getMode(), 0);
    EXPECT_EQ(screen->getKovo()->getSuffix(), "");
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 1 из 2: Выберите");
    EXPECT_EQ(screen->getSkipButton(), nullptr);

    // A wrong answer leaves the card in place, so the right one follows on the same item. In an
    // ordinary run the mistake is not counted, and the rank stays 1.
    answer(*screen, "no");
    answer(*screen, "yes");
    EXPECT_EQ(screen->getItemIndex(), 1);
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 2 из 2: Ещё");
    answer(*screen, "yes");
    EXPECT_TRUE(screen->isFinished());
    EXPECT_EQ(screen->getErrors(), 0);
    // The bar holds the zero-based number of the last step done: 1 after two items, and -1 before
    // the first answer.
    EXPECT_EQ(screen->getProgress()->getCurrent(), 1);
    EXPECT_FLOAT_EQ(syncedRank(), 1.0f);
    EXPECT_EQ(LessonHelper::getCurrentKnowledgeIndex(kCourse, kLessonId), 1);
    // Here the value counts knowledges passed, while the line above it names the one to play next;
    // after the first knowledge both are 1.
    EXPECT_EQ(LessonHelper::getKnowledgeIndex(kCourse, kLessonId), 1);
    EXPECT_NE(findText(*screen, "Продолжить обучение"), nullptr);
}

TEST_F(LessonTrainingSceneTest, LastKnowledgeCountsErrorsAndSyncsItsRank) {
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(choice("Вопрос" + std::to_string(i)));
    }
    prepare(lessonDocument(0, {{choice()}, items}), 1);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getMode(), 1);
    EXPECT_EQ(screen->getKovo()->getSuffix(), "3");
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Items 3, 6 and 9 get a wrong answer first: three errors in ten items, so the rank is 1 -
        // 3 / 10 = 0.7.
        if (i % 3 == 0 && i > 0) {
            answer(*screen, "no");
        }
        answer(*screen, "yes");
    }
    EXPECT_TRUE(screen->isFinished());
    EXPECT_EQ(screen->getErrors(), 3);
    EXPECT_FLOAT_EQ(syncedRank(), 0.7f);
    // The lesson's last knowledge: the next is the first, and every knowledge counts as passed.
    EXPECT_EQ(LessonHelper::getCurrentKnowledgeIndex(kCourse, kLessonId), 0);
    EXPECT_EQ(LessonHelper::getKnowledgeIndex(kCourse, kLessonId), 2);
    // An index equal to the number of items marks a completed run, which the next opening starts
    // afresh instead of resuming.
    EXPECT_EQ(stored("_index", 1), 10);
    EXPECT_EQ(stored("_errors", 1), 3);
    // The lesson results take over.
    engine().advanceSeconds(1);
    EXPECT_NE(findText(*SceneManager::getMainScene(), "Ошибок: 3 из 10"), nullptr);
}

TEST_F(LessonTrainingSceneTest, LeftGradedRunResumesOrRestarts) {
    prepare(lessonDocument(2, {{choice("1"), choice("2"), choice("3"), choice("4"), choice("5"),
                                choice("6")}}),
            0);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getMode(), 2);
    // One mistake on the first item, then three right answers: the stored place becomes index 3
    // with 1 error.
    answer(*screen, "no");
    answer(*screen, "yes");
    answer(*screen, "yes");
    answer(*screen, "yes");
    EXPECT_EQ(stored("_index", 0), 3);
    EXPECT_EQ(stored("_errors", 0), 1);

    // Back into the run: asked, and the bar shows the three answered steps.
    SceneManager::replaceScene(SceneType::LessonVideoScene);
    screen = open();
    ASSERT_NE(screen, nullptr);
    engine().advanceSeconds(1);
    EXPECT_NE(findText(*SceneManager::getMainScene(), "Продолжить экзамен?"), nullptr);
    // The run is restored under the question already, before it is answered, so "Продолжить" has
    // nothing left to change.
    EXPECT_EQ(screen->getItemIndex(), 3);
    EXPECT_EQ(screen->getErrors(), 1);
    // Three steps are done, numbered 0 to 2, while the item index names the next one, 3, titled as
    // question 4.
    EXPECT_EQ(screen->getProgress()->getCurrent(), 2);
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 4 из 6: 4");
    tapText("Продолжить");
    EXPECT_EQ(screen->getItemIndex(), 3);

    SceneManager::replaceScene(SceneType::LessonVideoScene);
    screen = open();
    ASSERT_NE(screen, nullptr);
    engine().advanceSeconds(1);
    tapText("Начать заново");
    EXPECT_EQ(screen->getItemIndex(), 0);
    EXPECT_EQ(screen->getErrors(), 0);
    EXPECT_EQ(screen->getProgress()->getCurrent(), 0);
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 1 из 6: 1");
    // Restarting writes zeros over the old place at once, without waiting for an answer; a place
    // merely left alone would still read 3 and 1.
    EXPECT_EQ(stored("_index", 0), 0);
    EXPECT_EQ(stored("_errors", 0), 0);
}

TEST_F(LessonTrainingSceneTest, StoredPlaceIsCheckedBeforeUse) {
    struct Case {
        const char* what;
        int index;
        int errors;
        int wantIndex;
        int wantErrors;
    };
    // With three items, index 3 is past the end and begins again with no errors. Errors are held
    // between 0 and the index, since an item adds at most one: 9 errors at index 2 become 2, and
    // -4 become 0. A negative index begins at 0 and drops its errors.
    const Case cases[] = {
        {"completed run starts afresh", 3, 1, 0, 0},
        {"errors above the index", 2, 9, 2, 2},
        {"negative errors", 1, -4, 1, 0},
        {"negative index", -2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        prepare(lessonDocument(1, {{choice("1"), choice("2"), choice("3")}}), 0);
        // Stored after the fixture is rebuilt and before the scene opens, which is when the place
        // is read.
        store("_index", 0, c.index);
        store("_errors", 0, c.errors);
        LessonTrainingScene* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getItemIndex(), c.wantIndex);
        EXPECT_EQ(screen->getErrors(), c.wantErrors);
        engine().advanceSeconds(1);
        // The offer to resume appears just where something is left to resume, so an index of 0
        // opens the run without asking.
        EXPECT_EQ(findText(*SceneManager::getMainScene(), "Продолжить экзамен?") != nullptr,
                  c.wantIndex > 0);
    }
}

// Items a learner cannot be shown: unreadable data, an unknown type, nothing to match, no right
// option, no word to place.
std::vector<std::string> unshowableItems() {
    // Tests depend on there being five items here, for instance in the item index at which the
    // first one that can be shown is expected.
    return {element("select", ""), element("big_text", "{}"),
            element("phrases_link", R"([{"first":"a"},{"second":"b"}])"),
            element("select", R"({"answers":[{"text":"a"}]})"),
            element("zintras", R"({"phrase":[]})")};
}

TEST_F(LessonTrainingSceneTest, OrdinaryRunPassesItemsThatCannotBeShownAsAnswered) {
    std::vector<std::string> items = unshowableItems();
    items.push_back(choice("Последний"));
    prepare(lessonDocument(0, {items, {choice()}}), 0);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // All five are passed while the scene opens. They keep their numbers as steps of the run, so
    // the choice is question 6 of 6 and the bar stands at 4.
    EXPECT_EQ(screen->getItemIndex(), 5);
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 6 из 6: Последний");
    EXPECT_EQ(screen->getProgress()->getCurrent(), 4);
    answer(*screen, "yes");
    EXPECT_TRUE(screen->isFinished());
    EXPECT_FLOAT_EQ(syncedRank(), 1.0f);
}

TEST_F(LessonTrainingSceneTest, GradedRunLeavesOutItemsThatCannotBeShown) {
    // With a single knowledge in the document, `is_test` 0 is graded too, since that knowledge is
    // the last one.
    for (int isTest : {0, 1}) {  // the last knowledge of a lesson; a test lesson
        SCOPED_TRACE(isTest);
        TearDown();
        SetUp();
        std::vector<std::string> items = unshowableItems();
        // Two unshowable items now stand before the first choice and three between the two
        // choices, so leaving items out is tried at the start and in the middle of the run.
        items.insert(items.begin() + 2, choice("Первый"));
        items.push_back(choice("Последний"));
        prepare(lessonDocument(isTest, {items}), 0);
        LessonTrainingScene* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->getMode(), 0);
        EXPECT_EQ(screen->getItemIndex(), 0);
        // Left-out items take no number: of seven items in the document the learner sees two,
        // counted 1 and 2.
        EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 1 из 2: Первый");
        EXPECT_EQ(screen->getProgress()->getCurrent(), -1);  // nothing answered yet
        answer(*screen, "no");
        answer(*screen, "yes");
        EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 2 из 2: Последний");
        EXPECT_EQ(stored("_index", 0), 1);
        answer(*screen, "yes");
        EXPECT_TRUE(screen->isFinished());
        EXPECT_EQ(screen->getErrors(), 1);
        // One error over the two shown items gives 0.5. Dividing by all seven would give about
        // 0.86.
        EXPECT_FLOAT_EQ(syncedRank(), 0.5f);
        engine().advanceSeconds(1);
        EXPECT_NE(findText(*SceneManager::getMainScene(), "Ошибок: 1 из 2"), nullptr);
    }
}

TEST_F(LessonTrainingSceneTest, MatchingWithoutLeftSidesIsShownAndCountsInAGradedRun) {
    // These pairs have their right-hand text but no picture. That is enough to show the card,
    // while a pair with a picture and no text, tested further down, makes a card with nothing to
    // finish.
    prepare(lessonDocument(
                2, {{element("phrase_img_link", R"([{"phrase":"mother"},{"phrase":"father"}])")}}),
            0);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 1 из 1: Выберите");
    auto* card = dynamic_cast<ZintraPhraseLink*>(screen->getCurrentCard());
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->getOptionButtons().size(), 2u);
    // A new card needs this time before it takes taps; without it the taps below would be lost.
    engine().advanceSeconds(0.6);
    for (const auto& button : card->getOptionButtons()) {
        engine().tap(centreOf(*button));
    }
    engine().advanceSeconds(0.5);
    EXPECT_TRUE(screen->isFinished());
    EXPECT_EQ(screen->getErrors(), 0);
    EXPECT_FLOAT_EQ(syncedRank(), 1.0f);
}

TEST_F(LessonTrainingSceneTest, GradedRunWithNothingToShowRecordsNothingAndLeadsBack) {
    for (int isTest : {0, 1, 2}) {
        SCOPED_TRACE(isTest);
        TearDown();
        SetUp();
        prepare(lessonDocument(isTest, {{choice()}, unshowableItems()}), 1);
        // One knowledge counts as passed beforehand, so the check below can tell an untouched
        // value from a completed lesson, which would store 2.
        LessonHelper::setKnowledgeIndex(kCourse, kLessonId, 1);
        LessonTrainingScene* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->getMode(), 0);
        engine().advanceSeconds(1);
        EXPECT_FALSE(screen->isFinished());
        EXPECT_NE(findText(*screen, "В этом уроке пока нет материалов"), nullptr);
        EXPECT_EQ(screen->getCurrentCard(), nullptr);
        // The rank of no items is 1, so results shown for this run would read "Прекрасно"; the run
        // has to stop before it is graded.
        EXPECT_EQ(findText(*SceneManager::getMainScene(), "Прекрасно"), nullptr);
        EXPECT_TRUE(SynchProgressManager::getInstance()->queue().empty());
        EXPECT_EQ(LessonHelper::getKnowledgeIndex(kCourse, kLessonId), 1);
        EXPECT_FALSE(LessonHelper::isFinishedLessonID(kCourse, kLessonId));
        // Nothing may reach the stored progress: no queued rank, no finished lesson and no
        // complete rank, or an empty test would open the way forward.
        EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(kLessonId), 0.0f);
        engine().pressBack();
        engine().advanceFrames(2);
        EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonVideoScene);
    }
}

TEST_F(LessonTrainingSceneTest,
       CardsWithNothingToFinishArePassedInOrdinaryRunsAndLeftOutOfGradedOnes) {
    struct Case {
        const char* type;
        const char* item;
    };
    const Case cases[] = {
        {"select_text", R"({"phrase":["I","am"]})"},    // no gap
        {"select_text", R"({"phrase":["I",[],"x"]})"},  // a gap without words
        {"listening", R"({"voice_phrases":[{"phrase":"Hi"}],"wrong":["x"]})"},  // no right word
        {"translate_text", R"({"right":[{"text":" "}]})"},                      // nothing to type
        {"phrases_link", R"([])"},                                              // no pairs
        {"phrase_img_link", R"([{"image_url":"a.jpg"}])"},  // no right-hand text
    };
    for (const Case& c : cases) {
        // The same document is played both ways. The second knowledge keeps the run with `is_test`
        // 0 ordinary.
        for (int isTest : {0, 2}) {
            SCOPED_TRACE(std::string(c.type) + " " + c.item + " is_test " + std::to_string(isTest));
            TearDown();
            SetUp();
            prepare(lessonDocument(isTest,
                                   {{element(c.type, c.item), choice("Последний")}, {choice()}}),
                    0);
            LessonTrainingScene* screen = open();
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->getErrors(), 0);
            if (isTest == 0) {
                // The ordinary run keeps the card as a step done without error, so the choice is
                // question 2 of 2 and the bar stands at 0.
                EXPECT_EQ(screen->getItemIndex(), 1);
                EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 2 из 2: Последний");
                EXPECT_EQ(screen->getProgress()->getCurrent(), 0);  // the first step, as right
            } else {
                // The graded run drops it before numbering, so the choice is question 1 of 1 and
                // nothing counts as answered.
                EXPECT_EQ(screen->getItemIndex(), 0);
                EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 1 из 1: Последний");
                EXPECT_EQ(screen->getProgress()->getCurrent(), -1);
            }
        }
    }
}

// A big-text element: each of its choice items shows the shared text above the card unless
// the text is voiced.
std::string bigText(const std::string& voice) {
    // The element holds two entries under "select" and so gives two items of the run. `voice` is
    // "on" or "off" and decides whether the text is shown.
    return R"({"id":"7","type":"big_text","question":"Прочитайте","data":{"big_text":{)"
           R"("text":"Anna: Hello!","text_voice":")" +
           voice + R"(","tests":{"select":[)" +
           R"({"answers":[{"text":"yes","is_right":1}]},{"answers":[{"text":"yes","is_right":1}]})" +
           "]}}}}";
}

TEST_F(LessonTrainingSceneTest, BigTextStandsAboveEachOfItsItemsUnlessVoiced) {
    prepare(lessonDocument(0, {{bigText("off"), bigText("on")}, {choice()}}), 0);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // Two elements with two items each make four cards: the text that is not voiced stands on the
    // first two, and the voiced one leaves the last two without it.
    for (const char* want : {"Anna: Hello!", "Anna: Hello!", "", ""}) {
        SCOPED_TRACE(screen->getItemIndex());
        ASSERT_NE(screen->getCurrentCard(), nullptr);
        EXPECT_EQ(screen->getCurrentCard()->getBigText(), want);
        EXPECT_EQ(findText(*screen->getCurrentCard(), "Hello!") != nullptr, *want != '\0');
        // `skip()` works for this ordinary learner as well; what a staff account adds is the
        // button for it.
        screen->skip();
    }
    EXPECT_TRUE(screen->isFinished());
}

TEST_F(LessonTrainingSceneTest, KnowledgeOfUnshowableItemsEndsAtOnce) {
    prepare(lessonDocument(0, {{element("listening", R"({"wrong":["x"]})")}, {choice()}}), 0);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // The one item is passed during opening, so the run ends without a tap and offers to continue.
    // A graded run in the same state stays unfinished.
    EXPECT_TRUE(screen->isFinished());
    EXPECT_NE(findText(*screen, "Продолжить обучение"), nullptr);
}

TEST_F(LessonTrainingSceneTest, EachItemCountsOnceWhoeverReportsIt) {
    prepare(lessonDocument(1, {{choice("1"), choice("2"), choice("3"), choice("4")}}), 0, true);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->getSkipButton(), nullptr);
    // Unlike `answer()`, this does not wait for the card's end after the tap, so a test can step
    // in while the end is still pending.
    auto tapYes = [&] {
        engine().advanceSeconds(0.6);
        auto* card = dynamic_cast<ZintraButtonList*>(screen->getCurrentCard());
        ASSERT_NE(card, nullptr);
        for (const auto& tile : card->getTiles()) {
            if (tile->getTitle()->getString() == "yes") {
                engine().tap(centreOf(*tile));
            }
        }
    };
    // The overlay and the card's own end of sound: the first one counts.
    tapYes();
    ASSERT_NE(screen->getNextOverlay(), nullptr);
    // A tap on the overlay moves on at once, while the first card's own end is still to come.
    engine().tap({100, 100});
    EXPECT_EQ(screen->getNextOverlay(), nullptr);
    EXPECT_EQ(screen->getItemIndex(), 1);
    engine().advanceSeconds(0.5);
    // In the half second above the first card's end falls due. Counted again, it would put the
    // index at 2 and pass over an item nobody answered.
    EXPECT_EQ(screen->getItemIndex(), 1);
    // The card's check alone.
    tapYes();
    engine().advanceSeconds(0.5);
    EXPECT_EQ(screen->getItemIndex(), 2);
    // SKIP, for staff, while the card waits for its answer; the dropped card stays silent.
    engine().tap(centreOf(*screen->getSkipButton()));
    EXPECT_EQ(screen->getItemIndex(), 3);
    engine().advanceSeconds(0.5);
    // The skipped card was dropped unanswered. If it could still report, the index would move past
    // 3 here.
    EXPECT_EQ(screen->getItemIndex(), 3);
    EXPECT_EQ(screen->getProgress()->getCurrent(), 2);
    EXPECT_EQ(screen->getErrors(), 0);
}

TEST_F(LessonTrainingSceneTest, StaffSkipPassesEachItemAsRightUpToTheResults) {
    prepare(lessonDocument(2, {{choice("1"), choice("2")}}), 0, true);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // The button outlives the change of item, so the same pointer serves for both taps.
    ZintraButton* skip = screen->getSkipButton();
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->getTitleText(), "SKIP");
    // Anchored at its right middle, 100 from the right edge and 400 up.
    EXPECT_FLOAT_EQ(
        skip->getPosition().x + skip->getContentSize().width * (1 - skip->getAnchorPoint().x),
        screen->getContentSize().width - 100);
    EXPECT_FLOAT_EQ(skip->getPosition().y, 400);
    EXPECT_FLOAT_EQ(skip->getAnchorPoint().y, 0.5f);
    engine().tap(centreOf(*skip));
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 2 из 2: 2");
    engine().tap(centreOf(*skip));
    EXPECT_TRUE(screen->isFinished());
    // The index equals the number of items once the run is over. A further call must neither raise
    // it nor queue a second result.
    screen->skip();  // after the end: nothing more to pass
    EXPECT_EQ(screen->getItemIndex(), 2);
    EXPECT_EQ(screen->getErrors(), 0);
    EXPECT_FLOAT_EQ(syncedRank(), 1.0f);
    engine().advanceSeconds(1);
    EXPECT_NE(findText(*SceneManager::getMainScene(), "Ошибок: 0 из 2"), nullptr);
}

TEST_F(LessonTrainingSceneTest, SharedQuestionPlaysItsSoundOnce) {
    // The first two items share a question and with it a sound address; the third has its own.
    prepare(lessonDocument(0, {{choice("Общий"), choice("Общий"), choice("Другой")}}), 0);
    for (const char* question : {"Общий", "Другой"}) {
        LessonDownloader::getInstance()->saveContent(
            kLessonId, std::string("http://127.0.0.1:1/q/") + question + ".m4a",
            std::string("sound"));
    }
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // A sound that starts shows up as one recorded `createWithFile` call, so the number of calls
    // is the number of plays.
    auto plays = [this] { return scripted.callsNamed("createWithFile").size(); };
    EXPECT_EQ(plays(), 1u);
    screen->skip();
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Вопрос 2 из 3: Общий");
    EXPECT_EQ(plays(), 1u);
    screen->skip();
    // The question changes with the third item, so its sound is the second one played; moving to
    // the second item added none.
    EXPECT_EQ(plays(), 2u);
}

TEST_F(LessonTrainingSceneTest, QuestionOfAnItemNotShownStillSoundsForTheItemsAfterIt) {
    struct Case {
        const char* what;
        int isTest;
        // In three cases this item has the question of the choice after it, and that sound is
        // heard once for both. In the unreadable case its question differs, so the path played
        // shows which of the two items was heard.
        std::string first;  // an item that is not shown
        const char* firstQuestion;
        const char* wantPlayed;  // the one question heard
    };
    const Case cases[] = {
        {"ordinary run, unknown type", 0, element("big_text", "{}", "Общий"), "Общий", "Общий"},
        {"ordinary run, nothing to finish", 0, element("zintras", R"({"phrase":[]})", "Общий"),
         "Общий", "Общий"},
        {"graded run, left out", 2, element("big_text", "{}", "Общий"), "Общий", "Общий"},
        // Unreadable data: nothing of the item, its sound neither.
        {"ordinary run, unreadable", 0, element("select", "", "Тихий"), "Тихий", "Общий"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        prepare(lessonDocument(c.isTest, {{c.first, choice("Общий")}, {choice()}}), 0);
        // Both sounds are stored, so a question that stays silent cannot be explained by a missing
        // file.
        for (const char* question : {c.firstQuestion, "Общий"}) {
            LessonDownloader::getInstance()->saveContent(
                kLessonId, std::string("http://127.0.0.1:1/q/") + question + ".m4a",
                std::string("sound"));
        }
        // Taken just before the scene opens, so calls recorded in earlier cases do not count
        // towards this one.
        const size_t before = scripted.callsNamed("createWithFile").size();
        LessonTrainingScene* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->getCurrentCard(), nullptr);
        const auto plays = scripted.callsNamed("createWithFile");
        ASSERT_EQ(plays.size(), before + 1);
        // The number of calls alone would not tell "Тихий" from "Общий", so the path, the last
        // argument of the call, is compared too.
        EXPECT_EQ(plays.back().args.back(),
                  LessonDownloader::getInstance()->getContentFullPath(
                      kLessonId, std::string("http://127.0.0.1:1/q/") + c.wantPlayed + ".m4a"));
    }
}

TEST_F(LessonTrainingSceneTest, FeedbackFormKnowsTheItem) {
    prepare(lessonDocument(0, {{choice("1"), choice("2")}, {choice()}}), 0);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->skip();
    screen->openFeedback();
    // The second call comes while the first form is open and must not add another; the count below
    // would be 2.
    screen->openFeedback();
    engine().advanceSeconds(1);
    int forms = 0;
    FeedbackView* form = nullptr;
    // Used as a walk over the whole tree: the callback returns false for every node, so the search
    // does not stop at the first form.
    SceneManager::getMainScene()->findDescendant([&](const engine::Node& node) {
        if (auto* view = dynamic_cast<const FeedbackView*>(&node)) {
            ++forms;
            form = const_cast<FeedbackView*>(view);
        }
        return false;
    });
    ASSERT_EQ(forms, 1);
    EXPECT_TRUE(form->isFromTraining);
    // Zero-based, so 1 is the second item, reached by the `skip()` above. The atom id is that of
    // the first knowledge, 5010 + 0 + 1.
    EXPECT_EQ(form->testIndex, 1);
    EXPECT_EQ(form->atomId, 5011);
    form->close();
    engine().advanceSeconds(1);
    EXPECT_FALSE(FeedbackView::isShown());
    EXPECT_EQ(screen->getItemIndex(), 1);
}

TEST_F(LessonTrainingSceneTest, SixthItemReportsCourseActivation) {
    std::vector<std::string> items;
    for (int i = 0; i < 7; ++i) {
        items.push_back(choice(std::to_string(i)));
    }
    prepare(lessonDocument(0, {items, {choice()}}), 0);
    // The lesson last reported is kept in a static field. -1 matches no lesson, so a report from
    // an earlier test cannot hold back this one.
    AnalyticsHelper::last_sended_activation_lesson_id = -1;
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    auto activations = [this] {
        size_t count = 0;
        for (const auto& call : scripted.callsNamed("sendExponeaEvent")) {
            // The check for empty arguments comes first, as the first argument is read after it;
            // the comparison adds 1 or 0.
            count += !call.args.empty() && call.args[0] == "activation";
        }
        return count;
    };
    // Items 0 to 4 are passed, and before each skip nothing has been reported. Arriving at index
    // 5, the sixth item, sends the event, and the seventh does not send it again.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(activations(), 0u);
        screen->skip();
    }
    EXPECT_EQ(screen->getItemIndex(), 5);
    EXPECT_EQ(activations(), 1u);
    screen->skip();
    EXPECT_EQ(activations(), 1u);
}

// With 60 tiles scrolled under the header, taps on the progress bar and the board reach no
// tile; a tile in sight still answers.
TEST_F(LessonTrainingSceneTest, TapsOnTheHeaderReachNoTileScrolledUnderIt) {
    // One right answer and 59 wrong ones, enough tiles for the list to reach beyond the scroll
    // view.
    std::string answers = R"({"text":"yes","is_right":1})";
    for (int i = 1; i < 60; ++i) {
        answers += R"(,{"text":"wrong answer )" + std::to_string(i) + R"(","is_right":0})";
    }
    prepare(lessonDocument(0, {{element("select", "{\"answers\":[" + answers + "]}")}}), 0);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    engine().advanceSeconds(0.6);  // the slot becomes active
    auto* card = dynamic_cast<ZintraButtonList*>(screen->getCurrentCard());
    ASSERT_NE(card, nullptr);
    screen->getScroll()->jumpToBottom();
    // The jump needs a frame to take effect before the world positions below are read.
    engine().advanceFrames(1);

    const engine::Rect view = screen->getScroll()->getWorldBoundingBox();
    const engine::Rect bar = screen->getProgress()->getWorldBoundingBox();
    int hidden = 0;
    for (const auto& tile : card->getTiles()) {
        const engine::Vec2 centre = centreOf(*tile);
        // y grows upwards, so a centre above the view's upper edge lies under the header. Tiles at
        // or below that edge, and those that are not movable, are passed over.
        if (centre.y <= view.getMaxY() || !tile->movable) {
            continue;
        }
        // Under the progress bar or the board: the tap is the header's.
        SCOPED_TRACE(tile->getTitle()->getString());
        ++hidden;
        engine().tap(centre);
        engine().advanceSeconds(0.2);
        // A wrong tile that got the tap would set the error and the right one would end the card,
        // so both are checked whichever tile lies here.
        EXPECT_FALSE(card->getHasError());
        EXPECT_FALSE(card->getIsDone());
        EXPECT_TRUE(tile->movable);
    }
    // Without this, a layout that hides no tile would pass the test with the loop having checked
    // nothing.
    EXPECT_GT(hidden, 0);
    bool barCovered = false;
    for (const auto& tile : card->getTiles()) {
        barCovered = barCovered || bar.containsPoint(centreOf(*tile));
    }
    // Hidden tiles might all lie under the board, so this makes sure that at least one centre
    // falls on the progress bar itself.
    EXPECT_TRUE(barCovered) << "no tile lies under the progress bar";

    // A tile in sight is answered as always: right or wrong, the card knows.
    for (const auto& tile : card->getTiles()) {
        if (tile->movable && view.containsPoint(centreOf(*tile))) {
            engine().tap(centreOf(*tile));
            engine().advanceSeconds(0.2);
            EXPECT_TRUE(card->getHasError() || card->getIsDone());
            // One answer is enough, and it changes the state of the card, so the remaining tiles
            // are not tried.
            break;
        }
    }
}

TEST_F(LessonTrainingSceneTest, LessonMissingFromTheCacheGivesAnEmptyScreen) {
    // `prepare()` is left out on purpose for this test: lesson 999 is set as current while no
    // document was cached for it.
    buildBaseScene();
    LessonHelper::setCurrentCourseKEY(kCourse);
    LessonHelper::setCurrentLessonID(kCourse, 999);
    LessonTrainingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getTitleLabel(), nullptr);
    EXPECT_EQ(screen->getScroll(), nullptr);
    // Runs frames on a screen without title, scroll or card, so updates have to cope with those
    // being null.
    engine().advanceSeconds(1);
}

TEST_F(LessonTrainingSceneTest, StoredKeysOfDifferentRunsDiffer) {
    // Joined without separators, the first two pairs of keys would all read "c1125": lesson 1 with
    // knowledge 12, lesson 11 with knowledge 2, and course "c1" with lesson 1. Runs sharing a key
    // would resume at each other's place.
    EXPECT_NE(LessonTrainingScene::storageKey("c", 1, 12, 5),
              LessonTrainingScene::storageKey("c", 11, 2, 5));
    EXPECT_NE(LessonTrainingScene::storageKey("c1", 1, 2, 5),
              LessonTrainingScene::storageKey("c", 11, 2, 5));
    EXPECT_EQ(LessonTrainingScene::storageKey("c", 1, 2, 5),
              LessonTrainingScene::storageKey("c", 1, 2, 5));
}

TEST(LessonTrainingRankTest, ShareOfItemsWithoutErrorAndOneForNoItems) {
    EXPECT_FLOAT_EQ(LessonEndView::rankOf(3, 10), 0.7f);
    EXPECT_EQ(LessonEndView::rankOf(0, 4), 1.0f);
    EXPECT_EQ(LessonEndView::rankOf(0, 0), 1.0f);
    EXPECT_FALSE(std::isnan(LessonEndView::rankOf(0, 0)));
    // Compared exactly, where EXPECT_FLOAT_EQ would accept neighbouring values. The grade limit
    // lies right beside this rank, so a float one step higher could change the grade.
    EXPECT_EQ(LessonEndView::rankOf(1, 10), 1.0f - 1.0f / 10.0f);
}

}  // namespace
