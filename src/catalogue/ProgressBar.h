#pragma once

#include "engine/render/DrawNode.h"
#include "engine/scene/Node.h"

// The segmented bar in the lesson list's header: one light segment per entry of the theme,
// the first `done` of them drawn again in green. The segments share the screen width less 50
// on each side, 5 apart (no gap when a segment would be narrower than 20), 30 high. Owned by
// the node tree; main thread.
class ProgressBar : public engine::Node {
public:
    static engine::RefPtr<ProgressBar> create();
    bool init() override;

    // Draws `count` empty segments; fewer than 2 draws nothing at all.
    void setCounter(int count);
    // Fills the first min(count, done) segments.
    void gotoCounter(int done);

    int getCount() const { return count_; }
    int getDone() const { return done_; }
    float getSegmentWidth() const { return segmentWidth_; }
    float getGap() const { return gap_; }
    engine::DrawNode* getDrawNode() const { return drawNode_.get(); }

private:
    ProgressBar() = default;
    // Segments 0 to end - 1 in `color`, over what is drawn already.
    void drawSegments(int end, const engine::Color4F& color);

    engine::RefPtr<engine::DrawNode> drawNode_;
    int count_ = 0;
    int done_ = 0;
    float segmentWidth_ = 0;
    float gap_ = 0;
};
