#include "lesson/LessonVideoScene.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>
#include <string>

#include "ScreenTestEnvironment.h"
#include "ScriptedVideoBackend.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"
#include "feedback/FeedbackView.h"
#include "lesson/KnowledgeWordPopup.h"
#include "media/LessonDownloader.h"
#include "progress/LessonHelper.h"
#include "progress/SynchProgressManager.h"
#include "support/Wait.h"
#include "training/LessonEndView.h"
#include "ui/TopProgress.h"

namespace {

using Document = rapidjson::Document;

std::string catalogFile(const std::string& name) {
    return engine::FileSystem::getInstance().getStringFromFile(
        ZINTRA_BINARY_DIR "/content/catalog/" + name);
}

// A lesson document of the sample course as the server serves it: its media addresses made
// absolute (the catalogue's are paths on the server).
std::string servedLesson(int lessonId) {
    std::string text = catalogFile("lessons/" + std::to_string(lessonId) + ".json");
    const std::string path = "\"/media/";
    const std::string served = "\"http://127.0.0.1:1/media/";
    for (size_t at = text.find(path); at != std::string::npos;
         at = text.find(path, at + served.size())) {
        text.replace(at, path.size(), served);
    }
    return text;
}

// The lesson video screen on the sample course's documents, taken from the API client's
// cache (no server answers), with a video backend the test drives.
class LessonVideoSceneTest : public ScreenTestEnvironment {
protected:
    void SetUp() override {
        ScreenTestEnvironment::SetUp();
        buildBaseScene();
    }

    // Makes `lessonId` of theme `theme` of "class1" current, its document edited by `edit`.
    void useLesson(int theme, int lessonId, const std::function<void(Document&)>& edit = {}) {
        ApiManager* api = ApiManager::getInstance();
        api->saveCourseData(catalogFile("levels/class1.json"), "class1");
        api->requestCourse(
            "class1", [] {}, [] {});
        Document lesson;
        lesson.Parse(servedLesson(lessonId).c_str());
        ASSERT_TRUE(lesson.IsObject());
        if (edit) {
            edit(lesson);
        }
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        lesson.Accept(writer);
        api->saveLessonData(text.GetString(), lessonId);
        LessonHelper::setCurrentCourseKEY("class1");
        LessonHelper::setCurrentCategoryN("class1", theme);
        LessonHelper::setCurrentLessonID("class1", lessonId);
    }

    LessonVideoScene* open() {
        SceneManager::replaceScene(SceneType::LessonVideoScene);
        engine().advanceFrames(2);
        return dynamic_cast<LessonVideoScene*>(SceneManager::getCurrScene());
    }

    // The first lesson's first knowledge, its only video at kStreamedUrl and none of the
    // lesson's media stored yet.
    LessonVideoScene* openStreamed() {
        ApiManager::destroyInstance();  // the edited document is read afresh
        LessonDownloader::getInstance()->removeCache(101);
        useLesson(0, 101, [](Document& lesson) {
            setText(lesson, 0, "video_url", kStreamedUrl);
            setText(lesson, 0, "video_url_low", "");
        });
        LessonHelper::setCurrentKnowledgeIndex("class1", 101, 0);
        return open();
    }
    static constexpr const char* kStreamedUrl = "http://host/l101k1.mp4";

    // The video plays at `ms`: one frame later the screen has seen it.
    void playAt(int64_t ms) {
        ASSERT_NE(ScriptedVideoBackend::latest(), nullptr);
        ScriptedVideoBackend::latest()->setPosition(ms);
        engine().advanceFrames(1);
    }

    static rapidjson::Value& knowledgeOf(Document& lesson, size_t index) {
        return lesson["knowledges"][static_cast<rapidjson::SizeType>(index)];
    }
    static void setText(Document& lesson, size_t index, const char* key, const std::string& text) {
        knowledgeOf(lesson, index)[key].SetString(
            text.c_str(), static_cast<rapidjson::SizeType>(text.size()), lesson.GetAllocator());
    }
    static void dropTests(Document& lesson, size_t index) {
        knowledgeOf(lesson, index)["test"].SetArray();
    }

    static bool loaderShown(const engine::Node& screen) {
        return screen.findDescendant(
                   [](const engine::Node& node) { return node.getName() == "loader"; }) != nullptr;
    }

