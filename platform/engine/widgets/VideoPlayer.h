#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/video/VideoBackend.h"
#include "engine/widgets/Widget.h"

namespace engine {

// Shows a video inside its content rectangle: the backend decodes, the widget uploads the
// latest frame when it changed and draws it (fitted with its aspect kept when asked). Events
// come on the main thread. Main thread.
//
// Full screen makes it cover the visible size while on; "above other views" is its z-order
// among its siblings (bringToFront).
class VideoPlayer : public Widget {
public:
    enum class EventType { PLAYING, PAUSED, STOPPED, COMPLETED, FAILED };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static RefPtr<VideoPlayer> create();
    // With a backend of the caller's choice (tests).
    static RefPtr<VideoPlayer> create(std::unique_ptr<VideoBackend> backend);
    ~VideoPlayer() override;

    void setFileName(const std::string& path);
    void setURL(const std::string& url);
    const std::string& getSource() const { return source_; }
    void play();
    void pause();
    void resume();
    void stop();
    void seekTo(float seconds);
    bool isPlaying() const;
    // Playback position in milliseconds.
    int64_t getCurrentTimeMs() const;
    int64_t getDurationMs() const;

    void setKeepAspectRatioEnabled(bool enabled);
    bool isKeepAspectRatioEnabled() const;
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const { return fullScreen_; }
    // Above every sibling.
    void bringToFront();
    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    void update(float dt) override;
    void draw(Renderer& renderer, const Transform& nodeToWorld) override;

protected:
    VideoPlayer() = default;

private:
    bool initWithBackend(std::unique_ptr<VideoBackend> backend);
    void pullFrame();

    std::unique_ptr<VideoBackend> backend_;
    RefPtr<Texture> frame_;
    uint64_t frameSerial_ = 0;
    std::string source_;
    bool fullScreen_ = false;
    Vec2 savedPosition_;
    Size savedSize_;
    Vec2 savedAnchor_;
    EventCallback eventCallback_;
};

}  // namespace engine
