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
union SDL_Event;

namespace engine {

class Scene;

// The desktop's screen: frames are drawn into the engine's software surface of the device's
// pixel size; with a window that surface is shown scaled to fit the window's drawable (high-DPI
// pixels where the display has them), aspect kept, with bars on the sides the device does not
// fill; headless it is only kept for captures. The window can be resized. Only frames that
// changed are shown, and only their changed rectangle is uploaded. Mouse is touch 0 (mapped
// through the same fit, so taps land where they show), Escape the back key, typed text and
// Backspace/Return go to the focused edit box. Main thread.
class DesktopView {
public:
    // Keys that something above the engine may take first.
    enum class Key { Back, Return };

    struct Options {
        DeviceProfile device;
        bool headless = true;
        std::string title = "Zintra";
        Color4B background{255, 255, 255, 255};
        // The window was minimised (true) or restored (false): the app goes to the background
        // or comes back.
        std::function<void(bool background)> onBackground;
        // Offered Escape and Return before the engine gets them; true when it took the key
        // (an alert drawn over the app answers it).
        std::function<bool(Key)> takesKey;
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
    // Waits for a window event for at most `seconds` (at once when one is waiting; headless:
    // returns at once). The event is left for pollEvents.
    void waitForEvent(double seconds);
    // Minimises the window (the app goes to the background); nothing when headless.
    void minimize();
    // Whether a display can be used: DISPLAY or WAYLAND_DISPLAY is set.
    static bool displayAvailable();

private:
    DesktopView() = default;
    void present();
    void handleEvent(const SDL_Event& event);
    // A pointer position in window coordinates as frame pixels, and whether it lies on the
    // picture rather than on a bar.
    Vec2 toFramePixels(int windowX, int windowY, bool* onPicture = nullptr) const;
    Vec2 toWorld(const Vec2& framePixels) const;

    Options options_;
    std::unique_ptr<Renderer> renderer_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* windowRenderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;
    bool mouseDown_ = false;
    bool closed_ = false;
    // The window lost what it showed (first frame, resize, exposure): present even when the
    // frame did not change.
    bool needsPresent_ = true;
    bool videoStarted_ = false;
};

}  // namespace engine
