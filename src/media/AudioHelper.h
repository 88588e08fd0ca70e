#pragma once

#include <functional>
#include <string>

// The one way screens play a sound: from the lesson cache when it is stored there, otherwise
// fetched once, stored in the lesson cache, and then played. Only one sound plays at a time.
// Main thread.
class AudioHelper {
public:
    // Empty `url`: `onDone` at once. Stored: plays it and calls `onDone` at once (the sound
    // was started, not finished). Not stored: fetches it; on a 200 stores and plays it as
    // above. `onFailed` (when given) runs instead when the sound cannot be had: the fetch
    // fails or is not the sound, it cannot be stored (a full disk), or the host cannot play
    // it — then the stored copy is damaged and is deleted, so that the next try fetches it
    // again (`onDone` has run already then). Each case logs a line.
    static void playSound(int lessonId, const std::string& url, std::function<void()> onDone,
                          std::function<void()> onFailed = {});
};
