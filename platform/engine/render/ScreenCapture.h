#pragma once

#include <functional>
#include <string>

namespace engine {

// A picture of the running scene as it stands at the call, for the app (the feedback form
// attaches one). The view that draws the app installs how it is taken (`setCapturer`: draw the
// scene now, save the frame); without one every capture fails. Main thread.
class ScreenCapture {
public:
    using Done = std::function<void(bool succeeded, const std::string& path)>;
    using Capturer = std::function<void(const std::string& path, Done done)>;

    // An empty function removes the capturer.
    static void setCapturer(Capturer capturer);
    // Saves the picture to `path` (PNG or JPEG by extension); `done` runs in a later
    // main-thread task, also when the capture fails.
    static void captureScreen(const std::string& path, Done done);
};

}  // namespace engine
