/*
 * Draws one evenly coloured rectangle the size of the node. The colour is not kept here: `create`
 * splits it into the node's colour and opacity, and `draw` reads back the displayed values, so
 * tints and fades from parents take effect.
 */
#include "engine/render/LayerColor.h"

#include "engine/render/DrawColor.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

RefPtr<LayerColor> LayerColor::create() {
    auto layer = adoptRef(new LayerColor());
    return layer->init() ? layer : nullptr;
}

RefPtr<LayerColor> LayerColor::create(const Color4B& color) {
    const Size size = Director::getInstance().getVisibleSize();
    return create(color, size.width, size.height);
}

RefPtr<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
    auto layer = create();
    layer->setColor(color.rgb());
    layer->setOpacity(color.a);
    // Replaces the visible size that `init` has set, so it has to come after `create`.
    layer->setContentSize({width, height});
    return layer;
}

bool LayerColor::init() {
    if (!Node::init()) {
        return false;
    }
    setContentSize(Director::getInstance().getVisibleSize());
    return true;
}

void LayerColor::draw(Renderer& renderer, const Transform& nodeToWorld) {
    const Size& size = getContentSize();
    const Color4B color = drawColorOf(*this);
    if (color.a == 0 || size.width <= 0 || size.height <= 0) {
        return;
    }
    const Color4B corners[4] = {color, color, color, color};
    renderer.drawRect(Rect({}, size), nodeToWorld, corners);
}

}  // namespace engine
