#pragma once

#include "engine/render/DrawNode.h"
#include "engine/scene/Node.h"
#include "engine/text/Label.h"

// A donut chart of a theme's finished share: a grey disc of radius 80 around the node's
// origin, the share as a green sector from 12 o'clock clockwise, a white hole of radius 56
// and the label "N %" in the hole. Owned by the node tree; main thread.
class Ovalprogress : public engine::Node {
public:
    static engine::RefPtr<Ovalprogress> create();

    // Redraws the chart for `percent` (shown as given; the sector is clamped to 0-100, and at
    // 0 none is drawn).
    void setpercents(int percent);

    engine::DrawNode* getChart() const { return chart_.get(); }
    engine::Label* getLabel() const { return label_.get(); }

protected:
    Ovalprogress() = default;

private:
    engine::RefPtr<engine::DrawNode> chart_;
    engine::RefPtr<engine::Label> label_;
};
