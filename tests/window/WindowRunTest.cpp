#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "XWindowTools.h"
#include "XvfbDisplay.h"
#include "e2e/ScriptedAppRun.h"
#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

// `zintra` in a real window on an X server of the test's own, played by a script that stops
// the process at its checkpoints (the `stop` step) so that the test can look at the window as a
// person would: read its pixels back from the X server, resize it, click in it. At each
// checkpoint the script has just saved the engine's frame (the picture headless runs save),
// and the window must show that frame: the same colours at a table of points, scaled to fit
// the window with the device's aspect ratio, bars beside it.
//
// The window pictures of the last run are kept in tests/window/shots/ of the build, next to
// the frames they were compared with.

namespace {

using testing_support::ChildProcess;
namespace xwindow = testing_support::xwindow;

constexpr int kFrameWidth = 1080;  // the phone
constexpr int kFrameHeight = 1920;
// Whole steps of a script (a sign-in with its server replies, a lesson opening) under the
// sanitizers on a loaded machine.
constexpr auto kCheckpointLimit = std::chrono::minutes(3);
constexpr auto kExitLimit = std::chrono::seconds(60);
// A window pixel shows a few frame pixels scaled down: their mean, give or take this much.
constexpr int kTolerance = 12;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

std::string describe(const Rgb& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Where the window shows the frame: scaled to fit with the aspect ratio kept, centred.
struct Fit {
    int x = 0, y = 0, width = 0, height = 0;
};

Fit fitIn(int windowWidth, int windowHeight) {
    const double scale = std::min(static_cast<double>(windowWidth) / kFrameWidth,
                                  static_cast<double>(windowHeight) / kFrameHeight);
    Fit fit;
    fit.width = static_cast<int>(std::lround(kFrameWidth * scale));
    fit.height = static_cast<int>(std::lround(kFrameHeight * scale));
    fit.x = (windowWidth - fit.width) / 2;
    fit.y = (windowHeight - fit.height) / 2;
    return fit;
}

Rgb meanOf(const engine::Image& image, int x0, int y0, int x1, int y1) {
    x0 = std::clamp(x0, 0, image.width - 1);
    y0 = std::clamp(y0, 0, image.height - 1);
    x1 = std::clamp(x1, x0 + 1, image.width);
    y1 = std::clamp(y1, y0 + 1, image.height);
    long sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += image.pixel(x, y)[c];
            }
        }
    }
    const long count = static_cast<long>(x1 - x0) * (y1 - y0);
    return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count),
            static_cast<int>(sum[2] / count)};
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// A named point of the frame, in frame pixels.
struct Point {
    std::string what;
    int x = 0, y = 0;
};

// Where a window pixel lies for a frame point.
void windowPixelOf(const Fit& fit, int frameX, int frameY, int& x, int& y) {
    x = fit.x + static_cast<int>((frameX + 0.5) * fit.width / kFrameWidth);
    y = fit.y + static_cast<int>((frameY + 0.5) * fit.height / kFrameHeight);
}

// The window's colours around each point equal the frame's colours there.
void expectSameColours(const engine::Image& window, const engine::Image& frame,
                       const std::vector<Point>& points) {
    const Fit fit = fitIn(window.width, window.height);
    for (const Point& point : points) {
        SCOPED_TRACE(point.what);
        int wx = 0;
        int wy = 0;
        windowPixelOf(fit, point.x, point.y, wx, wy);
        // The 3×3 window pixels around it, and the frame pixels they show.
        const Rgb shown = meanOf(window, wx - 1, wy - 1, wx + 2, wy + 2);
        const auto frameX = [&](int x) { return (x - fit.x) * kFrameWidth / fit.width; };
        const auto frameY = [&](int y) { return (y - fit.y) * kFrameHeight / fit.height; };
        const Rgb drawn =
            meanOf(frame, frameX(wx - 1), frameY(wy - 1), frameX(wx + 2), frameY(wy + 2));
        EXPECT_TRUE(near(shown, drawn, kTolerance))
            << "frame point (" << point.x << "," << point.y << ") is " << describe(drawn)
            << " in the frame, " << describe(shown) << " in the window at (" << wx << "," << wy
            << ")";
    }
}

// The centre of the first square of `side` frame pixels, inside the area, whose pixels all are
// of a colour: a spot the test can point at.
std::optional<Point> findSpot(const engine::Image& frame, const std::string& what,
                              const std::function<bool(const Rgb&)>& colour, int left, int top,
                              int right, int bottom, int side = 15) {
    for (int y = top; y + side <= bottom; y += 3) {
        for (int x = left; x + side <= right; x += 3) {
            bool all = true;
            for (int dy = 0; dy < side && all; dy += 2) {
                for (int dx = 0; dx < side && all; dx += 2) {
                    const uint8_t* p = frame.pixel(x + dx, y + dy);
                    all = colour({p[0], p[1], p[2]});
                }
            }
            if (all) {
                return Point{what, x + side / 2, y + side / 2};
            }
        }
    }
    return std::nullopt;
}

