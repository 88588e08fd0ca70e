/*
 * Builds one button from the normal, pressed and grey pictures; nine-slice scaling is turned on
 * before the size is set, and without bold the title keeps the button's default font.
 */
#include "GalleryButton.h"

engine::RefPtr<engine::Button> makeGalleryButton(const std::string& title, const engine::Size& size,
                                                 float fontSize, bool bold) {
    auto button = engine::Button::create("buttons/button.png", "buttons/button_prd.png",
                                         "buttons/button_grey.png");
    button->setScale9Enabled(true);
    button->setContentSize(size);
    button->setTitleText(title);
    if (bold) {
        button->setTitleFontName("SegoeUI-Bold");
    }
    button->setTitleFontSize(fontSize);
    button->setTitleColor({255, 255, 255});
    return button;
}
