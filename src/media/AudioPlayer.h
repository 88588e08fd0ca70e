#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
}

// One sound played by the host's audio player. The host knows the player by its handle, a
// number given out once per process and never reused (an address would be: the next player may
// get a freed one's memory); a handle coming back from the host is used only after it was found
// in the registry, so a late event for a released player is ignored. Main thread.
//
// Players are created with `create` and freed with `release` (never deleted directly);
// `release` always tells the host to free its player first.
class AudioPlayer {
public:
    // Ended: playback reached the end. Failed: the host cannot play the file; the player
    // then counts as ended (a self-freeing one frees itself, looping or not), and `onFailed`
    // runs last.
    enum PlayEvent { Ended = 2, Failed = 3 };

    // Frees the self-freeing players of `parent`, then registers a new player for it.
    static AudioPlayer* create(engine::Node* parent);
    static AudioPlayer* createWithAutorelease(engine::Node* parent);
    // Frees every self-freeing player, then plays `path` on a new self-freeing player.
    static AudioPlayer* simplePlayFile(const std::string& path, engine::Node* parent);

    static void releaseAll();
    static void releaseAllAutorelease();
    static void releaseAllAutoreleaseByParent(engine::Node* parent);
    static bool isPlayerExist(const AudioPlayer* player);
    // Whether a player with this handle is registered (a freed player's handle never is).
    static bool isPlayerExist(int64_t handle);
    // The host's end-of-playback callback: plays `Ended` on the player if it is still alive.
    static void endPlayEvent(int64_t handle);
    // The host's report that the player cannot play: plays `Failed` on it if it is alive.
    static void errorPlayEvent(int64_t handle);
    static const std::vector<AudioPlayer*>& registeredPlayers() { return players; }

    // Resolves `path` through the file-system wrapper's search paths, prepares the host's
    // player for it and plays. An empty path does nothing.
    void playFile(const std::string& path);
    // Applies rate, start time and loop, in this order, then starts playback.
    void play();
    void playEvent(int event);
    void release(bool removeFromRegistry);

    int64_t handle() const { return handle_; }
    engine::Node* getParent() const { return parent; }

    bool loop = false;
    bool autorelease = false;
    float speed = 1.0f;
    float startTime = 0.0f;  // seconds
    // Run once when the host cannot play the file (after a self-freeing player freed itself).
    std::function<void()> onFailed;

private:
    explicit AudioPlayer(engine::Node* owner) : parent(owner), handle_(++lastHandle) {}
    ~AudioPlayer() = default;
    static AudioPlayer* findPlayer(int64_t handle);

    engine::Node* parent;
    int64_t handle_;

    static std::vector<AudioPlayer*> players;
    static int64_t lastHandle;
};
