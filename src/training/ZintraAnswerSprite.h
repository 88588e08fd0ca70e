#pragma once

#include "engine/render/Scale9Sprite.h"
#include "training/ExerciseRecords.h"

// One answer slot of a tile exercise: a stretchable frame named "answer" that expects a tile
// (`phrases.first`), pulses while it is the active slot, and takes the size of the tile placed
// into it (the tile becomes its child "holdingPiece"). Owned by its card's row; main thread.
class ZintraAnswerSprite : public engine::Scale9Sprite {
public:
    static constexpr int kPulseTag = 7301;

    static engine::RefPtr<ZintraAnswerSprite> create();

    // The pulse of the cover: to opacity 50 over 0.5 s and back to 155 over 0.5 s, for ever.
    void setActive();
    // Stops the pulse at opacity 0.
    void setNotActive();
    // Slot and cover take `size` at once; the cover fades in over 0.3 s.
    void scaleToSize(const engine::Size& size);
    // Records `baseSize` as the wanted size; changes nothing visible.
    void scaleBack();

    Phrases phrases;
    bool isEmpty = true;
    bool isActive = false;
    // A right tile goes into the first empty slot (listening).
    bool acceptsAny = false;
    engine::Size baseSize;

    engine::Scale9Sprite* getCover() const { return cover.get(); }
    const engine::Size& getWantedSize() const { return wantedSize; }

protected:
    ZintraAnswerSprite() = default;
    bool init() override;

private:
    engine::RefPtr<engine::Scale9Sprite> cover;
    engine::Size wantedSize;
};
