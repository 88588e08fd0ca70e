#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ShellTestEnvironment.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/TeacherBlockPopup.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace {

// Headless frames of the shell drawn through the engine's one draw path, saved as PNG files
// in the test's working folder (one name per test) for a person to look at.
class ScreenshotTest : public ShellTestEnvironment {
protected:
    void SetUp() override {
        ShellTestEnvironment::SetUp();
        startRendering();
        buildBaseScene();
    }
    static engine::Color3B at(const engine::Image& image, int x, int y) {
        const uint8_t* p = image.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // The pixel under a world point (design units, y up).
    engine::Color3B atWorld(const engine::Image& image, const engine::Vec2& point) const {
        const float scale = renderer()->getDesignScale();
        return at(image, static_cast<int>(point.x * scale),
                  image.height - 1 - static_cast<int>(point.y * scale));
    }
};

TEST_F(ScreenshotTest, StartPlaceholder) {
    SceneManager::replaceScene(SceneType::StartEmptyScene);
    engine().advanceSeconds(0.5);  // the loader turns
    const engine::Image frame = shoot("app_start_placeholder.png");
    // Blue everywhere but the loader at the centre.
    EXPECT_EQ(at(frame, 20, 20), engine::Color3B(34, 173, 236));
    EXPECT_EQ(at(frame, frame.width - 20, frame.height - 20), engine::Color3B(34, 173, 236));
    int loaderPixels = 0;
    for (int y = frame.height / 2 - 60; y < frame.height / 2 + 60; ++y) {
        for (int x = frame.width / 2 - 60; x < frame.width / 2 + 60; ++x) {
            loaderPixels += at(frame, x, y) == engine::Color3B(34, 173, 236) ? 0 : 1;
        }
    }
    EXPECT_GT(loaderPixels, 1000);
}

TEST_F(ScreenshotTest, UpdatePopupOverTheCourseList) {
    registerProbeScene(SceneType::CourseListScene);
    SceneManager::replaceScene(SceneType::CourseListScene);
    SceneManager::getCurrScene()->initTopPanel({5, 170, 239}, "Курсы", {255, 255, 255});
    ApiManager::getInstance()->teacherConfig.MinVersion = "2.0";
    scripted.setVersions("1.0.0", "12");
    ASSERT_TRUE(SceneManager::showMinVersionPopup("2.0"));
    engine().advanceSeconds(0.6);
    const engine::Image frame = shoot("app_update_popup.png");
    // The white panel at the centre; the screen around it dimmed to about a fifth.
    auto* popup = static_cast<TeacherBlockPopup*>(SceneManager::getMainScene()->findDescendant(
        [](const engine::Node& n) { return dynamic_cast<const TeacherBlockPopup*>(&n); }));
    ASSERT_NE(popup, nullptr);
    const engine::Rect panel = popup->getContent()->getWorldBoundingBox();
    EXPECT_EQ(atWorld(frame, {panel.getMinX() + 40, panel.getMidY()}),
              engine::Color3B(255, 255, 255));
    const engine::Color3B dimmedTop = at(frame, 20, 20);
    EXPECT_LT(dimmedTop.b, 70);
    EXPECT_GT(dimmedTop.b, 20);
}

}  // namespace
