/*
 * Shows the engine's software-rendered frames in an SDL window and turns SDL's input into touches,
 * key actions and text. Creation makes the surface and, unless headless, the window, its SDL
 * renderer and a streaming texture of the device's size. Each drawn scene goes into the surface,
 * its changed part is copied to the texture, and the texture is shown fitted into the window;
 * pointer positions travel back through the same fit. Polling and waiting both hand their events
 * to one handler, which can mark the view closed or show the frame again.
 */
#include "engine/app/DesktopView.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/app/Application.h"
#include "engine/app/Letterbox.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
// The bars beside a picture whose window has other proportions than the device.
constexpr Color4B kBars{0, 0, 0, 255};
}  // namespace

bool DesktopView::displayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

std::unique_ptr<DesktopView> DesktopView::create(const Options& options) {
    std::unique_ptr<DesktopView> view(new DesktopView());
    view->options_ = options;
    const DeviceProfile& device = options.device;
    // The scale is taken from the director now and not read again in this class, so the director
    // has to be set up before the view is created.
    const float designScale = Director::getInstance().getDesignScale();
    view->renderer_ = Renderer::create(device.widthPixels, device.heightPixels, designScale);
    // An early return destroys the half-built view, and its destructor releases just what exists
    // by then, so the failure paths below need no cleanup of their own.
    if (!view->renderer_) {
        return nullptr;
    }
    if (options.headless) {
        Application::getInstance().setHasDisplay(false);
        return view;
    }
    // SIGTERM and SIGINT are the program's: SDL would turn them into a quit event that only an
    // event loop sees, and none runs while the program waits elsewhere.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logf("DesktopView: no display: %s", SDL_GetError());
        return nullptr;
    }
    // Recorded as soon as the start succeeds, so the destructor shuts the video subsystem down
    // even when a later step fails.
    view->videoStarted_ = true;
    // A window of the device's proportions, as large as fits the display; resizable, its
    // drawable in the display's own pixels (high-DPI).
    SDL_Rect usable{0, 0, device.widthPixels, device.heightPixels};
    SDL_GetDisplayUsableBounds(0, &usable);
    // The smaller ratio keeps both sides within 92% of the usable area, and 1.0 stops the window
    // from growing beyond the device's size. A 1080x2400 device on a usable area of 1920x1080 gets
    // min(1, 1.64, 0.414), so the window is 447x993.
    const float fit = std::min({1.0f, 0.92f * static_cast<float>(usable.w) / device.widthPixels,
                                0.92f * static_cast<float>(usable.h) / device.heightPixels});
    const int w = std::max(1, static_cast<int>(device.widthPixels * fit));
    const int h = std::max(1, static_cast<int>(device.heightPixels * fit));
    view->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                         h, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!view->window_) {
        logf("DesktopView: cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(view->window_, 64, 64);
    view->windowRenderer_ = SDL_CreateRenderer(view->window_, -1, 0);
    // With no flags SDL picks a driver itself; its software renderer is the second try, so a
    // machine without working acceleration can still show the window.
    if (!view->windowRenderer_) {
        view->windowRenderer_ = SDL_CreateRenderer(view->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!view->windowRenderer_) {
        logf("DesktopView: cannot draw into the window: %s", SDL_GetError());
        return nullptr;
    }
    // The same byte order as the engine's surface, so colours reach the window unchanged.
    view->frame_ =
        SDL_CreateTexture(view->windowRenderer_, SDL_PIXELFORMAT_ARGB8888,
                          SDL_TEXTUREACCESS_STREAMING, device.widthPixels, device.heightPixels);
    if (!view->frame_) {
        logf("DesktopView: cannot make the window's picture: %s", SDL_GetError());
        return nullptr;
    }
    // Scaled smoothly: the window is usually smaller than the device.
    SDL_SetTextureScaleMode(view->frame_, SDL_ScaleModeLinear);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(view->windowRenderer_, &info);
    logf("DesktopView: a window of %dx%d, drawn by SDL's %s renderer", w, h,
         info.name ? info.name : "unknown");
    // SDL sends SDL_TEXTINPUT events only while text input is on, and typed text reaches the edit
    // box through them.
    SDL_StartTextInput();
    Application::getInstance().setHasDisplay(true);
    return view;
}

// Releases in reverse order of creation. The texture goes before its SDL renderer, because
// destroying the renderer also frees its textures and would leave frame_ dangling. The checks
// matter after a failed create, when only some of these exist.
DesktopView::~DesktopView() {
    renderer_.reset();
    if (frame_) {
        SDL_DestroyTexture(frame_);
    }
    if (windowRenderer_) {
        SDL_DestroyRenderer(windowRenderer_);
    }
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    Application::getInstance().setHasDisplay(false);
}

void DesktopView::drawScene(Scene& scene) {
    renderer_->renderScene(scene, options_.background);
    present();
}

void DesktopView::present() {
    if (!window_ || !frame_) {
        return;
    }
    // Relies on the statistics of the latest renderScene, so drawScene has to render before it
    // calls this.
    const raster::PixelRect& redrawn = renderer_->getLastFrameStats().redrawn;
    if (!redrawn.isEmpty()) {
        const SDL_Rect area{redrawn.x, redrawn.y, redrawn.w, redrawn.h};
        // Address of the rectangle's first pixel at 4 bytes a pixel: with a pitch of 400, x = 10
        // and y = 2 it is 2 * 400 + 10 * 4 = 840 bytes in. The pitch passed on is that of the
        // whole surface, since the rows of the rectangle are that far apart in memory.
        const auto* pixels = static_cast<const uint8_t*>(renderer_->getPixels()) +
                             static_cast<ptrdiff_t>(redrawn.y) * renderer_->getPitch() +
                             static_cast<ptrdiff_t>(redrawn.x) * 4;
        SDL_UpdateTexture(frame_, &area, pixels, renderer_->getPitch());
        needsPresent_ = true;
    }
    if (!needsPresent_) {
        return;  // the window still shows this frame
    }
    int outputWidth = 0;
    int outputHeight = 0;
    // Asked anew for each present, so a resized window gets a new fit without any stored size to
    // keep up to date.
    SDL_GetRendererOutputSize(windowRenderer_, &outputWidth, &outputHeight);
    const Letterbox fit({static_cast<float>(renderer_->getWidthPixels()),
                         static_cast<float>(renderer_->getHeightPixels())},
                        {static_cast<float>(outputWidth), static_cast<float>(outputHeight)});
    const SDL_Rect picture{fit.x(), fit.y(), fit.width(), fit.height()};
    SDL_SetRenderDrawColor(windowRenderer_, kBars.r, kBars.g, kBars.b, 255);
    // The whole target is cleared, not just the bars, because SDL does not keep the back buffer's
    // contents after a present.
    SDL_RenderClear(windowRenderer_);
    SDL_RenderCopy(windowRenderer_, frame_, nullptr, &picture);
    SDL_RenderPresent(windowRenderer_);
    needsPresent_ = false;
}

// Goes from window points to drawable pixels to frame pixels. The fit has to be built from the
// same sizes as in present, or taps would land beside what is shown.
Vec2 DesktopView::toFramePixels(int windowX, int windowY, bool* onPicture) const {
    int windowWidth = 0;
    int windowHeight = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(windowRenderer_, &outputWidth, &outputHeight);
    // Window coordinates are points; the drawable may have more pixels (high-DPI).
    const float toOutputX =
        windowWidth > 0 ? static_cast<float>(outputWidth) / static_cast<float>(windowWidth) : 1;
    const float toOutputY =
        windowHeight > 0 ? static_cast<float>(outputHeight) / static_cast<float>(windowHeight) : 1;
    // The half point aims at the middle of the point: on a drawable with twice the pixels, x = 10
    // becomes 10.5 * 2 = 21, the centre of the pixels from 20 to 22.
    const Vec2 output{(static_cast<float>(windowX) + 0.5f) * toOutputX,
                      (static_cast<float>(windowY) + 0.5f) * toOutputY};
    const Letterbox fit({static_cast<float>(renderer_->getWidthPixels()),
                         static_cast<float>(renderer_->getHeightPixels())},
                        {static_cast<float>(outputWidth), static_cast<float>(outputHeight)});
    if (onPicture) {
        *onPicture = fit.contains(output);
    }
    // onPicture is judged before clamping, so a press on a bar can be told apart, while a drag
    // that leaves the picture stays at its edge.
    return fit.clampToFrame(fit.toFrame(output));
}

Vec2 DesktopView::toWorld(const Vec2& framePixels) const {
    return Director::getInstance().convertFramePointToWorld(framePixels);
}

void DesktopView::minimize() {
    if (window_ != nullptr) {
        SDL_MinimizeWindow(window_);
    }
}

bool DesktopView::pollEvents() {
    if (!window_) {
        return true;
    }
    SDL_Event event;
    // Closing ends the loop at once and leaves later events undelivered. The flag is never reset,
    // so further calls keep returning false.
    while (!closed_ && SDL_PollEvent(&event)) {
        handleEvent(event);
    }
    return !closed_;
}

void DesktopView::waitForEvent(double seconds) {
    if (!window_ || seconds <= 0) {
        return;
    }
    // The cap of an hour keeps the product at 3,600,000 at most, well within int. The lower bound
    // below turns a wait such as 0.0004 s, which would truncate to 0, into 1 ms.
    const int milliseconds = static_cast<int>(std::min(seconds, 3600.0) * 1000);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, std::max(1, milliseconds)) == 1) {
        // SDL has taken this event off its queue, so it is handled here or lost. If it closes the
        // view, the next pollEvents reports that.
        handleEvent(event);
    }
}

