/*
 * Builds a button out of stacked child nodes and moves or shows them as touches come and go. The
 * init variants all end in initWithOption, which makes the body, the base of a raised button, the
 * overlays and the caption; makeShape draws body and base, by way of an offscreen picture for a
 * rounded gradient. A touch sinks the children by the visible strip of the base and shows the
 * pressed overlay; its end or cancel undoes both through liftBody. bodyDown_ pairs the two moves,
 * so that neither is applied twice. addBorder measures the body and therefore comes after a
 * successful init.
 */
#include "ui/ColorButton.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/render/LayerColor.h"
#include "engine/render/LayerGradient.h"
#include "ui/ExtendedRenderTexture.h"
#include "ui/NodeUtils.h"

namespace {

// Leaves 5 % of the height to the base: a rounded raised button 40 high has a body of 38 and a
// strip of 2 below it.
constexpr float kRaisedBodyShare = 0.95f;
constexpr unsigned kBodyCornerTriangles = 20;
constexpr unsigned kOverlayCornerTriangles = 24;
constexpr unsigned kBorderCornerSegments = 10;
constexpr float kLeftCaptionShare = 0.05f;
// Z order from back to front. It decides what covers what, whatever the order of the addChild
// calls: the base is added after the body yet lies behind it.
constexpr int kBaseZ = 0;
constexpr int kBodyZ = 1;
constexpr int kOverlayZ = 2;
constexpr int kCaptionZ = 3;
constexpr int kBorderZ = 4;

engine::Color4B halfOf(const engine::Color4B& c) {
    return {static_cast<uint8_t>(c.r * 0.5f), static_cast<uint8_t>(c.g * 0.5f),
            static_cast<uint8_t>(c.b * 0.5f), c.a};
}

// cos and sin of multiples of 90° as the exact 0 they should be, so that a corner's ends meet
// the straight parts without a crack between them.
float exact(float value) {
    // In float the cosine of 90° comes out near -4e-8. The smallest real value used here, the sine
    // of 3.75° (one of 24 steps), is about 0.065, far above the limit.
    return std::abs(value) < 1e-5f ? 0 : value;
}

// At most half the shorter side, where two corners meet: 30 on a size of 100 by 40 becomes 20.
// std::clamp needs an upper bound not below the lower one, so the size must not be negative.
float usableRadius(float radius, const engine::Size& size) {
    return std::clamp(radius, 0.0f, std::min(size.width, size.height) / 2);
}

// A rectangle of `size` with quarter-disc corners of `radius`, each a fan of `triangles`;
// the parts do not overlap, so a see-through colour stays even.
engine::RefPtr<engine::DrawNode> roundedRect(const engine::Size& size, float radius,
                                             const engine::Color4F& color, unsigned triangles) {
    auto shape = engine::DrawNode::create();
    shape->setContentSize(size);
    const float w = size.width;
    const float h = size.height;
    const float r = usableRadius(radius, size);
    // For 100 by 40 with radius 10: a middle column of 80 by 40, two side strips of 10 by 20, and
    // four corners.
    shape->drawSolidRect({r, 0}, {w - r, h}, color);
    if (r > 0) {
        shape->drawSolidRect({0, r}, {r, h - r}, color);
        shape->drawSolidRect({w - r, r}, {w, h - r}, color);
        // The order matters: corner n covers the angles from n times 90° to 90° more, so the
        // centres run top right, top left, bottom left, bottom right.
        const engine::Vec2 centres[] = {{w - r, h - r}, {r, h - r}, {r, r}, {w - r, r}};
        for (int corner = 0; corner < 4; ++corner) {
            std::vector<engine::Vec2> fan{centres[corner]};
            // The last step is included: 20 triangles need 21 points on the arc besides the
            // centre.
            for (unsigned k = 0; k <= triangles; ++k) {
                const float angle = std::numbers::pi_v<float> / 2 *
                                    (static_cast<float>(corner) +
                                     static_cast<float>(k) / static_cast<float>(triangles));
                fan.push_back(centres[corner] +
                              engine::Vec2(exact(std::cos(angle)), exact(std::sin(angle))) * r);
            }
            shape->drawSolidPoly(fan, color);
        }
    }
    return shape;
}

// `shape` (drawn white) filled with the gradient from `start` to `end` along `direction`:
// the gradient's colours with the shape's coverage as alpha.
engine::RefPtr<engine::Sprite> gradientThrough(engine::Node& shape, const engine::Color4B& start,
                                               const engine::Color4B& end,
                                               const engine::Vec2& direction) {
    const engine::Size& size = shape.getContentSize();
    auto target =
        ExtendedRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    auto gradient = engine::LayerGradient::create(start, end, direction);
    if (!target || !gradient) {
        return nullptr;
    }
    // The layer itself is not drawn; it only supplies colours through colorAt, and gets the
    // shape's size to match the picture.
    gradient->setContentSize(size);
    target->beginWithClear({0, 0, 0, 0});
    target->visitNode(shape);
    target->end();
    engine::Image picture = target->getTexture()->getImage();
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Image rows run from the top, the layer's y from the bottom: in a picture 40 high,
            // row 0 is asked at y 39.5, its pixel centre.
            const engine::Vec2 point(static_cast<float>(x) + 0.5f,
                                     static_cast<float>(picture.height - y) - 0.5f);
            const engine::Color4B color = gradient->colorAt(point);
            uint8_t* pixel = picture.pixel(x, y);
            pixel[0] = color.r;
            pixel[1] = color.g;
            pixel[2] = color.b;
            // The product is an int, so it does not wrap at a byte before the division: alpha 200
            // at a coverage of 128 gives 100.
            pixel[3] = static_cast<uint8_t>(color.a * pixel[3] / 255);
        }
    }
    auto sprite = engine::Sprite::createWithTexture(engine::Texture::create(std::move(picture)));
    if (sprite) {
        sprite->setAnchorPoint({0, 0});
    }
    return sprite;
}

}  // namespace

