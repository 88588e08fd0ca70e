#pragma once

#include "engine/render/Sprite.h"

// The shared spinning loader that screens and popups show at their centre while a request the
// user started is running. A sprite that plays the 36 frames "Loader1.png" … "Loader36.png"
// of "animations/loader.plist" forever at 30 frames a second, drawn at twice their size.
// Owned by the node tree; main thread.
class Loader : public engine::Sprite {
public:
    // Null when the loader's sheet cannot be loaded.
    static engine::RefPtr<Loader> create();

protected:
    Loader() = default;
    bool init() override;
};
