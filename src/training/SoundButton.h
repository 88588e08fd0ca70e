#pragma once

#include <string>

#include "engine/widgets/Button.h"

class ZintraAnswerSprite;

// The speaker of a sound left side in phrase matching: plays `url` and makes the slot of its
// pair the active one (see ZintraPhraseLink). Owned by its card's row, like the slot it refers
// to; main thread.
class SoundButton : public engine::Button {
public:
    static constexpr int kTag = 2;

    static engine::RefPtr<SoundButton> create();

    std::string url;
    ZintraAnswerSprite* slot = nullptr;  // not owned: the same row holds it

protected:
    SoundButton() = default;
    bool init() override;
};
