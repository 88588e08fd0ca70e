#pragma once

#include "engine/scene/Color.h"
#include "engine/scene/Node.h"

namespace engine {

// What a node's pictures are tinted with when drawn: its displayed colour and opacity
// (both already cascaded from its parents).
inline Color4B drawColorOf(const Node& node) {
    return {node.getDisplayedColor(), node.getDisplayedOpacity()};
}

// `color` with its alpha scaled by the node's displayed opacity (draw nodes, layers).
inline Color4B withNodeOpacity(const Color4B& color, const Node& node) {
    const int alpha = color.a * node.getDisplayedOpacity() / 255;
    return {color.r, color.g, color.b, static_cast<uint8_t>(alpha)};
}

}  // namespace engine
