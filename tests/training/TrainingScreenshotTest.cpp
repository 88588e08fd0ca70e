#include <gtest/gtest.h>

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
#include "training/LessonTrainingScene.h"

namespace {

constexpr int kLesson = 101;

// Headless frames of the training screen over the first knowledge of the sample course's
// first lesson (its pictures put into the lesson cache beforehand), one PNG per card, saved
// in the test's working folder for a person to look at.
class TrainingScreenshotTest : public ScreenTestEnvironment,
                               public ::testing::WithParamInterface<const char*> {
protected:
    engine::DeviceProfile device() const override {
        return std::string(GetParam()) == "tablet" ? engine::DeviceProfile::tablet()
                                                   : engine::DeviceProfile::phone();
    }
    void SetUp() override {
        ScreenTestEnvironment::SetUp();
        const engine::DeviceProfile profile = device();
        renderer = engine::Renderer::create(profile.widthPixels, profile.heightPixels,
                                            engine().director().getDesignScale());
        ASSERT_NE(renderer, nullptr);
        engine().director().setFrameRenderer([this](engine::Scene& scene) {
            renderer->renderScene(scene, {255, 255, 255, 255});
        });
        buildBaseScene();
    }
    void TearDown() override {
        engine().director().setFrameRenderer(nullptr);
        ScreenTestEnvironment::TearDown();
        renderer.reset();
    }

    std::unique_ptr<engine::Renderer> renderer;
};

TEST_P(TrainingScreenshotTest, EveryCardOfTheFirstKnowledge) {
    auto& files = engine::FileSystem::getInstance();
    const std::string content = ZINTRA_BINARY_DIR "/content/";
    const std::string document = files.getStringFromFile(content + "catalog/lessons/101.json");
    ASSERT_FALSE(document.empty());
    auto* api = ApiManager::getInstance();
    api->saveLessonData(document, kLesson);
    bool loaded = false;
    api->requestLesson(
        "101", [&loaded] { loaded = true; }, [] {});
    ASSERT_TRUE(loaded);
    // Every picture the document names ("/media/pic/<name>.jpg").
    const std::string mark = "\"/media/pic/";
    for (size_t at = document.find(mark); at != std::string::npos;
         at = document.find(mark, at + 1)) {
        const std::string url = document.substr(at + 1, document.find('"', at + 1) - at - 1);
        LessonDownloader::getInstance()->saveContent(kLesson, url,
                                                     files.getDataFromFile(content + url));
    }
    LessonHelper::setCurrentCourseKEY("class1");
    LessonHelper::setCurrentLessonID("class1", kLesson);
    LessonHelper::setCurrentKnowledgeIndex("class1", kLesson, 0);
    SceneManager::replaceScene(SceneType::LessonTrainingScene);
    auto* screen = dynamic_cast<LessonTrainingScene*>(SceneManager::getCurrScene());
    ASSERT_NE(screen, nullptr);
    int shots = 0;
    while (!screen->isFinished()) {
        engine().advanceSeconds(1);
        const engine::Image frame = renderer->readPixels();
        const std::string name = std::string("training_") + GetParam() + "_" +
                                 std::to_string(screen->getItemIndex() + 1) + ".png";
        EXPECT_TRUE(engine::ImageCodec::save(frame, name, engine::ImageFormat::Png, false));
        ++shots;
        screen->skip();
    }
    engine().advanceSeconds(1);
    EXPECT_TRUE(engine::ImageCodec::save(renderer->readPixels(),
                                         std::string("training_") + GetParam() + "_end.png",
                                         engine::ImageFormat::Png, false));
    EXPECT_EQ(shots, 5);  // the matching item has no card in this build
}

INSTANTIATE_TEST_SUITE_P(Devices, TrainingScreenshotTest, ::testing::Values("phone", "tablet"));

}  // namespace
