/*
 * Adds a track and a bar to a scroll view and keeps them in step with its content. layoutBar works
 * out sizes, places and visibility, while updateBarPosition only moves the bar. The per-frame
 * update compares the content with the size and position last followed and runs the cheaper of the
 * two that is enough.
 */
#include "ui/ScrollViewWithBar.h"

#include "engine/base/MainThread.h"

namespace {

const char* const kPicture = "res/scrollSquare.png";
const engine::Rect kCapInsets(12, 12, 18, 18);
constexpr float kTrackWidthShare = 0.015f;
constexpr float kBarWidthShare = 0.8f;
constexpr int kBarZOrder = 10;  // above the content

}  // namespace

engine::RefPtr<ScrollViewWithBar> ScrollViewWithBar::create() {
    auto view = engine::adoptRef(new ScrollViewWithBar());
    return view->init() ? view : nullptr;
}

void ScrollViewWithBar::setInnerContainerSize(const engine::Size& size) {
    ENGINE_ASSERT_MAIN_THREAD();
    ScrollView::setInnerContainerSize(size);
    if (!track_) {
        track_ = engine::Scale9Sprite::create(kPicture, kCapInsets);
        bar_ = engine::Scale9Sprite::create(kPicture, kCapInsets);
        // Both pictures exist or neither does, so testing one pointer is enough elsewhere. After a
        // failure the next call tries again.
        if (!track_ || !bar_) {
            track_ = nullptr;
            bar_ = nullptr;
            return;
        }
        track_->setColor({235, 235, 235});
        track_->setOpacity(100);
        track_->setAnchorPoint({1, 0});
        bar_->setColor({172, 172, 172});
        bar_->setAnchorPoint({1, 0});
        // The qualified call adds the pictures to the view itself; the scroll view's own addChild
        // is for content, which moves.
        Node::addChild(track_, kBarZOrder);
        Node::addChild(bar_, kBarZOrder);
    }
    layoutBar();
}

void ScrollViewWithBar::onSizeChanged() {
    ScrollView::onSizeChanged();
    layoutBar();
}

void ScrollViewWithBar::layoutBar() {
    // The view can be resized before the pictures are made.
    if (!track_) {
        return;
    }
    const engine::Size& view = getContentSize();
    const float content = getInnerContainerSize().height;
    const float trackWidth = view.width * kTrackWidthShare;
    const float travel = view.height - 2 * verticalMargin_ - 2 * barInset_;
    track_->setContentSize({trackWidth, view.height - 2 * verticalMargin_});
    track_->setPosition(view.width - rightMargin_, verticalMargin_);
    // Centres the narrower bar on the track: with a track 6 wide the bar is 4.8, leaving 0.6 on
    // each side.
    bar_->setPosition(view.width - rightMargin_ - trackWidth * (1 - kBarWidthShare) / 2,
                      verticalMargin_ + barInset_);
    const bool scrolls = view.height < content;
    // A view 400 high has a travel of 400 - 16 - 10 = 374, so with content 1000 high the bar is
    // 0.4 × 374 = 149.6. The division happens only when the content is higher than the view.
    bar_->setContentSize(
        {trackWidth * kBarWidthShare, scrolls ? view.height / content * travel : travel});
    track_->setVisible(scrolls);
    bar_->setVisible(scrolls);
    if (scrolls) {
        updateBarPosition();
    }
    followedPosition_ = getInnerContainerPosition();
    followedSize_ = getInnerContainerSize();
}

void ScrollViewWithBar::updateBarPosition() {
    if (!bar_) {
        return;
    }
    const float view = getContentSize().height;
    const float content = getInnerContainerSize().height;
    const float travel = view - 2 * verticalMargin_ - 2 * barInset_;
    const float bottom = verticalMargin_ + barInset_;
    // The content's y is negative while its lower part is hidden. In the same example it is -600
    // at the top, putting the bar at 13 + 224.4 = 237.4 with its upper end at 387, 13 below the
    // view's top; at y = 0 the bar rests at 13.
    bar_->setPositionY(content > 0 ? bottom - getInnerContainerPosition().y / content * travel
                                   : bottom);
}

void ScrollViewWithBar::update(float dt) {
    ScrollView::update(dt);
    // Size is tested first because layoutBar also places the bar and records both values.
    if (!(getInnerContainerSize() == followedSize_)) {
        layoutBar();
    } else if (!(getInnerContainerPosition() == followedPosition_)) {
        updateBarPosition();
        followedPosition_ = getInnerContainerPosition();
    }
}
