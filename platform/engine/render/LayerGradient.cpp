/*
 * Shades a rectangle by working out one colour per corner and letting the renderer blend between
 * them. `draw` asks `colorAt` for the four corners, applies the node's opacity and passes them on
 * in the order bottom-left, bottom-right, top-right, top-left, which `Renderer::drawRect` expects.
 */
#include "engine/render/LayerGradient.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawColor.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

RefPtr<LayerGradient> LayerGradient::create() {
    auto layer = adoptRef(new LayerGradient());
    return layer->init() ? layer : nullptr;
}

RefPtr<LayerGradient> LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, {0, -1});
}

RefPtr<LayerGradient> LayerGradient::create(const Color4B& start, const Color4B& end,
                                            const Vec2& direction) {
    auto layer = create();
    layer->setStartColor(start);
    layer->setEndColor(end);
    layer->setVector(direction);
    return layer;
}

bool LayerGradient::init() {
    if (!Node::init()) {
        return false;
    }
    setContentSize(Director::getInstance().getVisibleSize());
    return true;
}

void LayerGradient::setVector(const Vec2& direction) {
    // Stored at length 1, so `getVector` may return other numbers than were set: (0, -5) becomes
    // (0, -1).
    if (direction.length() > 0) {
        direction_ = direction / direction.length();
    }
}

Color4B LayerGradient::colorAt(const Vec2& point) const {
    const Size& size = getContentSize();
    // The point relative to the centre, -1..1 on both axes; t runs 0 (start) to 1 (end).
    const Vec2 centred(size.width > 0 ? point.x / size.width * 2 - 1 : 0,
                       size.height > 0 ? point.y / size.height * 2 - 1 : 0);
    // The projection of the farthest corner on the direction; dividing by it makes t run over the
    // full 0..1 between opposite corners. With (0, -1) the reach is 1: the top edge gives 0.5 -
    // 0.5 = 0, the bottom edge 0.5 + 0.5 = 1.
    const float reach = std::max(std::fabs(direction_.x) + std::fabs(direction_.y), 1e-6f);
    const float t = std::clamp(0.5f + centred.dot(direction_) / reach / 2, 0.0f, 1.0f);
    auto mix = [t](uint8_t a, uint8_t b) {
        // Adding 0.5 before the cast rounds to the nearest value instead of down.
        return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - a) * t + 0.5f);
    };
    return {mix(start_.r, end_.r), mix(start_.g, end_.g), mix(start_.b, end_.b),
            mix(start_.a, end_.a)};
}

void LayerGradient::draw(Renderer& renderer, const Transform& nodeToWorld) {
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    const Vec2 corners[4] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
    Color4B colors[4];
    for (int i = 0; i < 4; ++i) {
        colors[i] = withNodeOpacity(colorAt(corners[i]), *this);
    }
    renderer.drawRect(Rect({}, size), nodeToWorld, colors);
}

}  // namespace engine
