#pragma once

#include <string>

#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"

// A drawn, pressable button: a body of one colour or a gradient, square or with rounded
// corners, optionally raised on a darker base (the body sinks onto it while pressed), with a
// caption, a pressed overlay and a disabled overlay. Touch is on; listen with the widget's
// touch or click listeners. Owned by the node tree; main thread.
class ColorButton : public engine::Layout {
public:
    struct Option {
        engine::Color4B startColor{255, 255, 255, 255};
        engine::Color4B endColor{255, 255, 255, 255};  // equal to start: no gradient
        std::string text;
        int fontSize = 14;
        engine::Color4B textColor{0, 0, 0, 255};
        std::string fontName;
        float cornerRadius = 0;  // 0: square corners
        bool raised = false;
        bool centeredText = false;  // else left-aligned at 5 % of the width
        engine::Vec2 gradientDirection{0, -1};
        engine::Color4B pressedColor{255, 255, 255, 255};
        bool hasPressedOverlay = false;
        engine::Color4B disabledColor{255, 255, 255, 255};
        engine::Color4B baseColor{166, 166, 166, 255};

        // One colour; the base at half its brightness; no disabled tint.
        Option& setColor(const engine::Color4B& color);
        // A gradient from `start` to `end`; the base at half of `end`; no disabled tint.
        Option& setGradient(const engine::Color4B& start, const engine::Color4B& end);
        Option& addText(const std::string& caption, int size, const engine::Color4B& color,
                        const std::string& font, bool centred);
    };

    // Null when a part cannot be made.
    static engine::RefPtr<ColorButton> createWithOption(const engine::Size& size,
                                                        const Option& option);

    // Each fills an Option and calls initWithOption.
    bool initWithOption(const engine::Size& size, const Option& option);
    bool initWithColor(const engine::Size& size, const engine::Color4B& color, float cornerRadius,
                       bool raised);
    bool initWithGradient(const engine::Size& size, const engine::Color4B& start,
                          const engine::Color4B& end, float cornerRadius, bool raised);
    bool initWithColorAndText(const engine::Size& size, const engine::Color4B& color,
                              float cornerRadius, bool raised, const std::string& text,
                              int fontSize, const engine::Color4B& textColor,
                              const std::string& fontName, bool centred);
    bool initWithGradientAndText(const engine::Size& size, const engine::Color4B& start,
                                 const engine::Color4B& end, float cornerRadius, bool raised,
                                 const std::string& text, int fontSize,
                                 const engine::Color4B& textColor, const std::string& fontName,
                                 bool centred);

    // An outline of the body's shape in `color`.
    void addBorder(const engine::Color4B& color);

    engine::Node* getBody() const { return body_.get(); }
    engine::Node* getBase() const { return base_.get(); }
    engine::Node* getPressedOverlay() const { return pressedOverlay_.get(); }
    engine::Node* getDisabledOverlay() const { return disabledOverlay_.get(); }
    engine::Label* getCaption() const { return caption_.get(); }
    // Whether the body has sunk onto its base (a raised button being pressed).
    bool isBodyDown() const { return bodyDown_; }

protected:
    ColorButton() = default;
    bool onTouchBegan(const engine::Touch& touch) override;
    void onTouchEnded(const engine::Touch& touch) override;
    void onTouchCancelled(const engine::Touch& touch) override;
    // Shows the disabled overlay while the button is disabled.
    void onPressStateChanged() override;

private:
    engine::RefPtr<engine::Node> makeShape(const engine::Size& size, const engine::Color4B& start,
                                           const engine::Color4B& end,
                                           const engine::Vec2& direction) const;
    engine::RefPtr<engine::Node> makeOverlay(const engine::Size& size,
                                             const engine::Color4B& color) const;
    float visibleBaseHeight() const;
    void liftBody();

    float cornerRadius_ = 0;
    bool raised_ = false;
    bool bodyDown_ = false;
    engine::RefPtr<engine::Node> body_;
    engine::RefPtr<engine::Node> base_;
    engine::RefPtr<engine::Node> pressedOverlay_;
    engine::RefPtr<engine::Node> disabledOverlay_;
    engine::RefPtr<engine::Label> caption_;
};
