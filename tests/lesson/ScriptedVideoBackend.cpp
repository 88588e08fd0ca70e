/*
 * Implements a video backend that reports playback events only when driven. While an installer
 * lives, the engine's factory builds these backends, and each constructor records itself as the
 * newest for latest() to return. Playing is reported from a queued main-thread task, whereas stop,
 * fail and finish notify at once.
 */
#include "ScriptedVideoBackend.h"

#include <memory>

#include "engine/base/MainThread.h"

namespace {

ScriptedVideoBackend* newest = nullptr;

}  // namespace

ScriptedVideoBackend::Installer::Installer() {
    engine::setVideoBackendFactory([] { return std::make_unique<ScriptedVideoBackend>(); });
}

ScriptedVideoBackend::Installer::~Installer() {
    engine::setVideoBackendFactory(nullptr);
}

ScriptedVideoBackend* ScriptedVideoBackend::latest() {
    return newest;
}

ScriptedVideoBackend::ScriptedVideoBackend() {
    newest = this;
}

ScriptedVideoBackend::~ScriptedVideoBackend() {
    // Destroying an older backend must leave the pointer to a newer one alone.
    if (newest == this) {
        newest = nullptr;
    }
}

void ScriptedVideoBackend::setFileName(const std::string& path) {
    source_ = path;
    ++sourcesSet_;
    playing_ = false;
    position_ = 0;
}

void ScriptedVideoBackend::setURL(const std::string& url) {
    setFileName(url);
}

void ScriptedVideoBackend::play() {
    playing_ = true;
    // The weak pointer expires with the backend, so it is tested before playing_ is read; a pause
    // before the task runs suppresses Playing.
    engine::runOnMainThread([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired() && playing_) {
            notify(engine::VideoEvent::Playing);
        }
    });
}

void ScriptedVideoBackend::pause() {
    playing_ = false;
}

void ScriptedVideoBackend::stop() {
    playing_ = false;
    position_ = 0;
    notify(engine::VideoEvent::Stopped);
}

void ScriptedVideoBackend::fail() {
    playing_ = false;
    notify(engine::VideoEvent::Failed);
}

void ScriptedVideoBackend::finish() {
    playing_ = false;
    notify(engine::VideoEvent::Completed);
}