ColorButton::Option& ColorButton::Option::setColor(const engine::Color4B& color) {
    startColor = color;
    endColor = color;
    // With alpha 0 the disabled overlay shows nothing even when visible. A caller who wants a tint
    // sets disabledColor after this call.
    disabledColor = {0, 0, 0, 0};
    baseColor = halfOf(color);
    return *this;
}

ColorButton::Option& ColorButton::Option::setGradient(const engine::Color4B& start,
                                                      const engine::Color4B& end) {
    startColor = start;
    endColor = end;
    disabledColor = {0, 0, 0, 0};
    baseColor = halfOf(end);
    return *this;
}

ColorButton::Option& ColorButton::Option::addText(const std::string& caption, int size,
                                                  const engine::Color4B& color,
                                                  const std::string& font, bool centred) {
    text = caption;
    fontSize = size;
    textColor = color;
    fontName = font;
    centeredText = centred;
    return *this;
}

engine::RefPtr<ColorButton> ColorButton::createWithOption(const engine::Size& size,
                                                          const Option& option) {
    auto button = engine::adoptRef(new ColorButton());
    return button->initWithOption(size, option) ? button : nullptr;
}

bool ColorButton::initWithColor(const engine::Size& size, const engine::Color4B& color,
                                float cornerRadius, bool raised) {
    // hasPressedOverlay stays false here and in the three variants below, so a pressed overlay has
    // to be asked for in an Option of the caller's own.
    Option option;
    option.setColor(color);
    option.cornerRadius = cornerRadius;
    option.raised = raised;
    return initWithOption(size, option);
}

bool ColorButton::initWithGradient(const engine::Size& size, const engine::Color4B& start,
                                   const engine::Color4B& end, float cornerRadius, bool raised) {
    Option option;
    option.setGradient(start, end);
    option.cornerRadius = cornerRadius;
    option.raised = raised;
    return initWithOption(size, option);
}

bool ColorButton::initWithColorAndText(const engine::Size& size, const engine::Color4B& color,
                                       float cornerRadius, bool raised, const std::string& text,
                                       int fontSize, const engine::Color4B& textColor,
                                       const std::string& fontName, bool centred) {
    Option option;
    option.setColor(color).addText(text, fontSize, textColor, fontName, centred);
    option.cornerRadius = cornerRadius;
    option.raised = raised;
    return initWithOption(size, option);
}

bool ColorButton::initWithGradientAndText(const engine::Size& size, const engine::Color4B& start,
                                          const engine::Color4B& end, float cornerRadius,
                                          bool raised, const std::string& text, int fontSize,
                                          const engine::Color4B& textColor,
                                          const std::string& fontName, bool centred) {
    Option option;
    option.setGradient(start, end).addText(text, fontSize, textColor, fontName, centred);
    option.cornerRadius = cornerRadius;
    option.raised = raised;
    return initWithOption(size, option);
}

