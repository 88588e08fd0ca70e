/*
 * Runs the life of a popup from building through opening to closing. init() registers the back key
 * and the tap handler and then calls the virtual initUI(), so a subclass finds the popup already
 * sized and can replace the handler. A finished touch goes through onTouchFinished() to one of the
 * two hit methods, and the outside one leads to close(). `closing_` is set once and never cleared,
 * so a closed popup cannot be opened again.
 */
#include "app/ZintraBasePopup.h"

#include "app/BackKeyAndroidHelper.h"
#include "app/LoaderSlot.h"
#include "app/ScreenConfig.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"

namespace {

constexpr float kContentSideMargin = 200;

// A missing picture gives an empty sprite and a log line, so that building the popup goes on.
engine::RefPtr<engine::Scale9Sprite> createPicture(const char* name) {
    if (auto picture = engine::Scale9Sprite::create(name)) {
        return picture;
    }
    engine::logf("ZintraBasePopup: picture %s is missing", name);
    return engine::Scale9Sprite::create();
}

}  // namespace

bool ZintraBasePopup::init() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Layout::init()) {
        return false;
    }
    // close() is virtual, so the back key runs a subclass's override when there is one. The
    // registration is undone in close().
    BackKeyAndroidHelper::addBackKeyPopupCallback(this, &ZintraBasePopup::close);
    // Has to be set before initUI(), because hiddenContentPosition() is worked out from this size.
    setContentSize(engine::Director::getInstance().getVisibleSize());
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    setTouchEnabled(true);
    setSwallowTouches(true);
    addTouchEventListener([this](engine::Ref*, TouchEventType type) { onTouchFinished(type); });
    initUI();
    return true;
}

void ZintraBasePopup::initUI() {
    const engine::Size screen = ScreenConfig::getScreenSize();
    backLayer = createPicture("res/whitePixel.png");
    backLayer->setColor({0, 0, 0});
    backLayer->setAnchorPoint({0, 0});
    backLayer->setPosition(0, 0);
    backLayer->setContentSize(screen);
    backLayer->setOpacity(0);
    addChild(backLayer);

    content = createPicture("res/square.png");
    content->setAnchorPoint({0.5f, 0.5f});
    content->setContentSize({screen.width - kContentSideMargin, 0});
    content->setPosition(hiddenContentPosition());
    addChild(content);
}

// For a popup 1920 high the panel's centre waits at -960, so a panel 820 high has its top at -550.
// The panel stays out of sight as long as it is no higher than the popup.
engine::Vec2 ZintraBasePopup::hiddenContentPosition() const {
    return {getContentSize().width / 2, -getContentSize().height / 2};
}

void ZintraBasePopup::runBackAnimation() {
    backLayer->runAction(engine::FadeTo::create(kAnimationSeconds, kDimmedOpacity));
}

void ZintraBasePopup::runContentAnimation() {
    const engine::Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    content->runAction(
        engine::EaseExponentialOut::create(engine::MoveTo::create(kAnimationSeconds, centre)));
}

void ZintraBasePopup::onTouchFinished(TouchEventType type) {
    // While the popup slides out it still gets the rest of the current touch, which must not count
    // as a new tap.
    if (type != TouchEventType::ENDED || closing_) {
        return;
    }
    const engine::Vec2 point = getTouchEndPosition();
    if (content->getWorldBoundingBox().containsPoint(point)) {
        hitInContentRect();
    } else {
        hitOutContentRect();
    }
}

void ZintraBasePopup::hitOutContentRect() {
    close();
}

void ZintraBasePopup::close() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (closing_) {
        return;
    }
    closing_ = true;
    BackKeyAndroidHelper::removeBackKeyPopupCallback(this);
    removeLoader();
    // Stops an opening animation that is still running, so that it does not pull the panel and the
    // dimming against the closing one.
    content->stopAllActions();
    backLayer->stopAllActions();
    // Touch stays on until this touch has been delivered; then nothing reaches the popup.
    scheduleOnce([this](float) { setTouchEnabled(false); }, 0, "close_touch");
    backLayer->runAction(engine::FadeTo::create(kAnimationSeconds, 0));
    // Removal comes last in the sequence because it can release the popup. The dimming layer fades
    // over the same time, so it is gone by then too.
    content->runAction(
        engine::Sequence::create(engine::EaseExponentialOut::create(engine::MoveTo::create(
                                     kAnimationSeconds, hiddenContentPosition())),
                                 engine::CallFunc::create([this] { removeFromParent(); })));
}

void ZintraBasePopup::showLoader() {
    loader_slot::show(*this, loader, 0);
}

// close() calls this whether or not a loader was ever shown.
void ZintraBasePopup::removeLoader() {
    loader_slot::remove(loader);
}
