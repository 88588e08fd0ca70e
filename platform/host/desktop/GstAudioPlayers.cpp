/*
 * Keeps a media pipeline per handle and turns its end and failure signals into reports that carry
 * the handle. `createWithFile` has to come first; the playback calls then look the pipeline up
 * through `find` and do nothing when there is none. Erasing the map entry destroys the pipeline.
 */
#include "host/desktop/GstAudioPlayers.h"

#include "engine/base/MainThread.h"

namespace host {

void GstAudioPlayers::createWithFile(PlayerHandle handle, const std::string& path) {
    ENGINE_ASSERT_MAIN_THREAD();
    auto player = std::make_unique<engine::MediaPipeline>(engine::MediaPipeline::Kind::Audio);
    // Set before `open`, so that a failure to open the file already has a handler to go to. The
    // handle is captured by value to tell the owner which player is reporting.
    player->setHandlers({.playing = nullptr,
                         .endOfStream =
                             [this, handle] {
                                 if (ended_) {
                                     ended_(handle);
                                 }
                             },
                         .failed =
                             [this, handle] {
                                 if (failed_) {
                                     failed_(handle);
                                 }
                             }});
    player->open(path);
    // An existing player under the same handle is destroyed and replaced.
    players_[handle] = std::move(player);
}

void GstAudioPlayers::setRate(PlayerHandle handle, float rate) {
    if (auto* player = find(handle)) {
        player->setRate(rate);
    }
}

void GstAudioPlayers::setCurrentTime(PlayerHandle handle, int milliseconds) {
    if (auto* player = find(handle)) {
        player->seek(milliseconds);
    }
}

void GstAudioPlayers::setLoop(PlayerHandle handle, bool loop) {
    if (auto* player = find(handle)) {
        player->setLoop(loop);
    }
}

void GstAudioPlayers::play(PlayerHandle handle) {
    if (auto* player = find(handle)) {
        player->play();
    }
}

void GstAudioPlayers::dealloc(PlayerHandle handle) {
    ENGINE_ASSERT_MAIN_THREAD();
    players_.erase(handle);
}

const engine::MediaPipeline* GstAudioPlayers::pipeline(PlayerHandle handle) const {
    const auto found = players_.find(handle);
    // The map keeps ownership: the pointer is valid until the handle is deallocated or created
    // again.
    return found == players_.end() ? nullptr : found->second.get();
}

engine::MediaPipeline* GstAudioPlayers::find(PlayerHandle handle) {
    // Checks the thread here on behalf of the four playback calls that go through it.
    ENGINE_ASSERT_MAIN_THREAD();
    const auto found = players_.find(handle);
    return found == players_.end() ? nullptr : found->second.get();
}

}  // namespace host
