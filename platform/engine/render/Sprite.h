#pragma once

#include <string>

#include "engine/actions/Animate.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

// A picture on screen: a whole texture, a part of one, or a sheet's frame. Its content size
// is the picture's (untrimmed) size in design units, one unit per texture pixel; the anchor
// defaults to the centre. Shows the frames of an Animate action. Main thread.
class Sprite : public Node, public AnimationFrameTarget {
public:
    // An empty sprite (draws nothing until it gets a texture or frame).
    static RefPtr<Sprite> create();
    // A picture through the texture cache; null when it cannot be loaded.
    static RefPtr<Sprite> create(const std::string& fileName);
    static RefPtr<Sprite> createWithTexture(const RefPtr<Texture>& texture);
    static RefPtr<Sprite> createWithTexture(const RefPtr<Texture>& texture, const Rect& rect);
    static RefPtr<Sprite> createWithSpriteFrame(const RefPtr<SpriteFrame>& frame);
    // A frame of the sprite-frame cache; null when unknown.
    static RefPtr<Sprite> createWithSpriteFrameName(const std::string& frameName);

    bool init() override;

    // Shows the whole texture (content size follows).
    void setTexture(const RefPtr<Texture>& texture);
    // False (picture unchanged) when the file cannot be loaded.
    bool setTexture(const std::string& fileName);
    const RefPtr<Texture>& getTexture() const { return frame_ ? frame_->getTexture() : texture_; }
    // A part of the current texture, in texture pixels.
    void setTextureRect(const Rect& rect);
    void setSpriteFrame(const RefPtr<SpriteFrame>& frame);
    bool setSpriteFrame(const std::string& frameName);
    const RefPtr<SpriteFrame>& getSpriteFrame() const { return frame_; }

    void setFlippedX(bool flipped) { flipX_ = flipped; }
    void setFlippedY(bool flipped) { flipY_ = flipped; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Renderer& renderer, const Transform& nodeToWorld) override;
    void setAnimationFrame(Ref& frame) override;

protected:
    Sprite() = default;

private:
    RefPtr<Texture> texture_;
    RefPtr<SpriteFrame> frame_;
    bool flipX_ = false;
    bool flipY_ = false;
    BlendFunc blend_ = BlendFunc::AlphaBlend;
};

}  // namespace engine
