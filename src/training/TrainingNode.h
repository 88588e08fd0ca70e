#pragma once

#include <vector>

#include "engine/render/DrawNode.h"
#include "engine/scene/Node.h"

// One row of a training card: nodes flowing left to right in lines, on a white background
// with a light line along its top and bottom edges. As wide as the screen, anchored at its top
// left; its height follows its nodes. Owned by its card; main thread.
//
// Layout: with a margin of 35 and a gap of 25, nodes follow each other while their right edge
// plus 25 stays within the row; a node that does not fit starts a new line at 35. The nodes of
// a line share their top edge; a line is its tallest node + 35 high; the row is its lines +
// 35 high (0 without nodes).
class TrainingNode : public engine::Node {
public:
    static constexpr float kMargin = 35;
    static constexpr float kGap = 25;

    static engine::RefPtr<TrainingNode> create();

    // Adds `node` (z-order 5, anchored at its bottom left) and lays the row out again.
    void AddNode(const engine::RefPtr<engine::Node>& node);
    // Places the nodes and sets the row's height.
    void updatePositionsAndSize();
    // A solid green rectangle over the whole row (a right sound option).
    void setGreen();

    const std::vector<engine::RefPtr<engine::Node>>& getNodes() const { return nodes; }

protected:
    TrainingNode() = default;
    bool init() override;

private:
    void updateNodes_new();
    void drawBackground();

    std::vector<engine::RefPtr<engine::Node>> nodes;
    engine::RefPtr<engine::DrawNode> background;
    engine::RefPtr<engine::DrawNode> green;
};
