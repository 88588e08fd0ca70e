#pragma once

#include <memory>
#include <string>

#include "ShellTestEnvironment.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"

// The shell with its base scene and the build's pictures and mascot sheets, and no picture,
// sprite frame or preload left over from an earlier test.
class MascotTestEnvironment : public ShellTestEnvironment {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits for the background picture loads and runs what they posted.
    static void finishAsyncLoads();
    // Puts the course document `json` into the API client as its cached course `key`; the
    // refresh that follows goes to a closed port and changes nothing.
    void loadCourse(const std::string& key, const std::string& json) const;

    // The number of pixels of a frame's world rectangle (design units) that are not `colour`.
    int pixelsOtherThan(const engine::Image& frame, const engine::Rect& world,
                        const engine::Color3B& colour) const;
};