// Colours of spots looked for: the app's blue, the pink of a wrong answer's tile, white, and
// the red of the teacher's scarf.
std::function<bool(const Rgb&)> about(Rgb wanted) {
    return [wanted](const Rgb& c) { return near(c, wanted, 6); };
}
const Rgb kBlue{5, 170, 239};
const Rgb kWrongFlash{241, 202, 199};
bool scarfRed(const Rgb& c) {
    return c.r > 150 && c.g < 90 && c.b < 70;
}

class WindowRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ok()) << display_.error();
        setenv("DISPLAY", display_.name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
#if defined(__SANITIZE_ADDRESS__)
        // The X and GL driver libraries a window brings are unloaded before the sanitizer's
        // leak check, so what they keep shows from an unknown module and cannot be told from
        // a leak of ours by name: the windowed app is checked for every fault but leaks (the
        // headless runs of every other label check those).
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
#endif
        ASSERT_TRUE(server_.ok()) << server_.error();
        std::filesystem::create_directories(kShots);
    }

    // Starts zintra in a window (the phone) on `script`; its screenshots go to the temporary
    // folder. Returns the window once it is open.
    void start(std::string script) {
        for (size_t at = script.find("screenshot "); at != std::string::npos;
             at = script.find("screenshot ", at + 1)) {
            script.insert(at + 11, dir_.path());
        }
        ASSERT_TRUE(
            engine::FileSystem::getInstance().writeStringToFile(script, dir_.file("steps.txt")));
        app_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            ZINTRA_APP, "--data-dir", dir_.file("data"), "--server", server_.url(), "--device",
            "phone", "--script", dir_.file("steps.txt")});
        ASSERT_TRUE(app_->started());
        window_ = xwindow::find("Zintra");
        ASSERT_FALSE(window_.empty()) << "no window titled Zintra";
    }

    // Waits for the script's next `stop`; the window's pixels then, and the frame the script
    // saved just before as `name`.png. Both are kept in the shots folder.
    void checkpoint(const std::string& name, engine::Image& window, engine::Image& frame) {
        ASSERT_TRUE(app_->waitForStop(kCheckpointLimit))
            << "zintra did not reach the checkpoint " << name << " (log above)";
        window = xwindow::read(window_, dir_.file("window.xwd"));
        ASSERT_FALSE(window.isEmpty()) << "the window could not be read back";
        ASSERT_TRUE(engine::ImageCodec::decodeFile(dir_.file(name + ".png"), frame));
        ASSERT_EQ(frame.width, kFrameWidth);
        ASSERT_EQ(frame.height, kFrameHeight);
        engine::ImageCodec::save(window, kShots + name + "-window.png", engine::ImageFormat::Png,
                                 false);
        engine::ImageCodec::save(frame, kShots + name + "-frame.png", engine::ImageFormat::Png,
                                 false);
    }

    void resume() {
        ASSERT_TRUE(app_->signal(SIGCONT));
    }

    const std::string kShots = ZINTRA_WINDOW_SHOTS "/";
    testing_support::XvfbDisplay display_;
    testing_support::TempDir dir_;
    testing_support::ServerProcess server_{dir_.file("server")};
    std::unique_ptr<ChildProcess> app_;
    std::string window_;
};