void DesktopView::handleEvent(const SDL_Event& event) {
    Director& director = Director::getInstance();
    EventDispatcher& touches = director.getEventDispatcher();
    TextInputChannel& keyboard = director.getTextInput();
    // False when no takesKey is installed, so the key then goes on to the engine.
    auto offered = [this](Key key) { return options_.takesKey && options_.takesKey(key); };
    switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                bool onPicture = false;
                const Vec2 point = toFramePixels(event.button.x, event.button.y, &onPicture);
                if (onPicture) {  // a press on a bar touches nothing
                    mouseDown_ = true;
                    touches.touchBegan(0, toWorld(point));
                }
            }
            break;
        case SDL_MOUSEMOTION:
            // Motion counts only after a press that began on the picture, so hovering and drags
            // started on a bar send no touches.
            if (mouseDown_) {
                touches.touchMoved(0, toWorld(toFramePixels(event.motion.x, event.motion.y)));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                touches.touchEnded(0, toWorld(toFramePixels(event.button.x, event.button.y)));
            }
            break;
        case SDL_TEXTINPUT:
            keyboard.insertText(event.text.text);
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                if (!offered(Key::Back)) {
                    touches.backKeyPressed();
                }
            } else if (event.key.keysym.sym == SDLK_BACKSPACE) {
                keyboard.deleteBackward();
            } else if (event.key.keysym.sym == SDLK_RETURN ||
                       event.key.keysym.sym == SDLK_KP_ENTER) {
                if (!offered(Key::Return)) {
                    keyboard.insertReturn();
                }
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    // Set before present, which would otherwise return early when the last frame
                    // changed nothing.
                    needsPresent_ = true;
                    present();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The release may go to another window, so the touch is cancelled now. With
                    // mouseDown_ cleared, a late motion or release is ignored.
                    if (mouseDown_) {
                        mouseDown_ = false;
                        touches.cancelAllTouches();
                    }
                    break;
                default:
                    break;
            }
            // Runs after the switch above, so a restored window shows its last frame again before
            // the app is told.
            if (options_.onBackground && (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                          event.window.event == SDL_WINDOWEVENT_RESTORED)) {
                options_.onBackground(event.window.event == SDL_WINDOWEVENT_MINIMIZED);
            }
            break;
        default:
            break;
    }
}

}  // namespace engine