    // Until the failed fetch (a real socket) has shown the no-network block.
    static bool showsDisconnect(const engine::Node& screen) {
        return testing_support::runMainThreadUntil(
            [&] { return findText(screen, "Нет сети") != nullptr; });
    }

    // The centre of a word of a board text: of its first text run.
    static engine::Vec2 wordCentre(const CustomZintraLabel& word) {
        return centreOf(*word.node->getChildren().front());
    }

    static size_t countPopups() {
        size_t count = 0;
        for (const auto& child : SceneManager::getMainScene()->getChildren()) {
            count += dynamic_cast<ZintraBasePopup*>(child.get()) != nullptr ? 1 : 0;
        }
        return count;
    }

    ScriptedVideoBackend::Installer videos;
};

TEST_F(LessonVideoSceneTest, BoardTextsAppearStrictlyAfterTheirSecondAndStackWithoutGaps) {
    useLesson(0, 101, [](Document& lesson) {
        setText(lesson, 0, "board_text1", "<c1>Hello!</c1> — Привет!");
        knowledgeOf(lesson, 0)["board_text1_appear_sec"].SetDouble(0.0);
        setText(lesson, 0, "board_text2", "");
        setText(lesson, 0, "board_text3", "<c1>Bye!</c1> — Пока!");
        knowledgeOf(lesson, 0)["board_text3_appear_sec"].SetDouble(2.0);
    });
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    const auto& texts = screen->getBoardTexts();
    ASSERT_EQ(texts.size(), 2u);  // the empty second text makes nothing
    // Text 3 directly under text 1, both from the area's top with the left margin.
    const float innerHeight = screen->getBoardArea()->getInnerContainer()->getContentSize().height;
    EXPECT_FLOAT_EQ(texts[0].label->getPosition().y + texts[0].label->getContentSize().height,
                    innerHeight);
    EXPECT_FLOAT_EQ(texts[1].label->getPosition().y + texts[1].label->getContentSize().height,
                    texts[0].label->getPosition().y);
    EXPECT_FLOAT_EQ(texts[0].label->getPosition().x, 100);
    EXPECT_EQ(texts[0].label->getFontSize(), static_cast<int>(110 * 1.35f));
    EXPECT_EQ(texts[1].label->getFontSize(), texts[0].label->getFontSize());

    // Playing at 0: not seen playing yet; nothing shows, the loader stays.
    playAt(0);
    EXPECT_FALSE(texts[0].shown);
    EXPECT_TRUE(loaderShown(*screen));
    EXPECT_FALSE(screen->getVideoButton()->isEnabled());

    playAt(100);
    EXPECT_TRUE(texts[0].shown);
    EXPECT_TRUE(texts[0].label->isVisible());
    EXPECT_FALSE(texts[1].shown);
    EXPECT_FALSE(loaderShown(*screen));
    EXPECT_TRUE(screen->getVideoButton()->isEnabled());

    playAt(2000);
    EXPECT_FALSE(texts[1].shown);
    playAt(2001);
    EXPECT_TRUE(texts[1].shown);
    engine().advanceSeconds(0.5);
    EXPECT_EQ(texts[1].label->getLabels().front()->getOpacity(), 255);

    // Paused, the texts stay; board texts never hide again.
    ScriptedVideoBackend::latest()->pause();
    playAt(0);
    EXPECT_TRUE(texts[0].shown && texts[1].shown);
}

TEST_F(LessonVideoSceneTest, ATallStackGrowsTheAreaAndMovesEveryTextUp) {
    std::string words;
    for (int i = 0; i < 60; ++i) {
        words += "hello world ";
    }
    useLesson(0, 101, [&](Document& lesson) {
        setText(lesson, 0, "board_text1", words);
        setText(lesson, 0, "board_text2", words);
        setText(lesson, 0, "board_text3", words);
    });
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    const auto& texts = screen->getBoardTexts();
    ASSERT_EQ(texts.size(), 3u);
    const float visible = screen->getBoardArea()->getContentSize().height;
    const float inner = screen->getBoardArea()->getInnerContainer()->getContentSize().height;
    float stack = 0;
    for (const auto& text : texts) {
        stack += text.label->getContentSize().height;
    }
    ASSERT_GT(stack, visible);
    EXPECT_FLOAT_EQ(inner, stack);
    EXPECT_FLOAT_EQ(texts[0].label->getPosition().y + texts[0].label->getContentSize().height,
                    inner);
    EXPECT_NEAR(texts[2].label->getPosition().y, 0, 0.01);
}

TEST_F(LessonVideoSceneTest, TextsOfOneBoardShareTheLargestSizeAtWhichTheyFit) {
    const std::string line = "<c1>And you?</c1> — А у тебя?";
    const std::string twoLines = "<c2>How are you?</c2>\n— Как дела?";
    std::string many;
    for (int i = 0; i < 60; ++i) {
        many += "hello world ";
    }
    struct Case {
        const char* name;
        std::string first, second, third;
        int size;  // before the scale factor; 0: smaller than the first size, fitting
    };
    const Case cases[] = {
        {"one text keeps the first size", line, "", "", 110},
        {"three texts that fit at the first size", line, line, line, 110},
        {"three texts that fit only smaller", twoLines, twoLines + "\n" + twoLines,
         twoLines + "\n" + twoLines, 0},
        {"texts too tall at any size scroll at the smallest", many, many, many, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApiManager::destroyInstance();  // the edited document is read afresh
        useLesson(0, 101, [&](Document& lesson) {
            setText(lesson, 0, "board_text1", c.first);
            setText(lesson, 0, "board_text2", c.second);
            setText(lesson, 0, "board_text3", c.third);
        });
        LessonVideoScene* screen = open();
        ASSERT_NE(screen, nullptr);
        const auto& texts = screen->getBoardTexts();
        ASSERT_FALSE(texts.empty());
        const int size = texts.front().label->getFontSize();
        float stack = 0;
        for (const auto& text : texts) {
            EXPECT_EQ(text.label->getFontSize(), size);
            stack += text.label->getContentSize().height;
        }
        const float visible = screen->getBoardArea()->getContentSize().height;
        if (c.size != 0) {
            EXPECT_EQ(size, static_cast<int>(static_cast<float>(c.size) * 1.35f));
        } else {
            EXPECT_LT(size, static_cast<int>(110 * 1.35f));
            EXPECT_GE(size, static_cast<int>(70 * 1.35f));
            EXPECT_LE(stack, visible);
        }
        EXPECT_EQ(stack > visible, c.size == 70);
    }
}

TEST_F(LessonVideoSceneTest, MainButtonTitleByLessonKindPositionAndTrainings) {
    struct Case {
        bool testOrExam;
        bool last;
        bool hasTests;
        const char* title;
    };
    const Case cases[] = {
        {true, false, true, "Начать экзамен"}, {true, true, false, "Начать экзамен"},
        {false, true, true, "Начать тест"},    {false, true, false, "Начать тест"},
        {false, false, false, "Продолжить"},   {false, false, true, "Тренироваться"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(LessonVideoScene::mainButtonTitle(c.testOrExam, c.last, c.hasTests), c.title);
    }

    // On the screen: a test or exam lesson is titled "Экзамен", has no knowledge bar and the
    // exam button; a lesson is titled "Урок" and has both.
    struct Screen {
        int theme;
        int lesson;
        const char* title;
        const char* button;
        bool bar;
    };
    for (const Screen& c :
         {Screen{0, 104, "Экзамен 4: Тест: знакомство", "Начать экзамен", false},
          Screen{0, 105, "Экзамен 5: Экзамен: знакомство", "Начать экзамен", false},
          Screen{0, 101, "Урок 1: Привет и пока", "Тренироваться", true},
          Screen{1, 111, "Урок 6: Я есть, ты есть", "Тренироваться", true}}) {
        SCOPED_TRACE(c.lesson);
        useLesson(c.theme, c.lesson);
        LessonHelper::setCurrentKnowledgeIndex("class1", c.lesson, 0);
        LessonVideoScene* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->getTitleBar(), nullptr);
        EXPECT_NE(findText(*screen->getTitleBar(), c.title), nullptr);
        ASSERT_NE(screen->getMainButton(), nullptr);
        EXPECT_EQ(screen->getMainButton()->getTitleText(), c.button);
        const bool bar = screen->findDescendant([](const engine::Node& node) {
            return dynamic_cast<const TopProgress*>(&node) != nullptr;
        }) != nullptr;
        EXPECT_EQ(bar, c.bar);
    }
}

TEST_F(LessonVideoSceneTest, OneShotTestFlagOpensTheLastKnowledgeOnceAndIsClearedEvenOnFailure) {
    useLesson(0, 101);
    LessonHelper::setCurrentKnowledgeIndex("class1", 101, 1);
    LessonHelper::_test_flag = true;
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(LessonHelper::_test_flag);
    EXPECT_EQ(screen->getKnowledgeIndex(), 3);
    EXPECT_EQ(screen->getMainButton()->getTitleText(), "Начать тест");
    screen = open();
    EXPECT_EQ(screen->getKnowledgeIndex(), 1);

    // A lesson that cannot be fetched still takes the flag, so it cannot reach another lesson.
    LessonHelper::setCurrentLessonID("class1", 4242);
    LessonHelper::_test_flag = true;
    screen = open();
    EXPECT_FALSE(LessonHelper::_test_flag);
    EXPECT_TRUE(showsDisconnect(*screen));
}

TEST_F(LessonVideoSceneTest, AStoredPositionOutsideTheLessonShowsItsFirstKnowledge) {
    useLesson(0, 101);
    LessonHelper::setCurrentKnowledgeIndex("class1", 101, 7);
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getKnowledgeIndex(), 0);
}

TEST_F(LessonVideoSceneTest, VideoSourceFollowsTheLowResolutionRuleAndTheStoredCopy) {
    LessonKnowledge knowledge;
    knowledge.video_url = "http://host/v.mp4";
    knowledge.video_url_low = "http://host/v_low.mp4";
    EXPECT_EQ(LessonVideoScene::videoUrlOf(knowledge, true), "http://host/v_low.mp4");
    EXPECT_EQ(LessonVideoScene::videoUrlOf(knowledge, false), "http://host/v.mp4");
    knowledge.video_url_low.clear();
    EXPECT_EQ(LessonVideoScene::videoUrlOf(knowledge, true), "http://host/v.mp4");

    // The screen is low-resolution once measured: an empty low address plays the normal one,
    // from its stored copy when there is one.
    useLesson(0, 101, [](Document& lesson) {
        setText(lesson, 0, "video_url", "http://host/l101k1.mp4");
        setText(lesson, 0, "video_url_low", "");
    });
    LessonHelper::setCurrentKnowledgeIndex("class1", 101, 0);
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getVideoSource(), "http://host/l101k1.mp4");
    EXPECT_EQ(ScriptedVideoBackend::latest()->source(), "http://host/l101k1.mp4");

