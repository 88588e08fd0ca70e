// The entry point of the playback layer built as a loadable module.
#include "engine/video/gst/GstPlaybackModule.h"

extern "C" engine::internal::PlaybackModule* zintraPlaybackModule() {
    return &engine::internal::gstPlaybackModule();
}