engine::RefPtr<engine::Node> ColorButton::makeShape(const engine::Size& size,
                                                    const engine::Color4B& start,
                                                    const engine::Color4B& end,
                                                    const engine::Vec2& direction) const {
    if (cornerRadius_ <= 0) {
        auto layer = engine::LayerColor::create(start, size.width, size.height);
        if (layer) {
            layer->setAnchorPoint({0, 0});
        }
        return layer;
    }
    // The base passes one colour twice and so does not take the gradient path.
    const bool gradient = !(start == end);
    // A gradient's shape is drawn in opaque white because its alpha serves as coverage; drawn in a
    // half-transparent start colour, that alpha would count twice.
    auto shape = roundedRect(size, cornerRadius_,
                             gradient ? engine::Color4F(1, 1, 1, 1) : engine::Color4F(start),
                             kBodyCornerTriangles);
    engine::RefPtr<engine::Node> filled = shape;
    if (gradient) {
        filled = gradientThrough(*shape, start, end, direction);
    }
    return filled ? engine::RefPtr<engine::Node>(NodeUtils::antialiasNode2x(*filled)) : nullptr;
}

engine::RefPtr<engine::Node> ColorButton::makeOverlay(const engine::Size& size,
                                                      const engine::Color4B& color) const {
    auto overlay =
        roundedRect(size, cornerRadius_, engine::Color4F(color), kOverlayCornerTriangles);
    overlay->setVisible(false);
    return overlay;
}

bool ColorButton::initWithOption(const engine::Size& size, const Option& option) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Layout::init()) {
        return false;
    }
    cornerRadius_ = option.cornerRadius;
    raised_ = option.raised;
    setContentSize(size);
    setTouchEnabled(true);

    const bool rounded = cornerRadius_ > 0;
    const engine::Size bodySize(size.width,
                                rounded && raised_ ? size.height * kRaisedBodyShare : size.height);
    body_ = makeShape(bodySize, option.startColor, option.endColor, option.gradientDirection);
    if (!body_) {
        return false;
    }
    // The body's top-left corner at the top of the button.
    body_->setAnchorPoint({0, 1});
    body_->setPosition(0, size.height);
    addChild(body_, kBodyZ);

    if (raised_) {
        const engine::Color4B& start = option.startColor;
        // A base colour with alpha 0 counts as not chosen: the start colour at 80 % takes its
        // place, so 200 becomes 160, and the start's alpha is kept.
        const engine::Color4B baseColor =
            option.baseColor.a == 0 ? engine::Color4B(static_cast<uint8_t>(start.r * 0.8f),
                                                      static_cast<uint8_t>(start.g * 0.8f),
                                                      static_cast<uint8_t>(start.b * 0.8f), start.a)
                                    : option.baseColor;
        base_ = makeShape(size, baseColor, baseColor, option.gradientDirection);
        if (!base_) {
            return false;
        }
        base_->setAnchorPoint({0, 0});
        base_->setPosition(0, 0);
        addChild(base_, kBaseZ);
    }

    // The overlays start at the body's lower edge, so they leave the strip of base free: 40 - 38 =
    // 2.
    const float bodyBottom = size.height - bodySize.height;
    if (option.hasPressedOverlay) {
        pressedOverlay_ = makeOverlay(bodySize, option.pressedColor);
        pressedOverlay_->setPosition(0, bodyBottom);
        addChild(pressedOverlay_, kOverlayZ);
    }
    disabledOverlay_ = makeOverlay(bodySize, option.disabledColor);
    disabledOverlay_->setPosition(0, bodyBottom);
    addChild(disabledOverlay_, kOverlayZ);

    if (!option.text.empty()) {
        caption_ = engine::Label::createWithSystemFont(option.text, option.fontName,
                                                       static_cast<float>(option.fontSize));
        if (!caption_) {
            return false;
        }
        caption_->setTextColor(option.textColor);
        // Both cases centre on the full height of the button, not on the body. Left-aligned text
        // in a width of 200 starts at 10.
        if (option.centeredText) {
            caption_->setAnchorPoint({0.5f, 0.5f});
            caption_->setPosition(size.width / 2, size.height / 2);
        } else {
            caption_->setAnchorPoint({0, 0.5f});
            caption_->setPosition(size.width * kLeftCaptionShare, size.height / 2);
        }
        addChild(caption_, kCaptionZ);
    }
    return true;
}

