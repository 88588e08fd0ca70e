#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/video/VideoBackend.h"

namespace engine {

namespace internal {
class PipelineImpl;
}

// One GStreamer playbin for a sound or a video, shared by the engine's video backend and the
// host's audio player. Main thread; the pipeline's own threads do the decoding, and whatever
// they report comes back through runOnMainThread to the handlers below (never from inside a
// call). Follows `PlaybackClock`: on the engine clock the sinks are silent and synchronised
// to it.
//
// Requests made before the source is prepared (position, rate, play) wait and are applied in
// order once it is. A source that fails logs "<kind>: cannot play <source>: <reason>" once,
// reports nothing else, and ignores later requests until the next `open`. The GStreamer side
// is the playback layer (`PlaybackModule.h`), which the first `open` loads in the app; a source
// opened without it fails with the reason "the playback layer cannot be loaded".
class MediaPipeline {
public:
    enum class Kind { Audio, Video };

    struct Handlers {
        std::function<void()> playing;      // the pipeline started moving
        std::function<void()> endOfStream;  // the end was reached (not when looping)
        // The source cannot be played (once a source; also from inside `open`).
        std::function<void()> failed;
    };

    explicit MediaPipeline(Kind kind);
    ~MediaPipeline();
    MediaPipeline(const MediaPipeline&) = delete;
    MediaPipeline& operator=(const MediaPipeline&) = delete;

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // A local path or a URL ("scheme://..."). Replaces the previous source without a report.
    // Prepares it paused at the beginning; rate and loop settings are kept.
    void open(const std::string& source);
    void close();

    void play();
    void pause();
    // Position from the beginning, in milliseconds; applied at once or when prepared.
    void seek(int64_t milliseconds);
    void setRate(double rate);
    void setLoop(bool loop) { loop_ = loop; }

    bool isOpen() const;
    bool hasFailed() const;
    // Whether play was asked for and the end has not been reached.
    bool isPlaying() const;
    bool isPrepared() const;
    int64_t positionMs() const;
    int64_t durationMs() const;
    // The rate of the pipeline's current segment as playback applies it (1 when unknown).
    double appliedRate() const;

    // Video only: the latest decoded frame.
    uint64_t frameSerial() const;
    // Size of the latest frame in pixels; 0 x 0 before the first.
    std::pair<int, int> frameSize() const;
    bool copyFrame(VideoFrame& frame) const;

    // Headless frame loops (`PlaybackClock::waitForVideos`): whether every video that is asked
    // to play shows the picture for the clock's current time (or reached its end), and, when
    // one does not keep up, to stop waiting for it until it shows a newer picture.
    static bool videosCaughtUp();
    static void excuseLaggingVideos();
    // Counts every move of a video sink; `waitForVideoProgress` returns once the count is no
    // longer `since`, or after `limit`. Any thread.
    static uint64_t videoProgress();
    static void waitForVideoProgress(uint64_t since, std::chrono::microseconds limit);

    // GStreamer pipelines made by any MediaPipeline that are not yet freed: a closed or
    // destroyed pipeline is freed at once, with its elements, threads and buffers. Any thread.
    static size_t livePipelines();

    // For the playback layer.
    Kind kind() const { return kind_; }
    const Handlers& handlers() const { return handlers_; }
    double rate() const { return rate_; }
    bool loops() const { return loop_; }

private:
    Kind kind_;
    Handlers handlers_;
    double rate_ = 1.0;
    bool loop_ = false;
    std::unique_ptr<internal::PipelineImpl> impl_;  // made at the first open
    bool unavailable_ = false;  // opened while the playback layer cannot be loaded
};

}  // namespace engine
