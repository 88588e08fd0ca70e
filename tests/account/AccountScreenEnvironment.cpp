/*
 * Drives the account screens as a learner would, inside one test process. SetUp starts the shell,
 * drops the old login manager, routes host callbacks and message boxes to the fixture and builds
 * the base scene; open, the tap helpers and typeInto then act on the scene and step frames by
 * hand, since nothing moves between calls. The helpers check with ASSERT, which leaves only the
 * helper, so a test goes on after a failed tap.
 */
#include "AccountScreenEnvironment.h"

#include <chrono>
#include <thread>

#include "app/SceneManager.h"
#include "app/TeacherBaseScene.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/scene/Director.h"
#include "support/Wait.h"

void AccountScreenEnvironment::SetUp() {
    ScreenTestEnvironment::SetUp();
    ZintraLoginManager::destroyInstance();
    scripted.setCallbacks(&callbacks);
    // The handler captures this and appends to messages, so TearDown has to remove it before the
    // fixture is destroyed.
    engine::Application::getInstance().setMessageBoxHandler(
        [this](const std::string& text, const std::string& title) {
            messages.push_back({text, title});
        });
    buildBaseScene();
}

void AccountScreenEnvironment::TearDown() {
    // The director lets go of its frame renderer before renderer_ is freed, so it keeps no pointer
    // to it.
    engine().director().setFrameRenderer(nullptr);
    renderer_.reset();
    engine::Application::getInstance().setMessageBoxHandler(nullptr);
    ScreenTestEnvironment::TearDown();
    ZintraLoginManager::destroyInstance();
    scripted.setCallbacks(nullptr);
}

void AccountScreenEnvironment::useServer(const std::string& baseUrl) {
    engine::BuildSettings::getInstance().set("production_base_url", baseUrl);
}

void AccountScreenEnvironment::open(SceneType type) {
    SceneManager::replaceScene(type);
    ASSERT_NE(SceneManager::getCurrScene(), nullptr);
    ASSERT_EQ(SceneManager::getCurrSceneType(), type);
    engine().advanceFrames(1);
}

void AccountScreenEnvironment::tapText(const std::string& text) {
    engine::Node* node = findText(engine().scene(), text);
    ASSERT_NE(node, nullptr) << "no text " << text;
    engine().tap(centreOf(*node));
    engine().advanceFrames(1);
}

void AccountScreenEnvironment::tapNamed(const std::string& name) {
    engine::Node* scene = SceneManager::getCurrScene();
    ASSERT_NE(scene, nullptr);
    // Searches under the current screen only, while tapText searches the engine's whole scene.
    engine::Node* node =
        scene->findDescendant([&](const engine::Node& n) { return n.getName() == name; });
    ASSERT_NE(node, nullptr) << "no node " << name;
    engine().tap(centreOf(*node));
    engine().advanceFrames(1);
}

void AccountScreenEnvironment::typeInto(engine::Node* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    engine().tap(centreOf(*box));
    engine().advanceFrames(1);
    engine().type(text);
    engine().director().getTextInput().insertReturn();
    engine().advanceFrames(1);
}

bool AccountScreenEnvironment::loaderShown() const {
    const TeacherBaseScene* scene = SceneManager::getCurrScene();
    return scene != nullptr && scene->getChildByName("loader") != nullptr;
}

bool AccountScreenEnvironment::unlocked() const {
    return !SceneManager::getLockAllLayout()->isVisible() &&
           !SceneManager::getLockContentLayout()->isVisible() && !loaderShown();
}

bool AccountScreenEnvironment::waitUntil(const std::function<bool()>& done) {
    return testing_support::runMainThreadUntil([&] {
        // The frame runs before the check, so done sees what that frame changed.
        engine().advanceFrames(1);
        return done();
    });
}

void AccountScreenEnvironment::shoot(const std::string& file) {
    // Created at the first shot and reused by later ones, so its size stays that of the device at
    // that moment.
    if (!renderer_) {
        const engine::DeviceProfile profile = device();
        renderer_ = engine::Renderer::create(profile.widthPixels, profile.heightPixels,
                                             engine().director().getDesignScale());
        ASSERT_NE(renderer_, nullptr);
    }
    engine().advanceFrames(1);
    renderer_->renderScene(engine().scene(), {255, 255, 255, 255});
    const engine::Image frame = renderer_->readPixels();
    EXPECT_TRUE(engine::ImageCodec::save(frame, file, engine::ImageFormat::Png, false));
}
