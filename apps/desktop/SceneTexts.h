#pragma once

#include <string>
#include <vector>

#include "engine/scene/Geometry.h"
#include "engine/scene/Node.h"

// The texts a person would see on the running scene: labels that are visible with every
// ancestor, not transparent, and whose centre is on the screen and inside every clipping
// ancestor. Main thread.
namespace scene_texts {

struct VisibleText {
    std::string text;
    engine::Vec2 centre;  // world space
    engine::Node* node;   // the label (owned by the tree)
};

std::vector<VisibleText> visibleTexts(engine::Node& root);
// The topmost visible text equal to `text`, else the topmost one containing it.
const VisibleText* find(const std::vector<VisibleText>& texts, const std::string& text);
// "a | b | c", for failure messages.
std::string describe(const std::vector<VisibleText>& texts);

}  // namespace scene_texts