    LessonDownloader::getInstance()->saveContent(101, "http://host/l101k1.mp4", "video bytes");
    screen = open();
    const std::string stored =
        LessonDownloader::getInstance()->getContentFullPath(101, "http://host/l101k1.mp4");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(screen->getVideoSource(), stored);

    // The end shows the restart button and sets the source again, so the next play starts over.
    ScriptedVideoBackend* video = ScriptedVideoBackend::latest();
    const int sources = video->sourcesSet();
    video->finish();
    EXPECT_TRUE(screen->getRestartButton()->isVisible());
    EXPECT_EQ(video->sourcesSet(), sources + 1);
    engine().tap(centreOf(*screen->getRestartButton()));
    engine().advanceFrames(1);
    EXPECT_TRUE(video->isPlaying());
    EXPECT_FALSE(screen->getRestartButton()->isVisible());
}

// The video began streaming before its download was done; once the stored copy has come, the
// next play takes it, where the video stood: paused half-way, or over again after its end.
TEST_F(LessonVideoSceneTest, AStreamedVideoGoesOnFromItsStoredCopyOnceThatHasCome) {
    const std::string url = kStreamedUrl;
    struct Case {
        const char* name;
        bool ended;        // played to its end, else paused at 4 s
        int64_t resumeAt;  // where the stored copy starts
    };
    for (const Case& c : {Case{"paused", false, 4000}, Case{"ended", true, 0}}) {
        SCOPED_TRACE(c.name);
        LessonVideoScene* screen = openStreamed();
        ASSERT_NE(screen, nullptr);
        ScriptedVideoBackend* video = ScriptedVideoBackend::latest();
        engine().advanceFrames(1);
        playAt(4000);
        ASSERT_EQ(video->source(), url);
        if (c.ended) {
            video->finish();
        } else {
            engine().tap(centreOf(*screen->getVideoButton()));
            engine().advanceFrames(1);
        }
        ASSERT_FALSE(video->isPlaying());
        EXPECT_EQ(video->source(), url);  // no stored copy yet

        LessonDownloader::getInstance()->saveContent(101, url, "video bytes");
        const std::string stored = LessonDownloader::getInstance()->getContentFullPath(101, url);
        ASSERT_FALSE(stored.empty());
        engine().tap(centreOf(c.ended ? *screen->getRestartButton() : *screen->getVideoButton()));
        engine().advanceFrames(1);
        EXPECT_TRUE(video->isPlaying());
        EXPECT_EQ(video->source(), stored);
        EXPECT_EQ(screen->getVideoSource(), stored);
        EXPECT_EQ(video->getCurrentTimeMs(), c.resumeAt);

        // Paused and played again, it stays on the stored copy where it is.
        video->setPosition(6000);
        const int sources = video->sourcesSet();
        engine().tap(centreOf(*screen->getVideoButton()));
        engine().advanceFrames(1);
        engine().tap(centreOf(*screen->getVideoButton()));
        engine().advanceFrames(1);
        EXPECT_EQ(video->sourcesSet(), sources);
        EXPECT_EQ(video->getCurrentTimeMs(), 6000);
    }
}

