#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/scene/Color.h"
#include "engine/scene/DeviceProfile.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Scene;

// The desktop's screen: frames are drawn into the engine's software surface of the device's
// pixel size; with a window that surface is shown scaled to fit the display (aspect kept),
// headless it is only kept for captures. Mouse is touch 0, Escape the back key, typed text
// and Backspace/Return go to the focused edit box. Main thread.
class DesktopView {
public:
    struct Options {
        DeviceProfile device;
        bool headless = true;
        std::string title = "Zintra";
        Color4B background{255, 255, 255, 255};
        // The window was minimised (true) or restored (false): the app goes to the background
        // or comes back.
        std::function<void(bool background)> onBackground;
    };

    // Null (with a log line) when no window or surface can be made.
    static std::unique_ptr<DesktopView> create(const Options& options);
    ~DesktopView();
    DesktopView(const DesktopView&) = delete;
    DesktopView& operator=(const DesktopView&) = delete;

    bool isHeadless() const { return window_ == nullptr; }
    Renderer& getRenderer() { return *renderer_; }
    // Draws the scene into the surface and shows it in the window (the frame renderer).
    void drawScene(Scene& scene);
    // Delivers window events to the engine; false once the window was closed.
    bool pollEvents();
    // Minimises the window (the app goes to the background); nothing when headless.
    void minimize();
    // Whether a display can be used: DISPLAY or WAYLAND_DISPLAY is set.
    static bool displayAvailable();

private:
    DesktopView() = default;
    void present();
    Vec2 toWorld(int windowX, int windowY) const;

    Options options_;
    std::unique_ptr<Renderer> renderer_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* windowRenderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    float windowScale_ = 1;
    bool mouseDown_ = false;
    bool videoStarted_ = false;
};

}  // namespace engine
