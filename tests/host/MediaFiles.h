#pragma once

#include <functional>
#include <string>

namespace host_testing {

// Test media made with ffmpeg into `folder` (a TempDir path): a `seconds`-long video of
// `width` x `height` at 25 frames a second with a tone (H.264 and AAC in mp4), and a tone as a
// WAV file. Return the file's full path, or "" when ffmpeg failed.
std::string makeTestVideo(const std::string& folder, double seconds, int width = 64,
                          int height = 48);
std::string makeTestSound(const std::string& folder, double seconds);

// Advances the playback clock by `engineSeconds`, a 60th of a second at a time, running the
// main-thread tasks of each frame. Decoding runs on real threads: a test waits for the
// events that follow with testing_support::runMainThreadUntil.
void advanceEngine(double engineSeconds);

}  // namespace host_testing