// A video that cannot play (not stored, the network gone): the loader goes, the no-network
// block takes the video's place, the board texts show and the trainings stay reachable; its
// retry plays again, from the stored copy when that has come meanwhile.
TEST_F(LessonVideoSceneTest, AVideoThatCannotPlayShowsTheNoNetworkBlockWithARetry) {
    const std::string url = kStreamedUrl;
    LessonVideoScene* screen = openStreamed();
    ASSERT_NE(screen, nullptr);
    ScriptedVideoBackend* video = ScriptedVideoBackend::latest();
    EXPECT_TRUE(loaderShown(*screen));
    EXPECT_EQ(screen->getVideoFailedLayout(), nullptr);

    video->fail();
    engine().advanceFrames(1);
    EXPECT_FALSE(loaderShown(*screen));
    engine::Node* block = screen->getVideoFailedLayout();
    ASSERT_NE(block, nullptr);
    EXPECT_NE(findText(*block, "Нет сети"), nullptr);
    EXPECT_NE(findText(*block, "Не удалось загрузить данные"), nullptr);
    // Where the video was, above the main button, which still leads on.
    const engine::Rect area = screen->getVideoPlayer()->getBoundingBox();
    EXPECT_TRUE(area.containsPoint(centreOf(*block)));
    EXPECT_FALSE(area.containsPoint(centreOf(*screen->getMainButton())));
    EXPECT_FALSE(screen->getVideoButton()->isEnabled());
    ASSERT_FALSE(screen->getBoardTexts().empty());
    for (const auto& board : screen->getBoardTexts()) {
        EXPECT_TRUE(board.shown);
    }

    LessonDownloader::getInstance()->saveContent(101, url, "video bytes");
    auto* retry = block->findDescendant([](const engine::Node& node) {
        return dynamic_cast<const engine::Button*>(&node) != nullptr;
    });
    ASSERT_NE(retry, nullptr);
    engine().tap(centreOf(*retry));
    engine().advanceFrames(1);
    EXPECT_EQ(screen->getVideoFailedLayout(), nullptr);
    EXPECT_TRUE(loaderShown(*screen));
    EXPECT_EQ(video->source(), LessonDownloader::getInstance()->getContentFullPath(101, url));
    EXPECT_TRUE(video->isPlaying());
    playAt(500);
    EXPECT_FALSE(loaderShown(*screen));
    EXPECT_TRUE(screen->getVideoButton()->isEnabled());
}

