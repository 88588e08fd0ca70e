#pragma once

#include <memory>

#include "engine/video/MediaPipeline.h"
#include "engine/video/VideoBackend.h"

namespace engine {

// The video backend on a GStreamer playbin whose pictures go to an RGBA appsink.
class GstVideoBackend final : public VideoBackend {
public:
    GstVideoBackend();
    ~GstVideoBackend() override;

    void setFileName(const std::string& path) override;
    void setURL(const std::string& url) override;
    void play() override;
    void pause() override;
    void resume() override;
    void stop() override;
    void seekTo(int64_t milliseconds) override;
    bool isPlaying() const override;
    int64_t getCurrentTimeMs() const override;
    int64_t getDurationMs() const override;
    int getVideoWidth() const override;
    int getVideoHeight() const override;
    uint64_t getFrameSerial() const override;
    bool copyFrame(VideoFrame& frame) const override;

private:
    // Reports `event` in a later main-thread task, unless this is gone or the source failed
    // (but Failed itself).
    void notifyLater(VideoEvent event);

    MediaPipeline pipeline_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace engine
