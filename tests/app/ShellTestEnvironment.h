#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/SceneType.h"
#include "app/ScreenEntry.h"
#include "app/TeacherBaseScene.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/DeviceProfile.h"
#include "engine/scene/Node.h"
#include "host/scripted/ScriptedHost.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"

// A clean shell for each test: a headless engine on a manual clock with the device of
// `device()`, the build's resources, a fresh writable folder (settings and caches), the
// scripted host, and no API client, HTTP client, download queue or scene left from an earlier
// test. `buildBaseScene` runs the screen metrics and the base scene as the launch does.
class ShellTestEnvironment : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual engine::DeviceProfile device() const { return engine::DeviceProfile::phone(); }

    void buildBaseScene();
    // Draws every frame from now on on a renderer of the device's size (white background),
    // so that `shoot` can save one. Headless shells draw nothing otherwise.
    void startRendering();
    // The next frame, drawn and saved as the PNG `file`; needs `startRendering`.
    engine::Image shoot(const std::string& file);
    // The renderer of `startRendering`; null before.
    engine::Renderer* renderer() const { return renderer_.get(); }
    testing_support::EngineHarness& engine() { return *engine_; }
    // The writable folder of this SetUp.
    const std::string& writablePath() const { return writablePath_; }

    // Writes a cached user with `id` (the API client reads it on first use).
    void writeCachedUser(int id) const;

    // Every node under `root` (depth first) whose label text is `text`; null when none.
    static engine::Node* findText(const engine::Node& root, const std::string& text);
    // The centre of `node` in world space.
    static engine::Vec2 centreOf(const engine::Node& node);

    host::ScriptedHost scripted;

private:
    testing_support::TempDir dataDir_;
    std::string writablePath_;
    int runs_ = 0;
    std::unique_ptr<testing_support::EngineHarness> engine_;
    std::unique_ptr<engine::Renderer> renderer_;
};

// A screen standing in for the screens of later folders: records its hooks.
class ProbeScene : public TeacherBaseScene {
public:
    static engine::RefPtr<ProbeScene> create(SceneType type) {
        return createScene<ProbeScene>(type);
    }
    void back() override {
        ++backCount;
        TeacherBaseScene::back();
    }
    void applicationDidEnterBackground() override { ++backgroundCount; }
    void applicationWillEnterForeground() override { ++foregroundCount; }

    int backCount = 0;
    int backgroundCount = 0;
    int foregroundCount = 0;

private:
    friend class TeacherBaseScene;
    ProbeScene() = default;
};

// Registers `type` with the app's own entry (layout, back rule, remembered) and ProbeScene, or
// `creator`, as its maker.
void registerProbeScene(SceneType type, ScreenEntry::Creator creator = nullptr);