// The seeded learner's way from the introduction to a wrong answer in the first lesson, in a
// window that is resized on the way and whose button is then clicked with the pointer.
TEST_F(WindowRunTest, WindowShowsTheFrameInItsColoursAndTakesClicksAfterAResize) {
    // The first lesson's steps up to its second card, which a wrong answer then marks; the
    // steps after the themes opened by the test's click.
    const std::string toSecondCard = firstTwoKnowledgesSteps(phoneTaps());
    const std::string secondCard = "wait \"Вопрос 2 из 6\"\nwait 1\n";
    const std::string toLesson = kOpenFirstLessonDetails;
    ASSERT_NO_FATAL_FAILURE(start("wait \"Как заниматься?\"\nwait 1\nscreenshot intro.png\nstop\n" +
                                  kSignInAndPickBeginners + R"(wait "Метод Ларво"
wait 1
screenshot courses.png
stop
wait 1
screenshot courses-wide.png
stop
)" + toLesson.substr(toLesson.find('\n') + 1) +
                                  R"(wait "Начать урок"
wait 1
screenshot details.png
stop
)" + kStartFirstLesson + toSecondCard.substr(0, toSecondCard.find(secondCard) + secondCard.size()) +
                                  R"(tap "Good night!"
wait 0.5
screenshot wrong.png
stop
)"));
    engine::Image window;
    engine::Image frame;

    ASSERT_NO_FATAL_FAILURE(checkpoint("intro", window, frame));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(xwindow::size(window_, width, height));
    EXPECT_NEAR(static_cast<double>(width) / height,
                static_cast<double>(kFrameWidth) / kFrameHeight, 0.01)
        << "the window opens in the device's proportions";
    expectSameColours(window, frame,
                      {{"the button \"Начать заниматься\"", 200, 1835},
                       {"the introduction's page", 200, 300},
                       {"the introduction's header", 540, 40}});
    resume();

    ASSERT_NO_FATAL_FAILURE(checkpoint("courses", window, frame));
    expectSameColours(
        window, frame,
        {{"the title bar", 100, 40}, {"the button \"Начать заниматься\"", 200, 1605}});
    // Wider than the device and less high: the frame keeps its proportions, bars beside it.
    ASSERT_TRUE(xwindow::resize(window_, 900, 700));
    resume();

    ASSERT_NO_FATAL_FAILURE(checkpoint("courses-wide", window, frame));
    ASSERT_EQ(window.width, 900);
    ASSERT_EQ(window.height, 700);
    expectSameColours(
        window, frame,
        {{"the title bar", 100, 40}, {"the button \"Начать заниматься\"", 200, 1605}});
    const Rgb leftBar = meanOf(window, 0, 0, 20, 700);
    const Rgb rightBar = meanOf(window, 880, 0, 900, 700);
    EXPECT_TRUE(near(leftBar, {0, 0, 0}, 2)) << describe(leftBar);
    EXPECT_TRUE(near(rightBar, {0, 0, 0}, 2)) << describe(rightBar);
    // A click on "Начать заниматься" where the resized window shows it opens the themes (the
    // script's next step waits for them).
    resume();
    int clickX = 0;
    int clickY = 0;
    windowPixelOf(fitIn(900, 700), 540, 1605, clickX, clickY);
    ASSERT_TRUE(xwindow::click(window_, clickX, clickY));

    ASSERT_NO_FATAL_FAILURE(checkpoint("details", window, frame));
    const auto photo =
        findSpot(frame, "the teacher's red scarf in her photo", scarfRed, 400, 850, 680, 1150, 9);
    ASSERT_TRUE(photo) << "the frame shows no teacher's photo";
    expectSameColours(window, frame, {*photo, {"the button \"Начать урок\"", 250, 1355}});
    resume();

    ASSERT_NO_FATAL_FAILURE(checkpoint("wrong", window, frame));
    const auto flash = findSpot(frame, "the red flash of a wrong answer", about(kWrongFlash), 0,
                                650, kFrameWidth, 950);
    ASSERT_TRUE(flash) << "the frame shows no wrong answer";
    expectSameColours(window, frame, {{"the title bar", 100, 40}, *flash});
    resume();
    EXPECT_EQ(app_->waitForExit(kExitLimit), 0) << "the script failed (log above)";
}

// An alert drawn over the app in a window, and SIGTERM while it is open: the app ends at once.
TEST_F(WindowRunTest, SigtermEndsTheAppWhileAnAlertIsOpen) {
    ASSERT_NO_FATAL_FAILURE(
        start("wait \"Как заниматься?\"\n" + kSignInAndPickBeginners + R"(wait "Метод Ларво"
tap "Кабинет"
wait "Обратная связь"
swipe 540 300 540 1500
wait 1
wait "Версия приложения"
tap "Выход"
wait 1
screenshot alert.png
stop
wait 600
)"));
    engine::Image window;
    engine::Image frame;
    ASSERT_NO_FATAL_FAILURE(checkpoint("alert", window, frame));
    const auto yes = findSpot(frame, "the alert's button \"Да\"", about(kBlue), kFrameWidth / 2,
                              700, kFrameWidth, 1300);
    ASSERT_TRUE(yes) << "the frame shows no alert button";
    const auto panel =
        findSpot(frame, "the alert's panel", about({255, 255, 255}), 0, 700, kFrameWidth, 1300, 40);
    ASSERT_TRUE(panel);
    expectSameColours(window, frame, {{"the dimmed title bar", 100, 40}, *yes, *panel});
    resume();
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(app_->signal(SIGTERM));
    // The script's wait is cut short: the run ends unfinished (1), not killed by the signal.
    EXPECT_EQ(app_->waitForExit(kExitLimit), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, kExitLimit);
}

}  // namespace
