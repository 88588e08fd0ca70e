#pragma once

#include <string>

#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "training/ExerciseRecords.h"

// One tile of a tile exercise: a word (or a picture, when `second` names a "jpg") on a
// stretchable background, with a red cover for the wrong-answer flash. The learner taps or
// drags it into the active slot (see ZintraDragLayer); once placed it is disabled and no
// longer movable. Owned by its card's bottom area, then by its slot; main thread.
class ZintraSpriteDrag : public engine::Node {
public:
    static constexpr float kMinWidth = 200;
    static constexpr float kPictureHeight = 500;
    static constexpr int kWrongTag = 7311;
    static constexpr float kFlipSeconds = 0.3f;

    // `phrases.second` is shown; pictures are those of lesson `lessonId`.
    static engine::RefPtr<ZintraSpriteDrag> create(const Phrases& phrases, int lessonId);
    // The height of a word tile on this screen.
    static float tileHeight();
    // An assembly word as its tile shows it and as it is compared: ",", ".", "!" and "?"
    // removed, ASCII letters lower-cased. "Hello," -> "hello".
    static std::string normalize(const std::string& text);

    // Assembly tiles: comparisons are normalised and the title shows the normalised text.
    void processtitle();
    // Whether the tile fits a slot expecting `slotPhrases` (see the .cpp for the rule).
    bool isRight(const Phrases& slotPhrases) const;
    void setAnswer(const Phrases& slotPhrases);
    // The placed look: the disabled cover fades in, the background fades out, the title turns
    // black and shows the slot's text (assembly tiles).
    void disable();
    // The red flash: the cover fades in over 0.1 s, stays 1 s, fades out over 0.1 s.
    void wrong();

    // Leaving: scale to 0 over 0.3 s (quadratic ease-in), then out of its parent.
    void flip();
    // Arriving: from scale 0.1 to 1.1 over 0.3 s (quadratic ease-in), then 1.0, 1.1 and 1.0,
    // 0.1 s each.
    void unflip();

    Phrases phrases;
    std::string voice;
    bool movable = true;
    bool isRightOption = false;
    bool showsAnswer = false;
    // Where a tile that is going back is going (the card sets it with the move back).
    engine::Vec2 home;

    engine::Label* getTitle() const { return title.get(); }
    engine::Scale9Sprite* getBackground() const { return background.get(); }
    engine::Scale9Sprite* getRedCover() const { return redCover.get(); }

protected:
    ZintraSpriteDrag() = default;
    bool initWithPhrases(const Phrases& phrases, int lessonId);

private:
    // Sizes the tile to its title (or picture) and places the parts.
    void layout(const std::string& text);

    engine::RefPtr<engine::Scale9Sprite> background;
    engine::RefPtr<engine::Scale9Sprite> redCover;
    engine::RefPtr<engine::Label> title;
    engine::RefPtr<engine::Sprite> picture;
};
