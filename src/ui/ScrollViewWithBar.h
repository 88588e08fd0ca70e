#pragma once

#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/ScrollView.h"

// A vertical scroll view with its own scroll bar along its right edge: a light track and a
// darker bar whose height is the visible share of the content and whose place follows the
// content as it scrolls. Track and bar belong to the view itself, not to the content, so
// they do not scroll; both are hidden while the content fits in the view. Owned by the node
// tree; main thread.
class ScrollViewWithBar : public engine::ScrollView {
public:
    static engine::RefPtr<ScrollViewWithBar> create();

    // The base behaviour, then the bar is made (first call), sized and shown or hidden.
    void setInnerContainerSize(const engine::Size& size);
    // Moves the bar to where the content stands now.
    void updateBarPosition();
    // Every frame: the base's scrolling, then the bar follows any move or resize of the
    // content (drags, flicks, jumps, or a size set through the base class).
    void update(float dt) override;

    engine::Scale9Sprite* getTrack() const { return track_.get(); }
    engine::Scale9Sprite* getBar() const { return bar_.get(); }

protected:
    ScrollViewWithBar() = default;
    void onSizeChanged() override;

private:
    void layoutBar();

    engine::RefPtr<engine::Scale9Sprite> track_;
    engine::RefPtr<engine::Scale9Sprite> bar_;
    float verticalMargin_ = 8;
    float rightMargin_ = 1;
    float barInset_ = 5;
    engine::Vec2 followedPosition_;
    engine::Size followedSize_;
};
