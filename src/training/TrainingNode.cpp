/*
 * Lays out one row of a card and paints behind it. Each added node triggers a full pass over the
 * stored nodes, which splits them into lines, then fixes the row's height, and only then places
 * the nodes, because y grows upwards and the tops are measured from the final height. Painting
 * comes last, since the rectangles take their size from the content size. The card that owns the
 * row has to restack its rows after a change in height.
 */
#include "training/TrainingNode.h"

#include <algorithm>

#include "app/ScreenConfig.h"

namespace {

constexpr int kNodeZ = 5;
const engine::Color4F kRowColour{1, 1, 1, 1};
const engine::Color4F kEdgeColour{0.95f, 0.95f, 0.95f, 1};
const engine::Color4F kGreen{98 / 255.0f, 193 / 255.0f, 98 / 255.0f, 1};

// Content size leaves out the node's own scale, so without this a scaled-down picture would take
// up its natural size in the row.
engine::Size scaledSize(const engine::Node& node) {
    const engine::Size& size = node.getContentSize();
    return {size.width * node.getScaleX(), size.height * node.getScaleY()};
}

}  // namespace

engine::RefPtr<TrainingNode> TrainingNode::create() {
    engine::RefPtr<TrainingNode> row = engine::adoptRef(new TrainingNode());
    return row->init() ? row : nullptr;
}

bool TrainingNode::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0, 1});
    setContentSize({ScreenConfig::getScreenSize().width, 0});
    background = engine::DrawNode::create();
    addChild(background, -1);
    return true;
}

void TrainingNode::AddNode(const engine::RefPtr<engine::Node>& node) {
    if (!node) {
        return;
    }
    // The layout computes bottom left corners, so this replaces any anchor the caller has set.
    node->setAnchorPoint({0, 0});
    addChild(node, kNodeZ);
    nodes.push_back(node);
    updatePositionsAndSize();
}

void TrainingNode::updatePositionsAndSize() {
    updateNodes_new();
}

void TrainingNode::updateNodes_new() {
    const float width = getContentSize().width;
    // First the lines: which nodes share one, and how tall each is.
    struct Line {
        size_t first;
        size_t end;
        float height;
    };
    std::vector<Line> lines;
    float x = kMargin;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const engine::Size size = scaledSize(*nodes[i]);
        // In a row 1000 wide, a node of 400 starts at 35 and moves x to 460; one of 500 still fits
        // (985) and a further one of 100 does not (1110). A node wider than the row gets a line of
        // its own and sticks out.
        const bool fits = lines.empty() || x + size.width + kGap <= width;
        if (lines.empty() || !fits) {
            lines.push_back({i, i, 0});
            x = kMargin;
        }
        Line& line = lines.back();
        line.end = i + 1;
        line.height = std::max(line.height, size.height);
        x += size.width + kGap;
    }
    float height = 0;
    for (Line& line : lines) {
        line.height += kMargin;
        height += line.height;
    }
    if (!lines.empty()) {
        height += kMargin;
    }
    setContentSize({width, height});
    // Then the places, from the top down.
    float top = height - kMargin;
    // With lines of nodes 100 and 60 high the row is 135 + 95 + 35 = 265; the first line's top is
    // at 230, the second's at 95, which leaves 35 below it.
    for (const Line& line : lines) {
        float left = kMargin;
        for (size_t i = line.first; i < line.end; ++i) {
            const engine::Size size = scaledSize(*nodes[i]);
            nodes[i]->setPosition(left, top - size.height);
            left += size.width + kGap;
        }
        top -= line.height;
    }
    drawBackground();
}

void TrainingNode::drawBackground() {
    const engine::Size& size = getContentSize();
    // Drawn shapes add up, so the old size's rectangle has to go first.
    background->clear();
    if (size.height <= 0) {
        return;
    }
    background->drawSolidRect({0, 0}, {size.width, size.height}, kRowColour);
    background->setLineWidth(1);
    background->drawLine({0, size.height}, {size.width, size.height}, kEdgeColour);
    background->drawLine({0, 0}, {size.width, 0}, kEdgeColour);
    if (green) {
        green->clear();
        green->drawSolidRect({0, 0}, {size.width, size.height}, kGreen);
    }
}

void TrainingNode::setGreen() {
    if (!green) {
        green = engine::DrawNode::create();
        // Above the background (-1) and below the nodes (5), which stay visible on the green.
        addChild(green, 1);
    }
    drawBackground();
}
