/*
 * Fits a video's picture into a widget's box and makes the backend that plays it, from a
 * replaceable factory or, without one, GStreamer.
 */
#include "engine/video/VideoBackend.h"

#include <algorithm>

#include "engine/video/GstVideoBackend.h"

namespace engine {

VideoRect VideoBackend::displayRect(float boxWidth, float boxHeight) const {
    const int videoWidth = getVideoWidth();
    const int videoHeight = getVideoHeight();
    // Also keeps the divisions below away from a zero size.
    if (!keepAspect_ || videoWidth <= 0 || videoHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) {
        return {0, 0, boxWidth, boxHeight};
    }
    // The smaller ratio fits both sides: 1600 x 900 in an 800 x 800 box gives min(0.5, 0.89) =
    // 0.5, so 800 x 450 at y = 175.
    const float scale = std::min(boxWidth / static_cast<float>(videoWidth),
                                 boxHeight / static_cast<float>(videoHeight));
    const float width = static_cast<float>(videoWidth) * scale;
    const float height = static_cast<float>(videoHeight) * scale;
    return {(boxWidth - width) / 2, (boxHeight - height) / 2, width, height};
}

namespace {

// Built on first use, so it is ready even for a call made during static initialisation.
std::function<std::unique_ptr<VideoBackend>()>& backendFactory() {
    static std::function<std::unique_ptr<VideoBackend>()> factory;
    return factory;
}

}  // namespace

std::unique_ptr<VideoBackend> createVideoBackend() {
    // An empty function tests false; a set factory's result is returned unchecked, null included.
    if (const auto& factory = backendFactory()) {
        return factory();
    }
    return std::make_unique<GstVideoBackend>();
}

void setVideoBackendFactory(std::function<std::unique_ptr<VideoBackend>()> factory) {
    backendFactory() = std::move(factory);
}

}  // namespace engine
