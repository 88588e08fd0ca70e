#include "DesktopApp.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "Atlas.h"
#include "AtlasRunner.h"
#include "GalleryScene.h"
#include "ScriptRunner.h"
#include "app/AppDelegate.h"
#include "app/ContentServerUrls.h"
#include "app/SceneManager.h"
#include "engine/app/Application.h"
#include "engine/app/DesktopView.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/network/HttpClient.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "engine/video/PlaybackClock.h"
#include "host/desktop/DesktopHost.h"
#include "media/AudioPlayer.h"
#include "media/HttpRequestProgress.h"
#include "screens/ScreenRegistry.h"
#include "server/launcher/EmbeddedServer.h"
#include "ui/UiMetrics.h"

// Defined here so that the header can do with a forward declaration. The unique_ptr needs the
// complete type where it is destroyed, which is why the app's destructor also lives in this file.
struct DesktopApp::EmbeddedServerHolder {
    explicit EmbeddedServerHolder(server::EmbeddedServer::Config config)
        : server(std::move(config)) {}
    server::EmbeddedServer server;
};

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
// How long a headless frame waits for a playing video's decoder to catch up with the clock:
// long enough for a pipeline that opens slowly on a loaded machine (a video that cannot play
// reports so sooner); a video that still lags is then no longer waited for.
constexpr double kVideoCatchUpSeconds = 10.0;

// "/opt/zintra/zintra" gives "/opt/zintra" and a bare "zintra" gives ".". A program directly under
// the root gives an empty string, which still works because callers append a path that begins with
// "/".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// stat() follows symbolic links, so a link to a folder counts as one; a path that does not exist
// gives false.
bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An empty path stays empty; adding a slash would turn "not given" into the root folder.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// A variable that is set but empty counts as unset. Each result ends with a slash, so callers can
// append names directly.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return withSlash(xdg) + "zintra/";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return withSlash(home) + ".local/share/zintra/";
    }
    return "/tmp/zintra/";
}

// Set by SIGTERM or SIGINT: the app ends at its next frame, whatever is shown. The handler is
// used once; a second signal ends the process at once.
volatile std::sig_atomic_t g_endSignal = 0;

void onEndSignal(int signal) {
    g_endSignal = signal;
}

void catchEndSignals() {
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Now as a folder name: 20261224-153000.
std::string timeStamp() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    return stamp;
}

}  // namespace

DesktopApp::DesktopApp(DesktopOptions options, std::string executablePath)
    : options_(std::move(options)),
      executableDir_(folderOf(executablePath)),
      executable_(std::move(executablePath)) {}

DesktopApp::~DesktopApp() {
    engine::ScreenCapture::setCapturer(nullptr);
    app_.reset();
    // Sounds still playing are stopped and their players freed while the host that plays them
    // still lives.
    AudioPlayer::releaseAll();
    // The download worker stops and is joined here, while everything it reports to still lives.
    HttpRequestProgress::destroyInstance();
    // The screens (and the video pipelines they hold) go now, while the main-thread queue
    // their teardown posts to still lives; left to the shell's static hold, they would go
    // after it, at exit. What they posted is dropped.
    SceneManager::reset();
    engine::Director::getInstance().reset();
    host::setHost(nullptr);
    host_.reset();
    // The HTTP worker stops before main returns: left running, it would post replies of
    // requests still in flight (a sync retry, a probe) into statics already torn down.
    engine::HttpClient::destroyInstance();
    engine::discardPendingMainThreadTasks();  // what the teardown above posted
    view_.reset();
    server_.reset();
    if (!atlasData_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(atlasData_, ec);
    }
}

// Applies the file, then the environment, then the command line. A missing or unreadable file is
// no failure: the result is true in each case.
bool DesktopApp::loadSettings() {
    engine::BuildSettings& settings = engine::BuildSettings::getInstance();
    bool loaded = false;
    // Next to the binary, else in a resource folder given on the command line.
    std::vector<std::string> candidates = {executableDir_ + "/zintra.conf"};
    if (!options_.resources.empty()) {
        candidates.push_back(withSlash(options_.resources) + "zintra.conf");
    }
    for (const std::string& path : candidates) {
        if (!isFile(path)) {
            continue;
        }
        // The first file that parses ends the search; one that does not parse is passed over and
        // the next candidate gets its turn.
        if (settings.loadFile(path)) {
            engine::logf("Settings: read %s", path.c_str());
            loaded = true;
            break;
        }
        engine::logf("Settings: %s does not parse; it is ignored", path.c_str());
    }
    if (!loaded) {
        engine::log("Settings: no zintra.conf next to the app; built-in defaults only");
    }
    settings.applyEnvironment();
    for (const auto& [key, value] : options_.settings) {
        settings.set(key, value);
        engine::logf("Settings: %s set on the command line", key.c_str());
    }
    return true;
}

