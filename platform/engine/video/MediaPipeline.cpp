/*
 * Passes playback requests and queries on to a PipelineImpl, which the playback module makes at
 * the first open and later opens reuse. This object keeps the handlers, rate and loop setting, and
 * the implementation reads them back through its owner reference. With no implementation, requests
 * leave playback alone and queries return neutral values. The static calls use only an already
 * loaded module, so asking never triggers the load.
 */
#include "engine/video/MediaPipeline.h"

#include <thread>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "engine/video/PlaybackClock.h"
#include "engine/video/PlaybackModule.h"

namespace engine {

namespace {

bool isUrl(const std::string& source) {
    return source.find("://") != std::string::npos;
}

}  // namespace

MediaPipeline::MediaPipeline(Kind kind) : kind_(kind) {}

// Defined here because the header only forward-declares PipelineImpl, and unique_ptr needs the
// full type to delete it.
MediaPipeline::~MediaPipeline() = default;

void MediaPipeline::open(const std::string& source) {
    ENGINE_ASSERT_MAIN_THREAD();
    close();
    internal::PlaybackSource opened;
    opened.source = source;
    opened.remote = isUrl(source);
    opened.shownSource = redactUrl(source);
    // Read at each open, so switching the clock later leaves an already opened source as it was.
    opened.silent = PlaybackClock::usesEngineClock();
    const char* kindName = kind_ == Kind::Audio ? "audio" : "video";
    // Says where each medium comes from: a stored file or the network.
    logf("%s: opens %s", kindName, opened.shownSource.c_str());
    // A problem does not end the open here: the implementation receives it and fails the source
    // through its usual log and handler.
    if (source.empty()) {
        opened.problem = "no source";
    } else if (!opened.remote && !FileSystem::getInstance().isFileExist(source)) {
        opened.problem = "file not found";
    }
    // If the module could not supply an implementation, impl_ stays null and the next open asks
    // again.
    if (!impl_) {
        if (internal::PlaybackModule* module = internal::playbackModule()) {
            impl_ = module->createPipeline(*this);
        }
    }
    if (!impl_) {
        // Set before the handler runs, so that hasFailed() is already true inside it.
        unavailable_ = true;
        logf("%s: cannot play %s: the playback layer cannot be loaded", kindName,
             opened.shownSource.c_str());
        if (handlers_.failed) {
            handlers_.failed();
        }
        return;
    }
    impl_->open(opened);
}

void MediaPipeline::close() {
    ENGINE_ASSERT_MAIN_THREAD();
    unavailable_ = false;
    // Releases only the source; the implementation stays for the next open.
    if (impl_) {
        impl_->close();
    }
}

void MediaPipeline::play() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (impl_) {
        impl_->play();
    }
}

void MediaPipeline::pause() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (impl_) {
        impl_->pause();
    }
}

void MediaPipeline::seek(int64_t milliseconds) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (impl_) {
        impl_->seek(milliseconds);
    }
}

void MediaPipeline::setRate(double rate) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (rate <= 0 || rate == rate_) {
        return;
    }
    // Stored before applyRate, which reads it back through rate(). Before the first open, storing
    // is enough: a rate of 1.5 differs from 1.0, so open marks it to be applied once the source is
    // prepared.
    rate_ = rate;
    if (impl_) {
        impl_->applyRate();
    }
}

bool MediaPipeline::isOpen() const {
    // A source that failed for want of the playback layer still counts as open until close, like
    // one that failed inside the implementation.
    return unavailable_ || (impl_ && impl_->isOpen());
}

bool MediaPipeline::hasFailed() const {
    return unavailable_ || (impl_ && impl_->hasFailed());
}

bool MediaPipeline::isPlaying() const {
    return impl_ && impl_->isPlaying();
}

bool MediaPipeline::isPrepared() const {
    return impl_ && impl_->isPrepared();
}

int64_t MediaPipeline::positionMs() const {
    return impl_ ? impl_->positionMs() : 0;
}

int64_t MediaPipeline::durationMs() const {
    return impl_ ? impl_->durationMs() : 0;
}

double MediaPipeline::appliedRate() const {
    return impl_ ? impl_->appliedRate() : 1.0;
}

uint64_t MediaPipeline::frameSerial() const {
    return impl_ ? impl_->frameSerial() : 0;
}

std::pair<int, int> MediaPipeline::frameSize() const {
    return impl_ ? impl_->frameSize() : std::pair<int, int>{0, 0};
}

bool MediaPipeline::copyFrame(VideoFrame& frame) const {
    return impl_ && impl_->copyFrame(frame);
}

// Until the playback layer is loaded nothing plays, and the headless frame loop has no video
// to wait for.

bool MediaPipeline::videosCaughtUp() {
    ENGINE_ASSERT_MAIN_THREAD();
    internal::PlaybackModule* module = internal::loadedPlaybackModule();
    return module == nullptr || module->videosCaughtUp();
}

void MediaPipeline::excuseLaggingVideos() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (internal::PlaybackModule* module = internal::loadedPlaybackModule()) {
        module->excuseLaggingVideos();
    }
}

uint64_t MediaPipeline::videoProgress() {
    internal::PlaybackModule* module = internal::loadedPlaybackModule();
    return module != nullptr ? module->videoProgress() : 0;
}

void MediaPipeline::waitForVideoProgress(uint64_t since, std::chrono::microseconds limit) {
    if (internal::PlaybackModule* module = internal::loadedPlaybackModule()) {
        module->waitForVideoProgress(since, limit);
    } else {
        // Sleeps for the whole limit so that a caller polling in a loop does not spin.
        std::this_thread::sleep_for(limit);
    }
}

size_t MediaPipeline::livePipelines() {
    internal::PlaybackModule* module = internal::loadedPlaybackModule();
    return module != nullptr ? module->livePipelines() : 0;
}

}  // namespace engine