// A lesson document's video address that is not http(s) is never opened: no source reaches
// the player, the retry block shows with a log line, and its retry does not open it either.
TEST_F(LessonVideoSceneTest, OnlyHttpAddressesAndStoredCopiesArePlayed) {
    for (const char* address : {"file:///etc/passwd", "FILE:///dev/urandom", "/dev/urandom",
                                "../../user_data.json", "ftp://host/v.mp4", "http://"}) {
        SCOPED_TRACE(address);
        ApiManager::destroyInstance();
        useLesson(0, 101, [&](Document& lesson) {
            setText(lesson, 0, "video_url", address);
            setText(lesson, 0, "video_url_low", "");
        });
        LessonHelper::setCurrentKnowledgeIndex("class1", 101, 0);
        engine::LogCapture log;
        LessonVideoScene* screen = open();
        ASSERT_NE(screen, nullptr);
        ScriptedVideoBackend* video = ScriptedVideoBackend::latest();
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->sourcesSet(), 0);
        EXPECT_FALSE(video->isPlaying());
        EXPECT_TRUE(log.containsFragment("is neither stored nor an http(s) address; not played"));
        engine::Node* block = screen->getVideoFailedLayout();
        ASSERT_NE(block, nullptr);
        EXPECT_FALSE(loaderShown(*screen));
        auto* retry = block->findDescendant([](const engine::Node& node) {
            return dynamic_cast<const engine::Button*>(&node) != nullptr;
        });
        ASSERT_NE(retry, nullptr);
        engine().tap(centreOf(*retry));
        engine().advanceFrames(1);
        EXPECT_EQ(video->sourcesSet(), 0);
        EXPECT_NE(screen->getVideoFailedLayout(), nullptr);
        EXPECT_NE(screen->getMainButton(), nullptr);
    }
}

