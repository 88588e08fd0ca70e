#pragma once

#include <string>

#include "engine/render/DrawNode.h"
#include "engine/widgets/Button.h"

// The standard text button of the trainings and of most screens: a stretchable picture with a
// title in "SegoeUI", sized to its title (at least 100 wide, 125 × scaled dpi high). Each look
// replaces the pictures (and, for some, the title's colour or size); the size set at creation
// stays unless the look says otherwise. Listen with the widget's click or touch listeners.
// Owned by the node tree; main thread.
class ZintraButton : public engine::Button {
public:
    // Null when the pictures cannot be loaded.
    static engine::RefPtr<ZintraButton> create(const std::string& title);

    // --- looks ---
    void setstroked();  // outlined, blue title
    void setgreen();
    void setzintra();  // the tile look of the trainings
    void complete();   // tile look, white title, no longer pressable
    void setwrong();   // shows red while pressed
    void seterror();   // red
    void setlink();    // an underlined grey text on white, sized to the title plus margins
    void setOrange();
    void setBlue();
    void setGray();

    // Shakes the button sideways (0.3 s), as after a wrong answer.
    void wrong();

    // The line under a link's title; null until `setlink`.
    engine::DrawNode* getUnderline() const { return underline_.get(); }

protected:
    ZintraButton() = default;

private:
    bool initWithTitle(const std::string& title);
    // Replaces both pictures; an empty name keeps that picture.
    void setPictures(const std::string& normal, const std::string& pressed);

    engine::RefPtr<engine::DrawNode> underline_;
};
