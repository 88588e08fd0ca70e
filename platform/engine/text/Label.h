#pragma once

#include <string>

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "engine/text/LabelTextureCache.h"
#include "engine/text/TextLayout.h"

namespace engine {

// Text on screen, measured and drawn with the real font. The content size is the text's size
// in design units (or the dimensions when set); the anchor defaults to the centre. The picture
// is rendered at the device's pixel density when it is first drawn where it can be seen (a
// label wholly outside the surface, such as one on a pager's later page, makes none), and
// shared through the label texture cache. Main thread.
//
// Example:
//   auto title = Label::createWithSystemFont("Занятия", "SegoeUI", 40);
//   title->setTextColor({50, 50, 50, 255});
class Label : public Node {
public:
    static RefPtr<Label> create();
    static RefPtr<Label> createWithSystemFont(const std::string& text, const std::string& font,
                                              float fontSize, const Size& dimensions = Size(),
                                              TextHAlignment hAlignment = TextHAlignment::LEFT,
                                              TextVAlignment vAlignment = TextVAlignment::TOP);
    static RefPtr<Label> createWithTTF(const std::string& text, const std::string& fontFile,
                                       float fontSize, const Size& dimensions = Size(),
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setSystemFontName(const std::string& font);
    const std::string& getSystemFontName() const { return style_.fontName; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return style_.fontSize; }
    // The same font for a font file.
    void setTTFFont(const std::string& fontFile, float size);
    // Wrap width and box height (0: none).
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return style_.dimensions; }
    void setWidth(float width) { setDimensions(width, style_.dimensions.height); }
    void setMaxLineWidth(float width) { setWidth(width); }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return style_.hAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return style_.vAlignment; }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    // Distance between baselines, design units; 0 for the font's own.
    void setLineHeight(float height);
    float getLineHeight() const { return layout_.lineHeight; }
    // The text's colour and alpha (white by default), multiplied by the node's colour.
    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }
    int getStringNumLines() const { return static_cast<int>(layout_.lines.size()); }
    const TextStyle& getStyle() const { return style_; }

    void draw(Renderer& renderer, const Transform& nodeToWorld) override;

protected:
    Label() = default;

private:
    void relayout();
    // False when no pixel of the text can fall on the renderer's surface.
    bool mayReachSurface(const Renderer& renderer, const Transform& nodeToWorld) const;

    std::string text_;
    TextStyle style_;
    TextLayout layout_;
    Color4B textColor_;
    LabelPicture picture_;  // the picture for the current text, style, scale and colour
    float textureScale_ = 0;
    Color3B textureColor_;
};

}  // namespace engine
