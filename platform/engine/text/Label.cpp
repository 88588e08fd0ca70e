/*
 * Keeps a text, its style, the measured layout and a fetched picture in step, and draws the
 * picture as one quad. Setters that change measures go through relayout, which also resizes the
 * node; the alignment setters only drop the picture. The next draw that finds the label within
 * reach of the surface asks the shared cache for a picture when it holds none or when scale or
 * tint changed. A new text colour needs no reset, since draw compares the tint itself.
 */
#include "engine/text/Label.h"

#include <algorithm>

#include "engine/render/DrawColor.h"
#include "engine/render/Renderer.h"
#include "engine/text/LabelTextureCache.h"

namespace engine {

RefPtr<Label> Label::create() {
    auto label = adoptRef(new Label());
    return label->init() ? label : nullptr;
}

RefPtr<Label> Label::createWithSystemFont(const std::string& text, const std::string& font,
                                          float fontSize, const Size& dimensions,
                                          TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto label = adoptRef(new Label());
    if (!label->init()) {
        return nullptr;
    }
    label->text_ = text;
    label->style_.fontName = font;
    label->style_.fontSize = fontSize;
    label->style_.dimensions = dimensions;
    label->style_.hAlignment = hAlignment;
    label->style_.vAlignment = vAlignment;
    // init has already measured the empty default text; the fields above are written directly so
    // that the real text is measured once, not once per setter.
    label->relayout();
    return label;
}

RefPtr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                   float fontSize, const Size& dimensions,
                                   TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWithSystemFont(text, fontFile, fontSize, dimensions, hAlignment, vAlignment);
}

bool Label::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    relayout();
    return true;
}

void Label::relayout() {
    layout_ = TextLayout::layout(text_, style_);
    // Without a texture the next draw asks the cache again. This reset is needed because draw
    // compares only scale and tint, never text or style.
    picture_ = {};
    setContentSize(layout_.size);
}

void Label::setString(const std::string& text) {
    if (text != text_) {
        text_ = text;
        relayout();
    }
}

void Label::setSystemFontName(const std::string& font) {
    style_.fontName = font;
    relayout();
}

void Label::setSystemFontSize(float size) {
    if (size > 0) {
        style_.fontSize = size;
        relayout();
    }
}

void Label::setTTFFont(const std::string& fontFile, float size) {
    style_.fontName = fontFile;
    // The font name changes even when the size is not positive; the old size then stays.
    if (size > 0) {
        style_.fontSize = size;
    }
    relayout();
}

void Label::setDimensions(float width, float height) {
    style_.dimensions = Size(std::max(0.0f, width), std::max(0.0f, height));
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    style_.hAlignment = alignment;
    picture_ = {};
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    style_.vAlignment = alignment;
    picture_ = {};
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    setHorizontalAlignment(h);
    setVerticalAlignment(v);
}

void Label::setLineHeight(float height) {
    style_.lineHeight = std::max(0.0f, height);
    relayout();
}

bool Label::mayReachSurface(const Renderer& renderer, const Transform& nodeToWorld) const {
    // The ink may overhang the content box by the alignment of a line wider than it: the box
    // is widened by the widest line and heightened by every line on each side.
    float widest = 0;
    for (const TextLayout::Line& line : layout_.lines) {
        widest = std::max(widest, line.width);
    }
    const Size& size = getContentSize();
    const float tall =
        layout_.lineHeight * static_cast<float>(layout_.lines.size()) + layout_.fontHeight;
    // With a content width of 100 and a widest line of 160 the box runs from -160 to 260: a
    // right-aligned line starts at -60 and a left-aligned one ends at 160, so both are covered.
    const Rect reach = nodeToWorld.applyToRect(
        Rect(-widest, -tall, size.width + 2 * widest, size.height + 2 * tall));
    const float scale = renderer.getDesignScale();
    const Rect surface(0, 0, static_cast<float>(renderer.getWidthPixels()) / scale,
                       static_cast<float>(renderer.getHeightPixels()) / scale);
    return reach.intersectsRect(surface);
}

void Label::draw(Renderer& renderer, const Transform& nodeToWorld) {
    if (layout_.lines.empty() || getContentSize().width <= 0 || getContentSize().height <= 0) {
        return;
    }
    const float scale = renderer.getDesignScale();
    if (!mayReachSurface(renderer, nodeToWorld)) {
        return;  // its picture is made when it comes into view
    }
    const Color4B node = drawColorOf(*this);
    // Alpha is left out of the tint, so a change of alpha alone keeps the picture. Channels
    // multiply as fractions of 255, rounded down: 200 with 128 gives 25600 / 255 = 100.
    const Color3B tint(static_cast<uint8_t>(textColor_.r * node.r / 255),
                       static_cast<uint8_t>(textColor_.g * node.g / 255),
                       static_cast<uint8_t>(textColor_.b * node.b / 255));
    if (!picture_.texture || textureScale_ != scale || !(textureColor_ == tint)) {
        picture_ = LabelTextureCache::getInstance().pictureFor(text_, style_, layout_, scale, tint);
        textureScale_ = scale;
        textureColor_ = tint;
    }
    const Texture* texture = picture_.texture.get();
    if (!texture) {
        return;
    }
    Renderer::TexturedQuad quad;
    quad.texture = texture;
    quad.source = Rect({}, texture->getContentSize());
    // The whole text box is whole pixels: its top edge sits at the top of the content box, and
    // a box wider than the content overhangs it by the alignment. The ink sits inside it.
    const Size& size = getContentSize();
    const float boxWidth = static_cast<float>(picture_.fullWidth) / scale;
    // Negative when the box is wider than the content: 100 units of content and a box of 120 give
    // -20, so the box starts at 0, -10 or -20 for left, centre and right.
    const float overhang = size.width - boxWidth;
    float boxLeft = 0;
    if (style_.hAlignment == TextHAlignment::CENTER) {
        boxLeft = overhang / 2;
    } else if (style_.hAlignment == TextHAlignment::RIGHT) {
        boxLeft = overhang;
    }
    const float inkWidth = static_cast<float>(texture->getPixelsWide()) / scale;
    const float inkHeight = static_cast<float>(texture->getPixelsHigh()) / scale;
    // The quad's y grows upwards while picture_.top counts down from the top of the box: height
    // 40, scale 2, top 10 and ink 50 pixels high put the lower edge at 40 - 5 - 25 = 10.
    quad.quad = Rect(boxLeft + static_cast<float>(picture_.left) / scale,
                     size.height - static_cast<float>(picture_.top) / scale - inkHeight, inkWidth,
                     inkHeight);
    quad.nodeToWorld = nodeToWorld;
    // White, because the picture already holds the tint; only alpha is still to be applied.
    quad.color = {255, 255, 255, static_cast<uint8_t>(textColor_.a * node.a / 255)};
    renderer.drawTexturedQuad(quad);
}

}  // namespace engine