bool DesktopApp::preparePaths() {
    std::string resources = options_.resources;
    if (resources.empty()) {
        if (const char* env = std::getenv("ZINTRA_RESOURCES"); env && *env) {
            resources = env;
        }
    }
    if (resources.empty()) {
        for (const std::string& candidate :
             {executableDir_ + "/../../resources", executableDir_ + "/resources",
              std::string(ZINTRA_DEFAULT_RESOURCES)}) {
            if (isDirectory(candidate)) {
                resources = candidate;
                break;
            }
        }
    }
    engine::FileSystem& files = engine::FileSystem::getInstance();
    if (resources.empty() || !isDirectory(resources)) {
        engine::logf("zintra: no resource folder (give --resources DIR)");
    } else {
        files.setResourceRoot(withSlash(resources));
        engine::logf("zintra: resources in %s", resources.c_str());
    }
    files.setSearchPaths({"assets", "login_res"});
    // The built-in tour plays a learner's first session, so it starts from a data folder of
    // its own (beside its screenshots) unless one is given.
    std::string data = options_.dataDir;
    if (data.empty() && !atlasData_.empty()) {
        data = atlasData_;
    } else if (data.empty()) {
        data = tourFolder_.empty() ? defaultDataDir() : tourFolder_ + "data";
    }
    data = withSlash(data);
    if (!files.isDirectoryExist(data) && !files.createDirectory(data)) {
        engine::logf("zintra: cannot create the data folder %s", data.c_str());
        return false;
    }
    files.setWritablePath(data);
    return true;
}

void DesktopApp::chooseServer() {
    engine::BuildSettings& settings = engine::BuildSettings::getInstance();
    if (!options_.server.empty()) {
        content_server::use(options_.server);
        engine::logf("zintra: content server %s", engine::redactUrl(options_.server).c_str());
        return;
    }
    server::EmbeddedServer::Config config;
    config.port = settings.getInt("embedded_server_port", config.port);
    config.dataDir = engine::FileSystem::getInstance().getWritablePath() + "server";
    if (options_.atlasChild) {
        // A server of the atlas's own: any free port (the two devices walk side by side, and
        // a learner's bundled server keeps its progress), with the atlas's course.
        config.port = 0;
        config.contentDir = Atlas::prepareCourse(
            ZINTRA_SAMPLE_CONTENT, engine::FileSystem::getInstance().getWritablePath() + "course");
    }
    server_ = std::make_unique<EmbeddedServerHolder>(config);
    std::string error;
    if (server_->server.start(error)) {
        content_server::use(server_->server.url());
        engine::logf("zintra: content server %s (bundled)", server_->server.url().c_str());
    } else {
        engine::logf("zintra: the bundled server did not start: %s", error.c_str());
        server_.reset();
    }
}

// The desktop host: alerts, audio, connection monitor, analytics. Headless playback follows
// the engine clock, so videos and sounds keep time with the frames a script advances.
void DesktopApp::startHost(bool headless) {
    host::DesktopHost::Options hostOptions;
    hostOptions.tablet = UiMetrics::isTablet();
    hostOptions.headless = headless;
    hostOptions.scaledpi = UiMetrics::getScaledpi();
    if (!headless) {
        hostOptions.minimizeWindow = [this] { view_->minimize(); };
    }
    host_ = std::make_unique<host::DesktopHost>(hostOptions);
    host::setHost(host_.get());
    if (!headless) {
        // The engine's message boxes are drawn over the frame like the host's alerts.
        engine::Application::getInstance().setMessageBoxHandler(
            [this](const std::string& text, const std::string& title) {
                host_->showMessageBox(text, title);
            });
    }
    engine::PlaybackClock::useEngineClock(headless);
    const std::string server = engine::BuildSettings::getInstance().get("production_base_url");
    if (!server.empty()) {
        host_->startConnectionMonitor(server + "/api/server.php");
    }
}

