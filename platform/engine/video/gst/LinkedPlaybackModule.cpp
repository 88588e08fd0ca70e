// The playback layer linked into the program (tests and tools). The app defines these two
// in its own loader instead (`engine/video/loader`), and then this file, and GStreamer with it,
// is not linked in.
#include "engine/video/gst/GstPlaybackModule.h"

namespace engine::internal {

PlaybackModule* playbackModule() {
    return &gstPlaybackModule();
}

PlaybackModule* loadedPlaybackModule() {
    return &gstPlaybackModule();
}

}  // namespace engine::internal
