/*
 * Builds and clears the shell that a test runs in. SetUp makes the engine first, then points the
 * process-wide singletons at a new folder and at the scripted host; the base scene and the
 * renderer come only from a later call to `buildBaseScene` or `startRendering`. Settings, screens
 * and API state live in singletons that outlast one test, so TearDown drops them again. A test may
 * therefore call TearDown and then SetUp in its own body to start afresh.
 */
#include "ShellTestEnvironment.h"

#include "api/ApiManager.h"
#include "api/ConnectionStatusHelper.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/BuildSettings.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/text/Label.h"
#include "media/AudioPlayer.h"
#include "media/HttpRequestProgress.h"
#include "media/LessonDownloader.h"
#include "progress/ReviewLog.h"
#include "progress/ReviewSyncManager.h"
#include "screens/ScreenRegistry.h"

namespace {

// Walks the app's own table of screens, so a type that is missing from that table is not
// unregistered by this loop.
void unregisterEveryScreen() {
    for (const ScreenEntry& entry : ScreenRegistry::entries()) {
        SceneManager::unregisterScreen(entry.type);
    }
}

}  // namespace

void registerProbeScene(SceneType type, ScreenEntry::Creator creator) {
    // The type is set before the search, so that a type without an entry of its own is still
    // registered under the right key, with default values for the rest.
    ScreenEntry entry;
    entry.type = type;
    for (const ScreenEntry& own : ScreenRegistry::entries()) {
        if (own.type == type) {
            entry = own;
        }
    }
    // Set after the copy, which would otherwise put the app's own maker back.
    entry.creator =
        creator ? std::move(creator) : [](SceneType t) -> engine::RefPtr<TeacherBaseScene> {
        return ProbeScene::create(t);
    };
    SceneManager::registerScreen(std::move(entry));
}

void ShellTestEnvironment::SetUp() {
    engine_ = std::make_unique<testing_support::EngineHarness>(device());
    auto& files = engine::FileSystem::getInstance();
    // A folder of its own for every SetUp, so that a table of cases starts each case afresh.
    writablePath_ = dataDir_.path() + "run" + std::to_string(++runs_) + "/";
    files.createDirectory(writablePath_);
    files.setWritablePath(writablePath_);
    files.setResourceRoot(ZINTRA_BINARY_DIR "/resources/");
    files.setSearchPaths({});
    // Dropped once the writable path is set, so that the next instance is created with this run's
    // folder in place.
    engine::SettingsStore::destroyInstance();
    engine::BuildSettings::getInstance().clear();
    ApiManager::destroyInstance();
    host::setHost(&scripted);
    scripted.setVersions("1.0.0", "12");
    unregisterEveryScreen();
}

void ShellTestEnvironment::startRendering() {
    const engine::DeviceProfile profile = device();
    renderer_ = engine::Renderer::create(profile.widthPixels, profile.heightPixels,
                                         engine().director().getDesignScale());
    ASSERT_NE(renderer_, nullptr);
    // The callback holds `this` and uses `renderer_`, so TearDown takes it off the director before
    // the renderer goes.
    engine().director().setFrameRenderer([this](engine::Scene& scene) {
        renderer_->renderScene(scene, {255, 255, 255, 255});
    });
}

engine::Image ShellTestEnvironment::shoot(const std::string& file) {
    // Drawing happens inside a frame, so one must run before the pixels are read.
    engine().advanceFrames(1);
    engine::Image frame = renderer_->readPixels();
    EXPECT_TRUE(engine::ImageCodec::save(frame, file, engine::ImageFormat::Png, false));
    return frame;
}

void ShellTestEnvironment::TearDown() {
    // Must come before `engine_.reset()` below, since `engine()` dereferences that pointer.
    if (renderer_) {
        engine().director().setFrameRenderer(nullptr);
    }
    SceneManager::reset();
    unregisterEveryScreen();
    AudioPlayer::releaseAll();
    engine::HttpClient::destroyInstance();
    HttpRequestProgress::destroyInstance();
    LessonDownloader::destroyInstance();
    ConnectionStatusHelper::setDownloadQueue(nullptr);
    ConnectionStatusHelper::setDisconnectState();
    ReviewSyncManager::destroyInstance();
    ReviewLog::destroyInstance();
    ApiManager::destroyInstance();
    engine_.reset();
    // The host is a member of this fixture and dies with it, so the global pointer must not stay
    // behind.
    host::setHost(nullptr);
    engine::SettingsStore::destroyInstance();
    engine::BuildSettings::getInstance().clear();
    auto& files = engine::FileSystem::getInstance();
    files.setSearchPaths({});
    files.setResourceRoot("");
    files.setWritablePath("");
    // Left set, it would make the TearDown of a second run in the same test believe that rendering
    // had been started there too.
    renderer_.reset();
}

void ShellTestEnvironment::buildBaseScene() {
    engine::FileSystem::getInstance().setSearchPaths({"assets", "login_res"});
    ScreenConfig::initScreenParameters();
    SceneManager::initBaseScene();
}

void ShellTestEnvironment::writeCachedUser(int id) const {
    auto& files = engine::FileSystem::getInstance();
    const std::string folder = writablePath_ + "current_user_data_cache/";
    files.createDirectory(folder);
    files.writeStringToFile("{\"ID\":" + std::to_string(id) + ",\"email\":\"demo@example.com\"}",
                            folder + "user_data.json");
}

engine::Node* ShellTestEnvironment::findText(const engine::Node& root, const std::string& text) {
    // The whole string must match; a label that merely contains `text` is passed over.
    return root.findDescendant([&](const engine::Node& node) {
        const auto* label = dynamic_cast<const engine::Label*>(&node);
        return label != nullptr && label->getString() == text;
    });
}

engine::Vec2 ShellTestEnvironment::centreOf(const engine::Node& node) {
    const engine::Rect box = node.getWorldBoundingBox();
    return {box.getMidX(), box.getMidY()};
}