TEST_F(LessonVideoSceneTest, MainButtonLeadsToTrainingsOrTheNextKnowledgeAndGradesNothing) {
    struct Case {
        const char* name;
        int index;
        bool withTests;
        SceneType opens;
        int resumeAt;
    };
    const Case cases[] = {
        {"trainings", 1, true, SceneType::LessonTrainingScene, 1},
        {"next knowledge", 1, false, SceneType::LessonVideoScene, 2},
        // Nothing answered: on to the first knowledge, no results and nothing recorded.
        {"last without trainings", 3, false, SceneType::LessonVideoScene, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApiManager::destroyInstance();  // the edited document is read afresh
        useLesson(0, 101, [&](Document& lesson) {
            if (!c.withTests) {
                dropTests(lesson, static_cast<size_t>(c.index));
            }
        });
        LessonHelper::setCurrentKnowledgeIndex("class1", 101, c.index);
        LessonVideoScene* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->getKnowledgeIndex(), c.index);
        const size_t popupsBefore = countPopups();
        engine().tap(centreOf(*screen->getMainButton()));
        engine().advanceFrames(2);
        EXPECT_EQ(SceneManager::getCurrSceneType(), c.opens);
        EXPECT_EQ(LessonHelper::getCurrentKnowledgeIndex("class1", 101), c.resumeAt);
        EXPECT_EQ(countPopups(), popupsBefore);
        EXPECT_FALSE(LessonHelper::isFinishedLessonID("class1", 101));
        EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(101), 0.0f);
        EXPECT_EQ(LessonHelper::getKnowledgeIndex("class1", 101), 0);
        EXPECT_TRUE(SynchProgressManager::getInstance()->queue().empty());
        SceneManager::reset();
        buildBaseScene();
    }
}

TEST_F(LessonVideoSceneTest, StaffSkipLeadsToTheNextKnowledgeLearnersHaveNone) {
    useLesson(0, 101);
    LessonHelper::setCurrentKnowledgeIndex("class1", 101, 2);
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getSkipButton(), nullptr);
    EXPECT_EQ(findText(*screen, "SKIP"), nullptr);

    ApiManager::getInstance()->userInfo.is_admin = true;
    for (int expected : {3, 0}) {  // after the last knowledge, the first
        SCOPED_TRACE(expected);
        screen = open();
        ASSERT_NE(screen, nullptr);
        ZintraButton* skip = screen->getSkipButton();
        ASSERT_NE(skip, nullptr);
        EXPECT_EQ(skip->getTitleText(), "SKIP");
        // Anchored at its right middle, 100 from the right edge and 400 up, over the lower part.
        EXPECT_FLOAT_EQ(skip->getAnchorPoint().x, 1.0f);
        EXPECT_FLOAT_EQ(skip->getAnchorPoint().y, 0.5f);
        EXPECT_FLOAT_EQ(skip->getPosition().x, screen->getContentSize().width - 100);
        EXPECT_FLOAT_EQ(skip->getPosition().y, 400);
        engine().tap(centreOf(*skip));
        engine().advanceFrames(2);
        EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonVideoScene);
        EXPECT_EQ(LessonHelper::getCurrentKnowledgeIndex("class1", 101), expected);
        EXPECT_FALSE(LessonHelper::isFinishedLessonID("class1", 101));
        EXPECT_TRUE(SynchProgressManager::getInstance()->queue().empty());
    }
}

