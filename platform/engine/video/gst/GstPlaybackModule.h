#pragma once

#include "engine/video/PlaybackModule.h"

namespace engine::internal {

// The playback layer on GStreamer. Process-wide.
PlaybackModule& gstPlaybackModule();

}  // namespace engine::internal
