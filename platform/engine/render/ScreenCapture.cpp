/*
 * Passes a capture request to the one installed capturer, which then owns the duty to call `done`,
 * or reports failure itself when none is installed.
 */
#include "engine/render/ScreenCapture.h"

#include "engine/base/MainThread.h"

namespace engine {

namespace {

ScreenCapture::Capturer& installed() {
    static ScreenCapture::Capturer capturer;
    return capturer;
}

}  // namespace

void ScreenCapture::setCapturer(Capturer capturer) {
    ENGINE_ASSERT_MAIN_THREAD();
    installed() = std::move(capturer);
}

void ScreenCapture::captureScreen(const std::string& path, Done done) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (installed()) {
        installed()(path, std::move(done));
        return;
    }
    // Goes through the task queue to keep the rule that `done` runs later.
    runOnMainThread([done = std::move(done), path] {
        if (done) {
            done(false, path);
        }
    });
}

}  // namespace engine
