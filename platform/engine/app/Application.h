#pragma once

#include <functional>
#include <string>

#include "engine/scene/Geometry.h"

namespace engine {

// The application as the core sees it: screen metrics, language, URLs, native message boxes
// and the frame loop's pause and resume. Process-wide; main thread.
//
// Message boxes and URLs are logged as one line each (a URL without credentials, query or
// fragment); a message box is shown by the handler the app installs (the desktop app draws it
// over its frame), and a handler installed by the app or a test can open URLs.
class Application {
public:
    using UrlOpener = std::function<bool(const std::string&)>;
    using MessageBoxHandler =
        std::function<void(const std::string& text, const std::string& title)>;

    static Application& getInstance();

    // Device pixels and density (the director's device profile).
    Size getVisibleSizeInPixels() const;
    float getDPI() const;
    // Fixed-width design resolution: `width` units across, height by aspect.
    void setDesignResolutionWidth(float width);
    Size getDesignResolutionSize() const;
    // "1.0.0".
    std::string getVersion() const;

    // Two-letter language code ("ru", "en"): set explicitly, else from LANGUAGE, LC_ALL,
    // LC_MESSAGES or LANG, else "en".
    std::string getCurrentLanguageCode() const;
    void setCurrentLanguageCode(const std::string& code) { language_ = code; }

    // Opens http, https and mailto URLs in the system's browser; false for any other scheme
    // or when nothing could open it.
    bool openURL(const std::string& url);
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    // A message box with one button, shown by the handler (returns at once, the box stays until
    // it is dismissed); without a handler only logged.
    void showMessageBox(const std::string& text, const std::string& title);
    void setMessageBoxHandler(MessageBoxHandler handler) { messageBox_ = std::move(handler); }
    // Set by the desktop view when a window exists.
    void setHasDisplay(bool display) { hasDisplay_ = display; }
    bool hasDisplay() const { return hasDisplay_; }

    // Stops the frame loop's clockwork (timers, actions) and cancels touches; resume restarts.
    void pause();
    void resume();
    bool isPaused() const;

private:
    Application() = default;

    std::string language_;
    UrlOpener urlOpener_;
    MessageBoxHandler messageBox_;
    bool hasDisplay_ = false;
};

}  // namespace engine
