/*
 * Flattens the node tree into a list of the labels a person could read, then searches or prints
 * that list. collect walks depth first, parents before children and children in stored order, and
 * find relies on this order to tell which text is on top. The list is a snapshot, so gather it
 * again after running frames.
 */
#include "SceneTexts.h"

#include "engine/scene/Director.h"
#include "engine/text/Label.h"

namespace scene_texts {

namespace {

bool insideClipping(const engine::Node& node, const engine::Vec2& point) {
    for (const engine::Node* up = node.getParent(); up; up = up->getParent()) {
        if (up->isClippingEnabled() && !up->hitTest(point)) {
            return false;
        }
    }
    return true;
}

void collect(engine::Node& node, const engine::Rect& screen, std::vector<VisibleText>& out) {
    if (!node.isVisible() || node.getDisplayedOpacity() == 0) {
        // Returning here drops the whole subtree, so descendants need no check of their ancestors'
        // visibility.
        return;
    }
    if (auto* label = dynamic_cast<engine::Label*>(&node)) {
        const engine::Rect box = label->getWorldBoundingBox();
        const engine::Vec2 centre(box.getMidX(), box.getMidY());
        if (!label->getString().empty() && label->getTextColor().a > 0 &&
            screen.containsPoint(centre) && insideClipping(node, centre)) {
            out.push_back({label->getString(), centre, label});
        }
    }
    for (const auto& child : node.getChildren()) {
        collect(*child, screen, out);
    }
}

}  // namespace

std::vector<VisibleText> visibleTexts(engine::Node& root) {
    std::vector<VisibleText> texts;
    const engine::Size size = engine::Director::getInstance().getVisibleSize();
    collect(root, engine::Rect({}, size), texts);
    return texts;
}

// An exact match wins over a partial one that lies higher. The pointer leads into texts and is
// good only while that vector lives unchanged.
const VisibleText* find(const std::vector<VisibleText>& texts, const std::string& text) {
    // Drawn later is on top: search from the end.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if (it->text == text) {
            return &*it;
        }
    }
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if (it->text.find(text) != std::string::npos) {
            return &*it;
        }
    }
    return nullptr;
}

std::string describe(const std::vector<VisibleText>& texts) {
    std::string all;
    for (const VisibleText& t : texts) {
        all += (all.empty() ? "" : " | ") + t.text;
    }
    return all.empty() ? "(none)" : all;
}

}  // namespace scene_texts
