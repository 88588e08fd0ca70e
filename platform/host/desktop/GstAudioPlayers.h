#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/video/MediaPipeline.h"
#include "host/HostBridge.h"

namespace host {

// The host's audio players: one GStreamer playbin per handle. Follows engine::PlaybackClock
// (silent and on the engine clock when headless). Main thread.
//
// Calls for a handle without a player are ignored. `ended` is called, in a main-thread task
// of the pipeline, when a non-looping player reaches its end, and `failed` when its file
// cannot be played (once); `dealloc` destroys the pipeline and with it every report still on
// its way, so neither follows a dealloc.
class GstAudioPlayers {
public:
    using Report = std::function<void(PlayerHandle)>;

    GstAudioPlayers(Report ended, Report failed)
        : ended_(std::move(ended)), failed_(std::move(failed)) {}

    void createWithFile(PlayerHandle handle, const std::string& path);
    void setRate(PlayerHandle handle, float rate);
    void setCurrentTime(PlayerHandle handle, int milliseconds);
    void setLoop(PlayerHandle handle, bool loop);
    void play(PlayerHandle handle);
    void dealloc(PlayerHandle handle);

    // The pipeline of `handle` (nullptr when none), to inspect what reached it.
    const engine::MediaPipeline* pipeline(PlayerHandle handle) const;
    size_t count() const { return players_.size(); }

private:
    engine::MediaPipeline* find(PlayerHandle handle);

    Report ended_;
    Report failed_;
    std::map<PlayerHandle, std::unique_ptr<engine::MediaPipeline>> players_;
};

}  // namespace host
