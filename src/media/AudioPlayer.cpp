/*
 * Keeps the registry of live players and drives the host's player for each, addressed by handle.
 * Creating one registers it, playFile prepares the host's side and play starts it; the host's end
 * and error events are looked up in the registry before a player is touched. All freeing goes
 * through release, which ends in delete, so the pointer is dead afterwards.
 */
#include "media/AudioPlayer.h"

#include <algorithm>

#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "host/HostBridge.h"

std::vector<AudioPlayer*> AudioPlayer::players;
int64_t AudioPlayer::lastHandle = 0;

namespace {

// From the last registered player to the first, frees those `matches` picks.
template <typename Predicate>
void releaseMatching(std::vector<AudioPlayer*>& registry, Predicate matches) {
    // Each release erases one entry and shifts only later ones, which were already visited. With
    // players A, B, C where A and C match, index 2 frees C, 1 keeps B and 0 frees A.
    for (size_t i = registry.size(); i-- > 0;) {
        if (i < registry.size() && matches(*registry[i])) {
            registry[i]->release(true);
        }
    }
}

}  // namespace

AudioPlayer* AudioPlayer::create(engine::Node* parent) {
    ENGINE_ASSERT_MAIN_THREAD();
    releaseAllAutoreleaseByParent(parent);
    auto* player = new AudioPlayer(parent);
    players.push_back(player);
    return player;
}

AudioPlayer* AudioPlayer::createWithAutorelease(engine::Node* parent) {
    auto* player = create(parent);
    player->autorelease = true;
    return player;
}

AudioPlayer* AudioPlayer::simplePlayFile(const std::string& path, engine::Node* parent) {
    releaseAllAutorelease();
    auto* player = createWithAutorelease(parent);
    player->playFile(path);
    return player;
}

void AudioPlayer::releaseAll() {
    // Walks a copy and leaves the registry alone until the end; clear then drops pointers whose
    // objects are already deleted.
    const auto all = players;
    for (auto* player : all) {
        player->release(false);
    }
    players.clear();
}

void AudioPlayer::releaseAllAutorelease() {
    releaseMatching(players, [](const AudioPlayer& p) { return p.autorelease; });
}

void AudioPlayer::releaseAllAutoreleaseByParent(engine::Node* parent) {
    releaseMatching(players,
                    [parent](const AudioPlayer& p) { return p.autorelease && p.parent == parent; });
}

bool AudioPlayer::isPlayerExist(const AudioPlayer* player) {
    // Compares addresses without dereferencing, so a pointer to a freed player may be passed.
    return std::find(players.begin(), players.end(), player) != players.end();
}

AudioPlayer* AudioPlayer::findPlayer(int64_t handle) {
    const auto it = std::find_if(players.begin(), players.end(),
                                 [handle](const AudioPlayer* p) { return p->handle() == handle; });
    return it != players.end() ? *it : nullptr;
}

bool AudioPlayer::isPlayerExist(int64_t handle) {
    return findPlayer(handle) != nullptr;
}

void AudioPlayer::endPlayEvent(int64_t handle) {
    if (AudioPlayer* player = findPlayer(handle)) {
        player->playEvent(Ended);
    }
}

void AudioPlayer::errorPlayEvent(int64_t handle) {
    if (AudioPlayer* player = findPlayer(handle)) {
        player->playEvent(Failed);
    }
}

void AudioPlayer::playFile(const std::string& path) {
    if (path.empty()) {
        return;
    }
    const std::string fullPath = engine::FileSystem::getInstance().fullPathForFilename(path);
    host::getHost().createWithFile(handle(), fullPath.empty() ? path : fullPath);
    play();
}

void AudioPlayer::play() {
    auto& bridge = host::getHost();
    bridge.setRate(handle(), speed);
    // Seconds become whole milliseconds: 1.5 gives 1500, and a finer fraction is cut off.
    bridge.setCurrentTime(handle(), static_cast<int>(startTime * 1000));
    bridge.setLoop(handle(), loop);
    bridge.play(handle());
}

void AudioPlayer::playEvent(int event) {
    if (event == Failed) {
        // The callback and the flag are taken out first, because release deletes this object and
        // its members with it. Clearing the member also means a second failure event runs nothing.
        const std::function<void()> failed = std::move(onFailed);
        onFailed = nullptr;
        const bool selfFreeing = autorelease;
        if (selfFreeing) {
            release(true);  // it will never play: a looping one too
        }
        if (failed) {
            failed();  // may start another sound
        }
        return;
    }
    // A looping player, or one without autorelease, stays registered after its end until it is
    // released explicitly.
    if (event == Ended && autorelease && !loop) {
        release(true);
    }
}

void AudioPlayer::release(bool removeFromRegistry) {
    host::getHost().dealloc(handle());
    if (removeFromRegistry) {
        players.erase(std::remove(players.begin(), players.end(), this), players.end());
    }
    delete this;
}
