/*
 * Gives UI tests a running engine with the built resources, plus helpers that draw the scene and
 * read colours back. The constructor saves the global file settings before changing them, and the
 * destructor empties the shared caches and restores those settings, so one test's pictures and
 * paths don't leak into the next. A pixel check goes through render(), then pixelAt() with a world
 * point, then near() for the comparison.
 */
#include "UiTestEnvironment.h"

#include <cmath>
#include <cstdlib>

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"

namespace ui_testing {

UiTest::UiTest(const engine::DeviceProfile& device) : engine(device) {
    auto& files = engine::FileSystem::getInstance();
    savedSearchPaths_ = files.getSearchPaths();
    savedRoot_ = files.getResourceRoot();
    files.setResourceRoot(ZINTRA_BINARY_DIR "/resources/");
    files.setSearchPaths({"assets", "login_res"});
}

UiTest::~UiTest() {
    engine::SpriteFrameCache::getInstance().removeSpriteFrames();
    engine::TextureCache::getInstance().removeAllTextures();
    auto& files = engine::FileSystem::getInstance();
    files.setSearchPaths(savedSearchPaths_);
    files.setResourceRoot(savedRoot_);
}

engine::Image UiTest::render(const engine::Color4B& background) {
    const auto& device = engine.director().getDeviceProfile();
    auto renderer = engine::Renderer::create(device.widthPixels, device.heightPixels,
                                             engine.director().getDesignScale());
    // ADD_FAILURE records the problem without returning, which a function with a result needs; the
    // caller then gets an empty image.
    if (!renderer) {
        ADD_FAILURE() << "no renderer";
        return {};
    }
    renderer->renderScene(engine.scene(), background);
    return renderer->readPixels();
}

engine::Color4B UiTest::pixelAt(const engine::Image& picture, const engine::Vec2& world) const {
    const float scale = engine::Director::getInstance().getDesignScale();
    // Floor sends a slightly negative coordinate to −1, which the bounds check rejects, where a
    // plain cast would turn −0.5 into pixel 0.
    const int x = static_cast<int>(std::floor(world.x * scale));
    // World y grows upwards and picture rows grow downwards: at scale 0.5 and height 1000, world y
    // = 10 is row 1000 − 1 − 5 = 994.
    const int y = picture.height - 1 - static_cast<int>(std::floor(world.y * scale));
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
        ADD_FAILURE() << "outside the picture: " << world.x << ", " << world.y;
        return {};
    }
    const uint8_t* p = picture.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

bool near(const engine::Color4B& a, const engine::Color4B& b, int tolerance) {
    // The subtraction is done in int, so 3 − 5 is −2 and doesn't wrap. The limit is inclusive: by
    // default a difference of 3 passes and 4 fails.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

}  // namespace ui_testing