void ColorButton::addBorder(const engine::Color4B& color) {
    ENGINE_ASSERT_MAIN_THREAD();
    const engine::Size& size = getContentSize();
    const float bodyHeight = body_ ? body_->getContentSize().height * body_->getScaleY() : 0;
    const float x0 = 0;
    const float x1 = size.width;
    const float y0 = size.height - bodyHeight;
    const float y1 = size.height;
    // Limited by the same rule as in roundedRect, so the outline follows the drawn corners even
    // when the radius was cut.
    const float r = usableRadius(cornerRadius_, {x1 - x0, y1 - y0});
    // Distance of the control points from a corner's ends at which a cubic curve comes close to a
    // quarter circle, about 0.552 r: 5.52 for a radius of 10.
    const float k = r * 4 / 3 * (std::numbers::sqrt2_v<float> - 1);
    const engine::Color4F line(color);
    auto border = engine::DrawNode::create();
    border->setContentSize(size);
    border->drawLine({x0 + r, y0}, {x1 - r, y0}, line);
    border->drawLine({x1, y0 + r}, {x1, y1 - r}, line);
    border->drawLine({x1 - r, y1}, {x0 + r, y1}, line);
    border->drawLine({x0, y1 - r}, {x0, y0 + r}, line);
    if (r > 0) {
        border->drawCubicBezier({x1 - r, y0}, {x1 - r + k, y0}, {x1, y0 + r - k}, {x1, y0 + r},
                                kBorderCornerSegments, line);
        border->drawCubicBezier({x1, y1 - r}, {x1, y1 - r + k}, {x1 - r + k, y1}, {x1 - r, y1},
                                kBorderCornerSegments, line);
        border->drawCubicBezier({x0 + r, y1}, {x0 + r - k, y1}, {x0, y1 - r + k}, {x0, y1 - r},
                                kBorderCornerSegments, line);
        border->drawCubicBezier({x0, y0 + r}, {x0, y0 + r - k}, {x0 + r - k, y0}, {x0 + r, y0},
                                kBorderCornerSegments, line);
    }
    // No member holds the border, and each call adds another one. As a child it sinks and rises
    // with the body.
    addChild(border, kBorderZ);
}

// The strip of base below the body: 2 for a button 40 high with a body of 38, at scale 1. It needs
// body_; its callers first check base_ or bodyDown_, and base_ is made only after body_.
float ColorButton::visibleBaseHeight() const {
    return getContentSize().height * getScaleY() -
           body_->getContentSize().height * body_->getScaleY() * getScaleY();
}

bool ColorButton::onTouchBegan(const engine::Touch& touch) {
    if (!Layout::onTouchBegan(touch)) {
        return false;
    }
    // bodyDown_ keeps a second touch from sinking the children again before the first is over.
    if (raised_ && base_ && !bodyDown_) {
        const float drop = visibleBaseHeight();
        // Body, overlays, caption and border move together; the base is moved along and then put
        // back at 0.
        for (const auto& child : getChildren()) {
            child->setPositionY(child->getPositionY() - drop);
        }
        base_->setPositionY(0);
        bodyDown_ = true;
    }
    if (pressedOverlay_) {
        pressedOverlay_->setVisible(true);
    }
    return true;
}

void ColorButton::liftBody() {
    // Set only after onTouchBegan has found base_, so base_ is not null here. A button without a
    // base goes straight to the overlay.
    if (bodyDown_) {
        const float drop = visibleBaseHeight();
        for (const auto& child : getChildren()) {
            child->setPositionY(child->getPositionY() + drop);
        }
        base_->setPositionY(0);
        bodyDown_ = false;
    }
    if (pressedOverlay_) {
        pressedOverlay_->setVisible(false);
    }
}

void ColorButton::onTouchEnded(const engine::Touch& touch) {
    // Lifted before the base class handles the touch, so that whatever runs from there finds the
    // button back in its resting position.
    liftBody();
    Layout::onTouchEnded(touch);
}

void ColorButton::onTouchCancelled(const engine::Touch& touch) {
    liftBody();
    Layout::onTouchCancelled(touch);
}

void ColorButton::onPressStateChanged() {
    // Null until initWithOption has made it; a state change before that is passed over.
    if (disabledOverlay_) {
        disabledOverlay_->setVisible(!isEnabled());
    }
}