// The app through its real launch sequence, or the widget gallery when asked for.
bool DesktopApp::showFirstScene() {
    // The gallery path creates no AppDelegate, so app_ stays null and the view's background
    // callback has to allow for that.
    if (options_.gallery) {
        auto gallery = GalleryScene::create();
        if (!gallery) {
            engine::log("zintra: cannot build the gallery");
            return false;
        }
        engine::Director::getInstance().runWithScene(gallery);
        return true;
    }
    ScreenRegistry::registerAll();
    app_ = std::make_unique<AppDelegate>();
    if (!app_->applicationDidFinishLaunching()) {
        engine::log("zintra: the app did not start");
        return false;
    }
    return true;
}

// The built-in tour: the app's screens (tour.txt beside the binary), then the widget gallery
// (tour-gallery.txt), one screenshot per step into a folder it names.
int DesktopApp::playTour() {
    std::string shots = options_.shotsDir;
    if (shots.empty()) {
        // tourFolder_ is empty when run() turned headless only after the window could not be
        // created; the paths were fixed by then, so the screenshots go under the normal data
        // folder.
        shots = tourFolder_.empty()
                    ? engine::FileSystem::getInstance().getWritablePath() + "tour-" + timeStamp()
                    : tourFolder_;
    }
    engine::FileSystem::getInstance().createDirectory(withSlash(shots));
    std::printf("zintra: playing the built-in tour headless; screenshots in %s\n", shots.c_str());
    // Flushed so that the folder is shown before the tour plays, even when standard output is a
    // buffered pipe.
    std::fflush(stdout);
    int code = playScript(executableDir_ + "/tour.txt", shots);
    // The gallery part follows only a first part that ended with 0. If the gallery cannot be
    // built, that 0 stands.
    if (code == 0 && !options_.gallery) {
        if (auto gallery = GalleryScene::create()) {
            engine::Director::getInstance().replaceScene(gallery);
            code = playScript(executableDir_ + "/tour-gallery.txt", shots);
        }
    }
    return code;
}

bool DesktopApp::ending() {
    if (g_endSignal != 0 && !windowClosed_) {
        engine::logf("zintra: ending on signal %d", static_cast<int>(g_endSignal));
        windowClosed_ = true;
    }
    return windowClosed_;
}

void DesktopApp::runFrames(int count) {
    engine::Director& director = engine::Director::getInstance();
    for (int i = 0; i < count && !ending(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!view_->pollEvents()) {
            windowClosed_ = true;
            break;
        }
        if (clock_) {
            clock_->advance(kFrameSeconds);
        }
        director.mainLoop();
        if (view_->isHeadless()) {
            // Headless frames run faster than real time: the picture of a playing video is
            // the one for this frame's playback time, as a window would show it.
            engine::PlaybackClock::waitForVideos(kVideoCatchUpSeconds);
        } else {
            std::this_thread::sleep_until(
                start + std::chrono::duration<double>(director.getAnimationInterval()));
        }
    }
}

bool DesktopApp::saveScreenshot(const std::string& path) {
    if (engine::Scene* scene = engine::Director::getInstance().getRunningScene()) {
        view_->drawScene(*scene);  // the current frame (headless runs draw only here)
    }
    engine::Renderer& renderer = view_->getRenderer();
    const bool saved = renderer.saveFrame(path);
    if (saved) {
        engine::logf("zintra: screenshot %s (%dx%d)", path.c_str(), renderer.getWidthPixels(),
                     renderer.getHeightPixels());
    }
    return saved;
}

int DesktopApp::playScript(const std::string& path, const std::string& shotsFolder) {
    const std::string text = engine::FileSystem::getInstance().getStringFromFile(path);
    if (text.empty() && !isFile(path)) {
        engine::logf("zintra: cannot read the script %s", path.c_str());
        return 2;
    }
    std::string error;
    auto steps = ScriptRunner::parse(text, error);
    if (!steps) {
        engine::logf("Script: %s: %s", path.c_str(), error.c_str());
        return 2;
    }
    runFrames(2);  // the first scene is laid out and drawn
    ScriptRunner runner(std::move(*steps), scriptHooks(), shotsFolder);
    return runner.run() ? 0 : 1;
}

ScriptRunner::Hooks DesktopApp::scriptHooks() {
    return {[this](int frames) { runFrames(frames); },
            [this](const std::string& file) { return saveScreenshot(file); },
            [this](int place) {
                if (host_) {
                    host_->queueAlertAnswer(place);
                }
            },
            [this] { return ending(); },
            [this] {
                if (engine::Scene* scene = engine::Director::getInstance().getRunningScene()) {
                    view_->drawScene(*scene);
                }
                engine::log("zintra: stopped (SIGSTOP) until continued");
                std::raise(SIGSTOP);
            }};
}

