#pragma once

#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/Layout.h"

// Base of every popup: a full-screen touch-swallowing layout that dims the screen
// (`backLayer`) and slides its panel (`content`) up from below the screen to the centre, and
// back down when it closes. A tap that ends outside the panel closes it; the back key closes
// it while it is open. Shown with `SceneManager::showPopup`; owned by the node tree and removed
// from it when the closing slide ends. Main thread.
//
// Subclasses override `initUI`: call the base first, then size and fill `content`, then run
// `runBackAnimation` and `runContentAnimation`.
class ZintraBasePopup : public engine::Layout {
public:
    static constexpr float kAnimationSeconds = 0.5f;
    static constexpr uint8_t kDimmedOpacity = 200;

    bool init() override;

    // Makes `backLayer` (black, transparent) and `content` (design width − 200 wide, 0 high,
    // below the screen).
    virtual void initUI();
    // Unregisters the back key, slides out and removes the popup. Later calls do nothing.
    virtual void close();
    // A touch that ended outside the panel: closes by default.
    virtual void hitOutContentRect();
    // A touch that ended inside the panel (not taken by a widget in it): nothing by default.
    virtual void hitInContentRect() {}

    void runBackAnimation();
    void runContentAnimation();
    void showLoader();
    void removeLoader();

    engine::Scale9Sprite* getContent() const { return content.get(); }
    engine::Scale9Sprite* getBackLayer() const { return backLayer.get(); }
    bool isClosing() const { return closing_; }

protected:
    ZintraBasePopup() = default;

    // Where `content` waits while the popup is closed: centred below the screen.
    engine::Vec2 hiddenContentPosition() const;

    engine::RefPtr<engine::Scale9Sprite> content;
    engine::RefPtr<engine::Scale9Sprite> backLayer;
    engine::RefPtr<engine::Node> loader;

private:
    void onTouchFinished(TouchEventType type);

    bool closing_ = false;
};
