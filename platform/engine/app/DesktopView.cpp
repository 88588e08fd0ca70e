/*
 * Shows the engine's frames in an SDL window and turns SDL events into touches, key presses and
 * text. drawScene renders into a surface of the device's size, then present uploads it to a
 * texture and stretches that over the window. Mouse positions go the other way, from window to
 * device pixels to world. A headless view has the surface but no window, and the methods that need
 * a window test for that.
 */
#include "engine/app/DesktopView.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

bool DesktopView::displayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

std::unique_ptr<DesktopView> DesktopView::create(const Options& options) {
    std::unique_ptr<DesktopView> view(new DesktopView());
    view->options_ = options;
    const DeviceProfile& device = options.device;
    const float designScale = Director::getInstance().getDesignScale();
    view->renderer_ = Renderer::create(device.widthPixels, device.heightPixels, designScale);
    if (!view->renderer_) {
        return nullptr;
    }
    if (options.headless) {
        Application::getInstance().setHasDisplay(false);
        // Returns before SDL video is started, leaving window_ null; that is what marks the view
        // as headless.
        return view;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logf("DesktopView: no display: %s", SDL_GetError());
        return nullptr;
    }
    // Tells the destructor to shut video down again. The failure returns below destroy the view,
    // which releases whatever was made so far.
    view->videoStarted_ = true;
    // A window of the device's proportions, as large as fits the display.
    SDL_Rect usable{0, 0, device.widthPixels, device.heightPixels};
    // If the bounds can't be read, usable keeps the device's size and the scale comes out at 0.92.
    SDL_GetDisplayUsableBounds(0, &usable);
    // The smaller ratio serves both sides, which keeps the proportions, and the cap at 1 prevents
    // enlarging. A 1080 x 2400 device on a usable area of 1920 x 1040 gets min(1, 1.64, 0.399), so
    // the window is 430 x 956.
    view->windowScale_ = std::min({1.0f, 0.92f * static_cast<float>(usable.w) / device.widthPixels,
                                   0.92f * static_cast<float>(usable.h) / device.heightPixels});
    const int w = std::max(1, static_cast<int>(device.widthPixels * view->windowScale_));
    const int h = std::max(1, static_cast<int>(device.heightPixels * view->windowScale_));
    view->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    if (!view->window_) {
        logf("DesktopView: cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    view->windowRenderer_ = SDL_CreateRenderer(view->window_, -1, 0);
    if (!view->windowRenderer_) {
        // Second try with SDL's software renderer, for systems where the default choice fails.
        view->windowRenderer_ = SDL_CreateRenderer(view->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!view->windowRenderer_) {
        logf("DesktopView: cannot draw into the window: %s", SDL_GetError());
        return nullptr;
    }
    // Size and pixel format have to match the renderer's surface, because present copies its bytes
    // without conversion. RGBA32 means the byte order R, G, B, A on any processor.
    view->frame_ =
        SDL_CreateTexture(view->windowRenderer_, SDL_PIXELFORMAT_RGBA32,
                          SDL_TEXTUREACCESS_STREAMING, device.widthPixels, device.heightPixels);
    SDL_StartTextInput();
    Application::getInstance().setHasDisplay(true);
    return view;
}

DesktopView::~DesktopView() {
    renderer_.reset();
    // Released in reverse order of creation: the texture belongs to the window renderer, which
    // belongs to the window.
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
    // From here on openURL and showMessageBox no longer turn to SDL.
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
    SDL_UpdateTexture(frame_, nullptr, renderer_->getPixels(), renderer_->getPitch());
    // SDL leaves the back buffer's contents undefined after a present, so each frame starts with a
    // clear.
    SDL_RenderClear(windowRenderer_);
    SDL_RenderCopy(windowRenderer_, frame_, nullptr, nullptr);
    SDL_RenderPresent(windowRenderer_);
}

Vec2 DesktopView::toWorld(int windowX, int windowY) const {
    // Undoes the window's scaling: at scale 0.5 a click at (100, 200) is device pixel (200, 400).
    return Director::getInstance().convertFramePointToWorld(
        {static_cast<float>(windowX) / windowScale_, static_cast<float>(windowY) / windowScale_});
}

void DesktopView::minimize() {
    if (window_ != nullptr) {
        SDL_MinimizeWindow(window_);
    }
}

bool DesktopView::pollEvents() {
    if (!window_) {
        // True means "keep running", so a headless loop isn't taken for a closed window.
        return true;
    }
    Director& director = Director::getInstance();
    EventDispatcher& touches = director.getEventDispatcher();
    TextInputChannel& keyboard = director.getTextInput();
    SDL_Event event;
    // Empties the queue in one call; a quit event returns at once and leaves later events unread.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                return false;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    mouseDown_ = true;
                    touches.touchBegan(0, toWorld(event.button.x, event.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                // Movement without a held left button is hovering, which has no counterpart in
                // touch.
                if (mouseDown_) {
                    touches.touchMoved(0, toWorld(event.motion.x, event.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // After a loss of focus the touch is already cancelled and mouseDown_ is false, so
                // a late release doesn't end it a second time.
                if (event.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    touches.touchEnded(0, toWorld(event.button.x, event.button.y));
                }
                break;
            case SDL_TEXTINPUT:
                // SDL delivers UTF-8 here, and one event may hold several characters. Backspace
                // and Return arrive as key events below.
                keyboard.insertText(event.text.text);
                break;
            case SDL_KEYDOWN:
                if (event.key.keysym.sym == SDLK_ESCAPE) {
                    touches.backKeyPressed();
                } else if (event.key.keysym.sym == SDLK_BACKSPACE) {
                    keyboard.deleteBackward();
                } else if (event.key.keysym.sym == SDLK_RETURN ||
                           event.key.keysym.sym == SDLK_KP_ENTER) {
                    keyboard.insertReturn();
                }
                break;
            case SDL_WINDOWEVENT:
                // The release may go to another window, which would leave the touch held down for
                // good.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
                    mouseDown_ = false;
                    touches.cancelAllTouches();
                }
                if (options_.onBackground && (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                              event.window.event == SDL_WINDOWEVENT_RESTORED)) {
                    options_.onBackground(event.window.event == SDL_WINDOWEVENT_MINIMIZED);
                }
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace engine
