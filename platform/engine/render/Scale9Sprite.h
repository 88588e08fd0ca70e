#pragma once

#include <string>

#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace engine {

// A nine-slice picture: the corners keep their size, the edges stretch along one axis and the
// centre both ways, so that a small panel picture fills any content size. Cap insets are the
// centre slice in the picture's pixels (by default the middle third). Main thread.
//
// With scale9 off the picture simply stretches to the content size. When the content size is
// smaller than the corners, the corners shrink to fit.
class Scale9Sprite : public Node {
public:
    static RefPtr<Scale9Sprite> create();
    // A picture through the texture cache, or a frame of the sprite-frame cache when no file
    // of that name exists. Null when neither is found.
    static RefPtr<Scale9Sprite> create(const std::string& fileName);
    static RefPtr<Scale9Sprite> create(const std::string& fileName, const Rect& capInsets);
    static RefPtr<Scale9Sprite> createWithSpriteFrame(const RefPtr<SpriteFrame>& frame);
    static RefPtr<Scale9Sprite> createWithSpriteFrameName(const std::string& frameName);

    bool init() override;

    // Sets the picture; the content size becomes the picture's size. False when not found.
    bool setPicture(const std::string& fileName);
    void setSpriteFrame(const RefPtr<SpriteFrame>& frame);
    const RefPtr<SpriteFrame>& getSpriteFrame() const { return frame_; }
    // The picture's own size (before stretching).
    Size getOriginalSize() const { return frame_ ? frame_->getOriginalSize() : Size(); }
    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const { return capInsets_; }
    void setScale9Enabled(bool enabled) { scale9_ = enabled; }
    bool isScale9Enabled() const { return scale9_; }
    // The same size as setContentSize (kept for the widget API's spelling).
    void setPreferredSize(const Size& size) { setContentSize(size); }

    void draw(Renderer& renderer, const Transform& nodeToWorld) override;

protected:
    Scale9Sprite() = default;

private:
    Rect effectiveInsets() const;

    RefPtr<SpriteFrame> frame_;
    Rect capInsets_;
    bool customInsets_ = false;
    bool scale9_ = true;
};

}  // namespace engine
