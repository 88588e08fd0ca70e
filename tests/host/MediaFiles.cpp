#include "MediaFiles.h"

#include <cstdlib>

#include "engine/base/MainThread.h"
#include "engine/video/PlaybackClock.h"

namespace host_testing {

namespace {

std::string runFfmpeg(const std::string& arguments, const std::string& output) {
    const std::string command = "ffmpeg -v error -y " + arguments + " '" + output + "'";
    return std::system(command.c_str()) == 0 ? output : "";
}

}  // namespace

std::string makeTestVideo(const std::string& folder, double seconds, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return runFfmpeg("-f lavfi -i testsrc=size=" + size +
                         ":rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t " +
                         std::to_string(seconds) +
                         " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest"
                         " -movflags +faststart",
                     folder + "clip.mp4");
}

std::string makeTestSound(const std::string& folder, double seconds) {
    return runFfmpeg(
        "-f lavfi -i sine=frequency=440:sample_rate=44100 -t " + std::to_string(seconds),
        folder + "tone.wav");
}

void advanceEngine(double engineSeconds) {
    const int frames = static_cast<int>(engineSeconds * 60 + 0.5);
    for (int frame = 0; frame < frames; ++frame) {
        engine::PlaybackClock::advance(1.0 / 60);
        engine::runPendingMainThreadTasks();
    }
}

}  // namespace host_testing
