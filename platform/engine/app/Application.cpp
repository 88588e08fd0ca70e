/*
 * Gives the rest of the program one process-wide place for screen metrics, language, outside URLs,
 * message boxes and pausing. Metrics and pausing are passed on to the Director, while the language
 * override, the two handlers and the display flag are kept here. Without a message box handler the
 * text only reaches the log, and without a URL opener the display flag decides whether SDL is
 * asked.
 */
#include "engine/app/Application.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Lower-cases the text before the first colon, so HTTPS: matches https. The cast to unsigned char
// is needed because tolower is undefined for negative char values.
bool hasAllowedScheme(const std::string& url) {
    std::string scheme;
    for (char c : url) {
        if (c == ':') {
            break;
        }
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// The page a URL names, without credentials, query or fragment: a query may carry a sign-in
// key.
std::string loggableUrl(const std::string& url) {
    return redactUrl(url.substr(0, url.find_first_of("?#")));
}

}  // namespace

Application& Application::getInstance() {
    static Application application;
    return application;
}

Size Application::getVisibleSizeInPixels() const {
    return Director::getInstance().getFrameSize();
}

float Application::getDPI() const {
    return Director::getInstance().getDpi();
}

void Application::setDesignResolutionWidth(float width) {
    Director::getInstance().setDesignWidth(width);
}

Size Application::getDesignResolutionSize() const {
    return Director::getInstance().getDesignResolutionSize();
}

std::string Application::getVersion() const {
    return ZINTRA_VERSION;
}

std::string Application::getCurrentLanguageCode() const {
    if (!language_.empty()) {
        return language_;
    }
    // The first variable that starts with two letters wins: ru_RU.UTF-8 gives ru. C, C.UTF-8 and
    // an empty value fail the letter tests, so the next variable is tried.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && std::isalpha(static_cast<unsigned char>(value[0])) &&
            std::isalpha(static_cast<unsigned char>(value[1])) && std::string(value) != "C" &&
            std::string(value, 2) != "C.") {
            return {static_cast<char>(std::tolower(static_cast<unsigned char>(value[0]))),
                    static_cast<char>(std::tolower(static_cast<unsigned char>(value[1])))};
        }
    }
    return "en";
}

bool Application::openURL(const std::string& url) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!hasAllowedScheme(url)) {
        logf("Application: refused to open %s", loggableUrl(url).c_str());
        return false;
    }
    logf("Application: open URL %s", loggableUrl(url).c_str());
    // An installed opener alone decides the result, even without a display, and it sees only URLs
    // that passed the scheme check.
    if (urlOpener_) {
        return urlOpener_(url);
    }
    if (!hasDisplay_) {
        return false;
    }
    return SDL_OpenURL(url.c_str()) == 0;
}

void Application::showMessageBox(const std::string& text, const std::string& title) {
    ENGINE_ASSERT_MAIN_THREAD();
    logf("Application: message box \"%s\": %s", title.c_str(), text.c_str());
    if (messageBox_) {
        messageBox_(text, title);
    }
}

void Application::pause() {
    Director& director = Director::getInstance();
    // Held touches are cancelled before the director pauses; resume does not bring them back.
    director.getEventDispatcher().cancelAllTouches();
    director.pause();
}

void Application::resume() {
    Director::getInstance().resume();
}

bool Application::isPaused() const {
    return Director::getInstance().isPaused();
}

}  // namespace engine
