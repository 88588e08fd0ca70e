#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class VideoEvent { Playing, Paused, Stopped, Completed, Failed };

// The latest decoded picture: tightly packed RGBA rows, top row first.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
    uint64_t serial = 0;        // counts decoded frames, 1 for the first
};

// Where the picture is drawn inside a box, in the box's units, origin at its top-left.
struct VideoRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// Plays one video (file or URL) for the engine's video player widget: decoding runs on the
// backend's own threads; the widget asks for the latest frame once a frame and uploads it when
// its serial changed. Main thread; events reach the listener on the main thread, never from
// inside a call.
//
// A source that cannot be played (missing file, not media, unreachable URL, a stream cut off)
// logs an error and reports Failed once; no other event follows for that source, and the
// backend stays usable (another source, or destruction).
// `createVideoBackend()` picks the implementation (GStreamer); it follows
// `PlaybackClock`, so headless runs play silently on the engine's clock.
class VideoBackend {
public:
    using EventListener = std::function<void(VideoEvent)>;

    virtual ~VideoBackend() = default;

    // Sets the source and prepares it (the first frame becomes available without playing).
    // Stops what played before, without a Stopped event.
    virtual void setFileName(const std::string& path) = 0;
    virtual void setURL(const std::string& url) = 0;

    // Starts from the current position (the beginning after a new source or stop); Playing
    // once the picture moves.
    virtual void play() = 0;
    virtual void pause() = 0;   // Paused
    virtual void resume() = 0;  // the same as play() after pause()
    // Back to the beginning, not playing; Stopped.
    virtual void stop() = 0;
    virtual void seekTo(int64_t milliseconds) = 0;
    // Completed when the end is reached; the position then stays at the end.
    virtual bool isPlaying() const = 0;

    // Playback position and length; 0 when unknown.
    virtual int64_t getCurrentTimeMs() const = 0;
    virtual int64_t getDurationMs() const = 0;

    // Size of the decoded picture in pixels; 0 until the first frame.
    virtual int getVideoWidth() const = 0;
    virtual int getVideoHeight() const = 0;

    // The serial of the latest frame (0 before the first). `copyFrame` fills `frame` with it
    // and returns false when there is none yet.
    virtual uint64_t getFrameSerial() const = 0;
    virtual bool copyFrame(VideoFrame& frame) const = 0;

    void setEventListener(EventListener listener) { listener_ = std::move(listener); }

    // Keep aspect ratio: the picture is fitted into the widget's box, centred, its aspect kept;
    // otherwise it fills the box. Off by default.
    void setKeepAspectRatioEnabled(bool enabled) { keepAspect_ = enabled; }
    bool isKeepAspectRatioEnabled() const { return keepAspect_; }
    // The picture's place in a box of `boxWidth` x `boxHeight` (the whole box until the video's
    // size is known).
    VideoRect displayRect(float boxWidth, float boxHeight) const;

protected:
    void notify(VideoEvent event) const {
        if (listener_) {
            listener_(event);
        }
    }

private:
    EventListener listener_;
    bool keepAspect_ = false;
};

std::unique_ptr<VideoBackend> createVideoBackend();

// Replaces what `createVideoBackend()` makes (tests install a scripted backend); an empty
// function restores the GStreamer backend. Main thread.
void setVideoBackendFactory(std::function<std::unique_ptr<VideoBackend>()> factory);

}  // namespace engine
