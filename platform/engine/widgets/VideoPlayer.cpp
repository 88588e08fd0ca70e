/*
 * Puts a decoding backend behind a widget: playback calls go straight to the backend, and pictures
 * and events come back from it. Both the per-frame update and the draw pull the newest frame into
 * one texture, which is then drawn where the backend says it fits. The serial of the last uploaded
 * frame ties these steps together, since it decides whether a pull does any work. Full screen
 * swaps the widget's own anchor, size and position and restores them later.
 */
#include "engine/widgets/VideoPlayer.h"

#include <algorithm>

#include "engine/render/DrawColor.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

RefPtr<VideoPlayer> VideoPlayer::create() {
    return create(createVideoBackend());
}

// Gives null when the backend is null or the base widget fails to initialise, so a player that is
// handed out has a backend and the other methods use it unchecked.
RefPtr<VideoPlayer> VideoPlayer::create(std::unique_ptr<VideoBackend> backend) {
    auto player = adoptRef(new VideoPlayer());
    return player->initWithBackend(std::move(backend)) ? player : nullptr;
}

// Detaches the listener before the backend goes. The check matters because a failed init leaves
// backend_ null and still ends here.
VideoPlayer::~VideoPlayer() {
    if (backend_) {
        backend_->setEventListener(nullptr);
    }
}

bool VideoPlayer::initWithBackend(std::unique_ptr<VideoBackend> backend) {
    if (!backend || !Widget::init()) {
        return false;
    }
    backend_ = std::move(backend);
    setAnchorPoint({0.5f, 0.5f});
    // The callback is stored in the backend, which the player owns, so a strong reference here
    // would form a cycle and keep both alive. An event that finds the player gone, or no callback
    // set, is dropped.
    WeakPtr<VideoPlayer> self(this);
    backend_->setEventListener([self](VideoEvent event) {
        auto player = self.lock();
        if (!player || !player->eventCallback_) {
            return;
        }
        EventType type = EventType::PLAYING;
        switch (event) {
            case VideoEvent::Playing:
                type = EventType::PLAYING;
                break;
            case VideoEvent::Paused:
                type = EventType::PAUSED;
                break;
            case VideoEvent::Stopped:
                type = EventType::STOPPED;
                break;
            case VideoEvent::Completed:
                type = EventType::COMPLETED;
                break;
            case VideoEvent::Failed:
                type = EventType::FAILED;
                break;
        }
        player->eventCallback_(player.get(), type);
    });
    scheduleUpdate();
    return true;
}

void VideoPlayer::setFileName(const std::string& path) {
    source_ = path;
    // Forgets the old serial so that a frame of the new source is uploaded even if its serial
    // equals the last one shown. The old texture stays and is drawn until then.
    frameSerial_ = 0;
    backend_->setFileName(path);
}

void VideoPlayer::setURL(const std::string& url) {
    source_ = url;
    frameSerial_ = 0;
    backend_->setURL(url);
}

void VideoPlayer::play() {
    backend_->play();
}

void VideoPlayer::pause() {
    backend_->pause();
}

void VideoPlayer::resume() {
    backend_->resume();
}

void VideoPlayer::stop() {
    backend_->stop();
}

void VideoPlayer::seekTo(float seconds) {
    // Seconds become whole milliseconds: 1.5 gives 1500, and -2 is raised to 0.
    backend_->seekTo(static_cast<int64_t>(std::max(0.0f, seconds) * 1000));
}

bool VideoPlayer::isPlaying() const {
    return backend_->isPlaying();
}

int64_t VideoPlayer::getCurrentTimeMs() const {
    return backend_->getCurrentTimeMs();
}

int64_t VideoPlayer::getDurationMs() const {
    return backend_->getDurationMs();
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enabled) {
    backend_->setKeepAspectRatioEnabled(enabled);
}

bool VideoPlayer::isKeepAspectRatioEnabled() const {
    return backend_->isKeepAspectRatioEnabled();
}

void VideoPlayer::setFullScreenEnabled(bool enabled) {
    // Enabling twice must not reach the saving below, or the full-screen geometry would overwrite
    // the saved one.
    if (enabled == fullScreen_) {
        return;
    }
    fullScreen_ = enabled;
    if (enabled) {
        savedPosition_ = getPosition();
        savedSize_ = getContentSize();
        savedAnchor_ = getAnchorPoint();
        setAnchorPoint({0, 0});
        setContentSize(Director::getInstance().getVisibleSize());
        // Position is in the parent's space, so the world origin is converted to it; without a
        // parent it is simply (0, 0).
        setPosition(getParent() ? getParent()->convertToNodeSpace({0, 0}) : Vec2());
    } else {
        setAnchorPoint(savedAnchor_);
        setContentSize(savedSize_);
        setPosition(savedPosition_);
    }
}

void VideoPlayer::bringToFront() {
    if (Node* parent = getParent()) {
        // Starts from the widget's own order and ends one above the highest: siblings at 0 and 5
        // give 6. The widget is among the children too, so each further call raises it by one.
        int top = getLocalZOrder();
        for (const auto& sibling : parent->getChildren()) {
            top = std::max(top, sibling->getLocalZOrder());
        }
        setLocalZOrder(top + 1);
    }
}

// Uploads the backend's frame when its serial is neither 0 nor the one already shown. Each early
// return leaves frameSerial_ and the texture alone, so the last good picture stays and the next
// call tries again.
void VideoPlayer::pullFrame() {
    const uint64_t serial = backend_->getFrameSerial();
    if (serial == 0 || serial == frameSerial_) {
        return;
    }
    VideoFrame frame;
    if (!backend_->copyFrame(frame) || frame.width <= 0 || frame.height <= 0) {
        return;
    }
    Image image;
    image.width = frame.width;
    image.height = frame.height;
    image.rgba = std::move(frame.rgba);
    // Four bytes per pixel are required: 640 by 360 needs 921600. The cast makes the product run
    // in size_t rather than int.
    if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        return;
    }
    if (frame_) {
        frame_->update(std::move(image));
    } else {
        frame_ = Texture::create(std::move(image));
    }
    // Takes the serial that came with the copied pixels, which may be newer than the one read at
    // the top.
    frameSerial_ = frame.serial;
}

void VideoPlayer::update(float dt) {
    Widget::update(dt);
    pullFrame();
}

void VideoPlayer::draw(Renderer& renderer, const Transform& nodeToWorld) {
    // Picks up a frame that arrived after the last update; with an unchanged serial this costs one
    // comparison.
    pullFrame();
    if (!frame_) {
        return;
    }
    const Size& size = getContentSize();
    // The vertical flip below, with numbers: in a widget 100 high, a box at y 10 and 60 high gets
    // its bottom at 100 - 10 - 60 = 30.
    const VideoRect rect = backend_->displayRect(size.width, size.height);
    Renderer::TexturedQuad quad;
    quad.texture = frame_.get();
    quad.source = Rect({}, frame_->getContentSize());
    // The backend's box has its origin at the top-left; ours at the bottom-left.
    quad.quad = Rect(rect.x, size.height - rect.y - rect.height, rect.width, rect.height);
    quad.nodeToWorld = nodeToWorld;
    quad.color = drawColorOf(*this);
    renderer.drawTexturedQuad(quad);
}

}  // namespace engine