int DesktopApp::playAtlas() {
    const std::string device = options_.deviceName.empty() ? "phone" : options_.deviceName;
    const std::string folder = withSlash(options_.atlas) + device;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        engine::logf("zintra: cannot create %s", folder.c_str());
        return 2;
    }
    std::function<FrameCost()> measureFrame;
    if (options_.frameCosts) {
        measureFrame = [this] {
            engine::Renderer& renderer = view_->getRenderer();
            engine::Scene* scene = engine::Director::getInstance().getRunningScene();
            return FrameCostMeter::measure(
                [&renderer] {
                    renderer.clear({0, 0, 0, 0});
                },
                [this, scene] {
                    if (scene) {
                        view_->drawScene(*scene);
                    }
                },
                renderer.getPixels(),
                static_cast<size_t>(renderer.getPitch()) * renderer.getHeightPixels());
        };
    }
    AtlasRunner atlas(scriptHooks(), folder, std::move(measureFrame));
    return atlas.run() ? 0 : 1;
}

int DesktopApp::run() {
    engine::setMainThread();
    catchEndSignals();
    if (!options_.atlas.empty() && !options_.atlasChild) {
        return Atlas::run(options_, executable_);
    }
    loadSettings();
    bool headless =
        options_.headless || options_.atlasChild || !engine::DesktopView::displayAvailable();
    if (headless && !std::getenv("SDL_VIDEODRIVER")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }

    engine::Director& director = engine::Director::getInstance();
    director.reset();
    director.setDeviceProfile(options_.device);
    director.setDesignWidth(engine::Director::kDefaultDesignWidth);
    if (options_.atlasChild) {
        // A device's walk ends with the atlas that started it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        char folder[] = "/tmp/zintra-atlas-XXXXXX";
        if (!mkdtemp(folder)) {
            engine::log("zintra: cannot make a data folder for the atlas");
            return 2;
        }
        atlasData_ = std::string(folder) + "/";
    } else if (headless && !options_.frames && options_.script.empty()) {
        tourFolder_ = defaultDataDir() + "tour-" + timeStamp() + "/";
    }
    if (!preparePaths()) {
        return 2;
    }
    chooseServer();

    engine::DesktopView::Options viewOptions{options_.device,      headless, "Zintra",
                                             {255, 255, 255, 255}, {},       {}};
    viewOptions.takesKey = [this](engine::DesktopView::Key key) {
        return host_ && host_->takeKey(key == engine::DesktopView::Key::Back);
    };
    viewOptions.onBackground = [this](bool background) {
        if (!app_) {
            return;
        }
        if (background) {
            app_->applicationDidEnterBackground();
        } else {
            app_->applicationWillEnterForeground();
        }
    };
    view_ = engine::DesktopView::create(viewOptions);
    if (!view_ && !headless) {
        engine::log("zintra: no window; running headless");
        headless = true;
        viewOptions.headless = true;
        view_ = engine::DesktopView::create(viewOptions);
    }
    if (!view_) {
        return 2;
    }
    if (headless) {
        // Headless frames are drawn only when a picture is taken (saveScreenshot), through the
        // same renderer; the clock moves by exactly one frame each.
        clock_ = std::make_shared<engine::ManualClock>();
        director.setClock(clock_);
    } else {
        director.setFrameRenderer([this](engine::Scene& scene) { view_->drawScene(scene); });
    }
    startHost(headless);
    // The app's screen captures: the scene drawn now into the view's renderer and saved.
    engine::ScreenCapture::setCapturer(
        [this](const std::string& path, engine::ScreenCapture::Done done) {
            view_->getRenderer().captureScreen(path, std::move(done));
            if (engine::Scene* scene = engine::Director::getInstance().getRunningScene()) {
                view_->drawScene(*scene);
            }
        });
    const bool tour =
        headless && !options_.frames && options_.script.empty() && !options_.atlasChild;
    if (!showFirstScene()) {
        return 2;
    }

    int code = 0;
    if (options_.atlasChild) {
        code = playAtlas();
    } else if (tour) {
        code = playTour();
    } else if (!options_.script.empty()) {
        code = playScript(options_.script, "");
    } else if (options_.frames) {
        runFrames(*options_.frames);
    } else {
        while (!ending()) {
            runFrames(60);
        }
    }
    if (!options_.screenshot.empty() && !saveScreenshot(options_.screenshot)) {
        engine::logf("zintra: cannot write the screenshot %s", options_.screenshot.c_str());
        code = code == 0 ? 1 : code;
    }
    return code;
}
