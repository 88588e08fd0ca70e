#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ScreenTestEnvironment.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/storage/FileSystem.h"
#include "media/LessonDownloader.h"
#include "progress/LessonHelper.h"
#include "support/EventBound.h"
#include "training/LessonTrainingScene.h"

namespace {

// Headless frames of the training screen over knowledges of the sample course, one PNG per
// card, saved in the test's working folder for a person to look at.
class TrainingScreenshotTest : public ScreenTestEnvironment,
                               public ::testing::WithParamInterface<const char*> {
protected:
    engine::DeviceProfile device() const override {
        return std::string(GetParam()) == "tablet" ? engine::DeviceProfile::tablet()
                                                   : engine::DeviceProfile::phone();
    }
    void SetUp() override {
        ScreenTestEnvironment::SetUp();
        startRendering();
        buildBaseScene();
    }

    int shootKnowledge(int lesson, int knowledge);
};

// Opens the training screen on knowledge `knowledge` of the sample course's lesson `lesson`,
// its pictures and videos put into the lesson cache beforehand, and saves one frame per card
// ("training_<device>_<lesson>_<knowledge>_<item>.png", both from 1) and one of the end; returns
// the number of cards.
int TrainingScreenshotTest::shootKnowledge(int lesson, int knowledge) {
    auto& files = engine::FileSystem::getInstance();
    const std::string content = ZINTRA_BINARY_DIR "/content/";
    const std::string id = std::to_string(lesson);
    const std::string document =
        files.getStringFromFile(content + "catalog/lessons/" + id + ".json");
    EXPECT_FALSE(document.empty());
    auto* api = ApiManager::getInstance();
    api->saveLessonData(document, lesson);
    api->requestLesson(
        id, [] {}, [] {});
    // Every picture and video the document names ("/media/pic/...", "/media/video/...").
    for (const std::string mark : {"\"/media/pic/", "\"/media/video/"}) {
        for (size_t at = document.find(mark); at != std::string::npos;
             at = document.find(mark, at + 1)) {
            const std::string url = document.substr(at + 1, document.find('"', at + 1) - at - 1);
            LessonDownloader::getInstance()->saveContent(lesson, url,
                                                         files.getDataFromFile(content + url));
        }
    }
    LessonHelper::setCurrentCourseKEY("class1");
    LessonHelper::setCurrentLessonID("class1", lesson);
    LessonHelper::setCurrentKnowledgeIndex("class1", lesson, knowledge);
    SceneManager::replaceScene(SceneType::LessonTrainingScene);
    auto* screen = dynamic_cast<LessonTrainingScene*>(SceneManager::getCurrScene());
    EXPECT_NE(screen, nullptr);
    int shots = 0;
    const std::string prefix = std::string("training_") + GetParam() + "_" + id + "_" +
                               std::to_string(knowledge + 1) + "_";
    while (screen != nullptr && !screen->isFinished()) {
        engine().advanceSeconds(1);
        // A card's video decodes in real time: wait, with a bound, until it plays.
        if (engine::VideoPlayer* video = screen->getCurrentCard()->getVideo()) {
            const auto until = std::chrono::steady_clock::now() + testing_support::kEventBound;
            while (video->getChildByName("video_loader") != nullptr &&
                   std::chrono::steady_clock::now() < until) {
                engine().advanceFrames(1);
            }
            EXPECT_EQ(video->getChildByName("video_loader"), nullptr) << "the video never played";
        }
        EXPECT_TRUE(engine::ImageCodec::save(
            renderer()->readPixels(), prefix + std::to_string(screen->getItemIndex() + 1) + ".png",
            engine::ImageFormat::Png, false));
        ++shots;
        screen->skip();
    }
    engine().advanceSeconds(1);
    EXPECT_TRUE(engine::ImageCodec::save(renderer()->readPixels(), prefix + "end.png",
                                         engine::ImageFormat::Png, false));
    return shots;
}

TEST_P(TrainingScreenshotTest, EveryCardOfTheFirstKnowledge) {
    EXPECT_EQ(shootKnowledge(101, 0), 6);
}

// A dialogue answer typed, an assembly, gap filling, listening in both of its modes, matching
// of sounds and of pictures, and a big text above two gap fillings.
TEST_P(TrainingScreenshotTest, EveryCardOfTheThirdKnowledge) {
    EXPECT_EQ(shootKnowledge(101, 2), 9);
}

// A sound and a video as the task of a choice.
TEST_P(TrainingScreenshotTest, ChoicesWithSoundAndVideo) {
    EXPECT_EQ(shootKnowledge(112, 1), 2);
}

INSTANTIATE_TEST_SUITE_P(Devices, TrainingScreenshotTest, ::testing::Values("phone", "tablet"));

}  // namespace
