/*
 * Sets up the speaker button: the picture depends on whether the screen scale is above 1, and
 * `url` and `slot` are left to the caller.
 */
#include "training/SoundButton.h"

#include "app/ScreenConfig.h"

engine::RefPtr<SoundButton> SoundButton::create() {
    engine::RefPtr<SoundButton> button = engine::adoptRef(new SoundButton());
    return button->init() ? button : nullptr;
}

bool SoundButton::init() {
    if (!Button::init()) {
        return false;
    }
    const char* picture =
        ScreenConfig::getScaledpi() > 1 ? "buttons/sound_mob.png" : "Zintra/sound.png";
    loadTextures(picture, "", "");
    setTag(kTag);
    return true;
}
