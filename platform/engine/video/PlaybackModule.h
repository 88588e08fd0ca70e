#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/video/VideoBackend.h"

namespace engine {

class MediaPipeline;

namespace internal {

// The playback layer behind `MediaPipeline`: GStreamer and its decoders. The app loads it only
// when the first sound or video is opened (its libraries are a tenth of the app's memory at
// start); tests and tools link it in.

// What is opened, as `MediaPipeline::open` has checked it.
struct PlaybackSource {
    std::string source;       // a local path or a URL
    bool remote = false;      // a URL ("scheme://...")
    std::string shownSource;  // for the log: a URL without credentials
    std::string problem;      // why it cannot be played (empty when it may be)
    bool silent = false;      // on the engine clock, without sound
};

// One pipeline's implementation; see `MediaPipeline` for what each call means.
class PipelineImpl {
public:
    virtual ~PipelineImpl() = default;

    virtual void open(const PlaybackSource& source) = 0;
    virtual void close() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(int64_t milliseconds) = 0;
    virtual void applyRate() = 0;  // the owner's rate changed

    virtual bool isOpen() const = 0;
    virtual bool hasFailed() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPrepared() const = 0;
    virtual int64_t positionMs() const = 0;
    virtual int64_t durationMs() const = 0;
    virtual double appliedRate() const = 0;
    virtual uint64_t frameSerial() const = 0;
    virtual std::pair<int, int> frameSize() const = 0;
    virtual bool copyFrame(VideoFrame& frame) const = 0;
};

class PlaybackModule {
public:
    // Reads the owner's handlers, rate and loop setting; lives no longer than the owner.
    virtual std::unique_ptr<PipelineImpl> createPipeline(MediaPipeline& owner) = 0;

    virtual bool videosCaughtUp() = 0;
    virtual void excuseLaggingVideos() = 0;
    virtual uint64_t videoProgress() = 0;
    virtual void waitForVideoProgress(uint64_t since, std::chrono::microseconds limit) = 0;
    virtual size_t livePipelines() = 0;

protected:
    ~PlaybackModule() = default;
};

// The playback layer, loaded on the first call; nullptr (logged once) when it cannot be.
// Main thread.
PlaybackModule* playbackModule();
// The playback layer if it is already loaded (it never is before a source was opened).
PlaybackModule* loadedPlaybackModule();

}  // namespace internal
}  // namespace engine

// The loadable module's entry point.
extern "C" engine::internal::PlaybackModule* zintraPlaybackModule();
