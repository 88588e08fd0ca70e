/*
 * Builds a sprite that starts its endless animation in init, so a caller only has to add it to the
 * tree. The frames come from the shared sprite frame cache, which reads the sheet only if it is
 * not loaded yet.
 */
#include "ui/Loader.h"

#include <string>
#include <vector>

#include "engine/actions/Animate.h"
#include "engine/actions/CompositeActions.h"
#include "engine/base/MainThread.h"
#include "engine/render/SpriteFrameCache.h"

namespace {

const char* const kSheet = "animations/loader.plist";
constexpr int kFrameCount = 36;
constexpr double kSecondsPerFrame = 1.0 / 30;
constexpr float kScale = 2;

}  // namespace

engine::RefPtr<Loader> Loader::create() {
    auto loader = engine::adoptRef(new Loader());
    return loader->init() ? loader : nullptr;
}

bool Loader::init() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Sprite::init()) {
        return false;
    }
    auto& cache = engine::SpriteFrameCache::getInstance();
    if (!cache.isSpriteFramesWithFileLoaded(kSheet) && !cache.addSpriteFramesWithFile(kSheet)) {
        return false;
    }
    std::vector<engine::RefPtr<engine::Ref>> frames;
    for (int n = 1; n <= kFrameCount; ++n) {
        // A frame missing from the sheet is skipped, which shortens the loop; with all 36 one turn
        // takes 1.2 seconds.
        if (auto frame = cache.getSpriteFrameByName("Loader" + std::to_string(n) + ".png")) {
            frames.emplace_back(frame);
        }
    }
    if (frames.empty()) {
        return false;
    }
    // Has to come before the frames are moved into the animation below.
    setSpriteFrame(engine::staticRefCast<engine::SpriteFrame>(frames.front()));
    setScale(kScale);
    runAction(engine::RepeatForever::create(
        engine::Animate::create(engine::Animation::create(std::move(frames), kSecondsPerFrame))));
    return true;
}
