#pragma once

#include <memory>
#include <string>

#include "DesktopOptions.h"
#include "ScriptRunner.h"

namespace engine {
class DesktopView;
class ManualClock;
}  // namespace engine

namespace host {
class DesktopHost;
}  // namespace host

class AppDelegate;

// The `zintra` program: reads the build settings, prepares the engine (device, clock, paths,
// the view), picks the content server, shows the first scene and runs the frame loop until
// the window closes, the frames or the script are done. Main thread.
//
// Headless runs move the engine clock by exactly 1/60 s per frame, so that scripts and
// screenshots do not depend on the machine's speed; windowed runs use real time.
class DesktopApp {
public:
    explicit DesktopApp(DesktopOptions options, std::string executablePath);
    ~DesktopApp();
    // The process's exit code: 0 done, 1 a script or screenshot failed, 2 cannot start.
    int run();

private:
    bool loadSettings();
    bool preparePaths();
    void chooseServer();
    void runFrames(int count);
    // Whether the app is ending: its window was closed or SIGTERM/SIGINT came (logged once).
    bool ending();
    bool saveScreenshot(const std::string& path);
    int playScript(const std::string& path, const std::string& shotsFolder);
    // How scripts and the atlas move the engine, take pictures and answer alerts.
    ScriptRunner::Hooks scriptHooks();
    // One device's part of the screen atlas, into options_.atlas/<device>.
    int playAtlas();
    int runLoop();

    DesktopOptions options_;
    std::string executableDir_;
    std::string executable_;
    std::string tourFolder_;  // set when the built-in tour plays: its data and screenshots
    std::string
        atlasData_;  // set for a device of the atlas: its fresh data folder, removed at the end
    void startHost(bool headless);
    bool showFirstScene();
    int playTour();

    std::unique_ptr<engine::DesktopView> view_;
    std::unique_ptr<host::DesktopHost> host_;
    std::unique_ptr<AppDelegate> app_;
    std::shared_ptr<engine::ManualClock> clock_;
    struct EmbeddedServerHolder;
    std::unique_ptr<EmbeddedServerHolder> server_;
    bool windowClosed_ = false;
};