TEST_F(LessonVideoSceneTest, NoLessonOrNoKnowledgesNeverLeaveAnEndlessLoaderAndBackWorks) {
    // Lesson 103 of the sample course has no knowledges yet.
    useLesson(0, 103);
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(loaderShown(*screen));
    EXPECT_NE(findText(*screen, "В этом уроке пока нет материалов"), nullptr);
    EXPECT_EQ(screen->getMainButton(), nullptr);

    // A lesson nobody can fetch: the no-network block with a retry that asks again.
    LessonHelper::setCurrentLessonID("class1", 4242);
    screen = open();
    ASSERT_TRUE(showsDisconnect(*screen));
    EXPECT_FALSE(loaderShown(*screen));
    auto* retry = screen->findDescendant([](const engine::Node& node) {
        return dynamic_cast<const engine::Button*>(&node) != nullptr &&
               node.getParent() != nullptr &&
               ShellTestEnvironment::findText(*node.getParent(), "Нет сети") != nullptr;
    });
    ASSERT_NE(retry, nullptr);
    engine().tap(centreOf(*retry));
    EXPECT_TRUE(loaderShown(*screen));
    EXPECT_TRUE(showsDisconnect(*screen));

    engine().pressBack();
    engine().advanceFrames(1);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonList);
}

TEST_F(LessonVideoSceneTest, TappedEnglishWordPausesAndLooksItUpRussianWordDoesNothing) {
    useLesson(0, 101, [](Document& lesson) {
        setText(lesson, 0, "board_text1", "<c1>Hello!</c1> Привет");
        knowledgeOf(lesson, 0)["board_text1_appear_sec"].SetDouble(0.0);
    });
    LessonHelper::setCurrentKnowledgeIndex("class1", 101, 0);
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    playAt(500);
    ZintraLabel& board = *screen->getBoardTexts()[0].label;
    ASSERT_EQ(board.getWords().size(), 2u);

    engine().tap(wordCentre(board.getWords()[1]));  // "Привет"
    engine().advanceFrames(1);
    EXPECT_EQ(countPopups(), 0u);
    EXPECT_TRUE(ScriptedVideoBackend::latest()->isPlaying());

    engine().tap(wordCentre(board.getWords()[0]));  // "Hello! "
    engine().advanceFrames(1);
    EXPECT_FALSE(ScriptedVideoBackend::latest()->isPlaying());
    KnowledgeWordPopup* popup = nullptr;
    for (const auto& child : SceneManager::getMainScene()->getChildren()) {
        if (auto* found = dynamic_cast<KnowledgeWordPopup*>(child.get())) {
            popup = found;
        }
    }
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getWord(), "hello");
    EXPECT_EQ(popup->getLessonId(), 101);
}

TEST_F(LessonVideoSceneTest, FeedbackOpensOncePausesAndResumesTheVideo) {
    useLesson(0, 101);
    LessonHelper::setCurrentKnowledgeIndex("class1", 101, 0);
    LessonVideoScene* screen = open();
    ASSERT_NE(screen, nullptr);
    playAt(500);
    screen->openFeedback();
    screen->openFeedback();  // a second tap while the form slides in
    size_t forms = 0;
    FeedbackView* form = nullptr;
    for (const auto& child : SceneManager::getMainScene()->getChildren()) {
        if (auto* found = dynamic_cast<FeedbackView*>(child.get())) {
            form = found;
            ++forms;
        }
    }
    ASSERT_EQ(forms, 1u);
    EXPECT_TRUE(form->isFromVideo);
    EXPECT_EQ(form->atomId, 1011);
    EXPECT_FALSE(ScriptedVideoBackend::latest()->isPlaying());
    engine().advanceSeconds(1);
    form->close();
    engine().advanceSeconds(1);
    EXPECT_TRUE(ScriptedVideoBackend::latest()->isPlaying());
    EXPECT_FALSE(FeedbackView::isShown());

    // Background pauses; foreground starts the video again from its source.
    const int sources = ScriptedVideoBackend::latest()->sourcesSet();
    SceneManager::applicationDidEnterBackground();
    EXPECT_FALSE(ScriptedVideoBackend::latest()->isPlaying());
    SceneManager::applicationWillEnterForeground();
    EXPECT_TRUE(ScriptedVideoBackend::latest()->isPlaying());
    EXPECT_EQ(ScriptedVideoBackend::latest()->sourcesSet(), sources + 1);
    EXPECT_TRUE(LessonHelper::isStartedLessonID("class1", 101));
}

}  // namespace
