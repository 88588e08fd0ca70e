#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "support/EngineHarness.h"

namespace ui_testing {

// A headless engine on a manual clock whose pictures come from the build's resources
// ("assets", then "login_res"), as the app's launch sets them. The engine's design is 1536
// units wide on the given device.
class UiTest : public ::testing::Test {
protected:
    explicit UiTest(const engine::DeviceProfile& device = engine::DeviceProfile::phone());
    ~UiTest() override;

    // The running scene drawn on a renderer of the device's size (straight alpha).
    engine::Image render(const engine::Color4B& background = {255, 255, 255, 255});
    // The pixel under a world point (design units) of a rendered picture.
    engine::Color4B pixelAt(const engine::Image& picture, const engine::Vec2& world) const;

    testing_support::EngineHarness engine;

private:
    std::vector<std::string> savedSearchPaths_;
    std::string savedRoot_;
};

// Colours compared channel by channel with a tolerance.
bool near(const engine::Color4B& a, const engine::Color4B& b, int tolerance = 3);

}  // namespace ui_testing
