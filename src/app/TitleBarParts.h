#pragma once

#include <functional>
#include <string>

#include "engine/scene/Color.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"

// Pieces shared by the title bars of screens and of bottom sheets. Main thread.
namespace title_bar {

// The title label ("SegoeUI", 65 × scaledpi), centred. When wider than `freeWidth` it wraps at
// that width and its font shrinks one point at a time until it is at most `maxHeight` high.
engine::RefPtr<engine::Label> createTitle(const std::string& title, const engine::Color3B& color,
                                          float freeWidth, float maxHeight);

// A transparent touchable square of `side` with `icon` centred, scaled to `iconWidthShare` of
// the side; a completed tap calls `onTap`.
engine::RefPtr<engine::Layout> createIconButton(float side, const std::string& icon,
                                                float iconWidthShare, std::function<void()> onTap);

}  // namespace title_bar
