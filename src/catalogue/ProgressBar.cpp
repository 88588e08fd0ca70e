/*
 * Draws a row of equal segments across the screen and paints the finished ones over the empty ones
 * in the same draw node. setCounter must come before gotoCounter, as it sets the segment width and
 * the upper limit. gotoCounter clears nothing, so a smaller number shows only after setCounter has
 * redrawn the row.
 */
#include "catalogue/ProgressBar.h"

#include <algorithm>

#include "app/ScreenConfig.h"
#include "engine/base/MainThread.h"

namespace {

constexpr float kSideMargin = 50;
constexpr float kGap = 5;
// Narrower segments are drawn without gaps, so that they do not vanish between them.
constexpr float kNarrowestGappedSegment = 20;
constexpr float kHeight = 30;
constexpr engine::Color4F kEmptyColor(0.8353f, 0.8822f, 0.7020f, 1);
constexpr engine::Color4F kDoneColor(0.4431f, 0.6979f, 0.4353f, 1);

}  // namespace

engine::RefPtr<ProgressBar> ProgressBar::create() {
    engine::RefPtr<ProgressBar> bar = engine::adoptRef(new ProgressBar());
    return bar->init() ? bar : nullptr;
}

bool ProgressBar::init() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Node::init()) {
        return false;
    }
    drawNode_ = engine::DrawNode::create();
    drawNode_->setPosition(kSideMargin, 0);
    addChild(drawNode_);
    return true;
}

void ProgressBar::setCounter(int count) {
    // A smaller count leaves the bar as it was and keeps zero out of the division.
    if (count < 2) {
        return;
    }
    count_ = count;
    segmentWidth_ = (ScreenConfig::getScreenSize().width - 2 * kSideMargin) / count;
    // On a screen 1080 wide, 10 segments are 98 wide with gaps; 50 are 19.6 wide and join up.
    gap_ = segmentWidth_ < kNarrowestGappedSegment ? 0 : kGap;
    drawNode_->clear();
    drawNode_->setPosition(kSideMargin - gap_, 0);
    drawSegments(count_, kEmptyColor);
}

void ProgressBar::gotoCounter(int done) {
    done_ = std::clamp(done, 0, count_);
    drawSegments(done_, kDoneColor);
}

void ProgressBar::drawSegments(int end, const engine::Color4F& color) {
    for (int i = 0; i < end; ++i) {
        drawNode_->drawSolidRect({gap_ + segmentWidth_ * static_cast<float>(i), 0},
                                 {segmentWidth_ * static_cast<float>(i + 1), kHeight}, color);
    }
}
