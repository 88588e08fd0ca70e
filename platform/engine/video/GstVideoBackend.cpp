/*
 * Adapts a MediaPipeline to the video backend interface: calls are forwarded to the pipeline, and
 * its callbacks come back as VideoEvents. Playing and Completed are passed on directly, while
 * Failed, Paused and Stopped go through a main-thread task that is skipped once the backend is
 * gone.
 */
#include "engine/video/GstVideoBackend.h"

#include "engine/base/MainThread.h"

namespace engine {

GstVideoBackend::GstVideoBackend() : pipeline_(MediaPipeline::Kind::Video) {
    pipeline_.setHandlers({
        .playing = [this] { notify(VideoEvent::Playing); },
        .endOfStream = [this] { notify(VideoEvent::Completed); },
        // Possibly from inside setFileName or setURL: reported in a later task.
        .failed = [this] { notifyLater(VideoEvent::Failed); },
    });
}

GstVideoBackend::~GstVideoBackend() = default;

void GstVideoBackend::setFileName(const std::string& path) {
    pipeline_.open(path);
}

void GstVideoBackend::setURL(const std::string& url) {
    pipeline_.open(url);
}

void GstVideoBackend::play() {
    pipeline_.play();
}

void GstVideoBackend::pause() {
    // Without this check, pausing a video that is not playing would still report Paused.
    if (!pipeline_.isPlaying()) {
        return;
    }
    pipeline_.pause();
    notifyLater(VideoEvent::Paused);
}

void GstVideoBackend::resume() {
    pipeline_.play();
}

void GstVideoBackend::stop() {
    if (!pipeline_.isOpen()) {
        return;
    }
    // Stopping is a pause and a rewind to 0; the pipeline is not closed here.
    pipeline_.pause();
    pipeline_.seek(0);
    notifyLater(VideoEvent::Stopped);
}

void GstVideoBackend::seekTo(int64_t milliseconds) {
    pipeline_.seek(milliseconds);
}

bool GstVideoBackend::isPlaying() const {
    return pipeline_.isPlaying();
}

int64_t GstVideoBackend::getCurrentTimeMs() const {
    return pipeline_.positionMs();
}

int64_t GstVideoBackend::getDurationMs() const {
    return pipeline_.durationMs();
}

int GstVideoBackend::getVideoWidth() const {
    return pipeline_.frameSize().first;
}

int GstVideoBackend::getVideoHeight() const {
    return pipeline_.frameSize().second;
}

uint64_t GstVideoBackend::getFrameSerial() const {
    return pipeline_.frameSerial();
}

bool GstVideoBackend::copyFrame(VideoFrame& frame) const {
    return pipeline_.copyFrame(frame);
}

void GstVideoBackend::notifyLater(VideoEvent event) {
    // After a failure Paused and Stopped are dropped; Failed itself must pass, or the failure
    // would go unreported.
    if (pipeline_.hasFailed() && event != VideoEvent::Failed) {
        return;
    }
    // The task may run after the backend is destroyed: the weak pointer has then expired, and
    // `this` is not touched.
    std::weak_ptr<int> alive = alive_;
    runOnMainThread([this, alive, event] {
        if (!alive.expired()) {
            notify(event);
        }
    });
}

}  // namespace engine
