#pragma once

#include <string>

#include "engine/render/Scale9Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetPicture.h"

namespace engine {

// A pressable picture with an optional title. Touch is enabled from the start. Main thread.
//
// Looks: the normal, pressed and disabled pictures (a missing one falls back to normal); with
// scale9 on they stretch by their cap insets to the content size, otherwise they simply
// stretch. The content size follows the normal picture until it is set explicitly. With
// zoom on press (default on) the picture and title grow by the zoom scale while pressed.
class Button : public Widget {
public:
    static RefPtr<Button> create();
    static RefPtr<Button> create(const std::string& normal, const std::string& pressed = "",
                                 const std::string& disabled = "",
                                 TextureResType type = TextureResType::LOCAL);

    bool init() override;

    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(const Rect& insets);

    void setTitleText(const std::string& text);
    std::string getTitleText() const { return title_->getString(); }
    void setTitleFontName(const std::string& font);
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return title_->getSystemFontSize(); }
    void setTitleColor(const Color3B& color) { title_->setTextColor(Color4B(color, 255)); }
    Color3B getTitleColor() const { return title_->getTextColor().rgb(); }
    Label* getTitleLabel() const { return title_.get(); }

    void setPressedActionEnabled(bool enabled) { zoomOnPress_ = enabled; }
    bool isPressedActionEnabled() const { return zoomOnPress_; }
    // Added to 1 while pressed (0.1 by default).
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }
    // Dims the look when disabled (default on); off keeps it.
    void setBright(bool bright);

    void setContentSize(const Size& size) override;
    // The picture shown now (normal, pressed or disabled).
    Scale9Sprite* getRendererShown() const;

protected:
    Button() = default;
    void onPressStateChanged() override;

private:
    RefPtr<Scale9Sprite> load(const std::string& name, TextureResType type) const;
    void place(Scale9Sprite* picture);
    void layoutChildren();

    RefPtr<Scale9Sprite> normal_;
    RefPtr<Scale9Sprite> pressed_;
    RefPtr<Scale9Sprite> disabled_;
    RefPtr<Label> title_;
    Rect capInsets_;
    bool scale9_ = false;
    bool customSize_ = false;
    bool zoomOnPress_ = true;
    bool bright_ = true;
    float zoomScale_ = 0.1f;
};

}  // namespace engine
