#pragma once

#include <random>
#include <vector>

#include "engine/scene/TouchListener.h"
#include "training/TrainingView.h"
#include "training/ZintraAnswerSprite.h"
#include "training/ZintraSpriteDrag.h"

// The tile mechanics shared by every tile exercise: the learner taps a tile of the bottom area
// into the active answer slot, or drops it near a slot. A tile stays where it is while it is
// pressed. Subclasses fill `tiles` and `answers` and react to each placement in `touchended`.
// Main thread.
//
// Release rule: a tile that fits a slot goes into it when it lies within 100 points of the
// slot, when the slot is active and the release was a tap (less than 2 s, whole seconds, and
// less than 100 points from the press), or when the slot takes any right tile (into the first
// empty slot). A tile that fits nothing marks the card wrong (`hasError`) unless it was
// dragged 15 points or more away from every slot; then it goes back and shakes.
class ZintraDragLayer : public TrainingView {
public:
    static constexpr float kCloseDistance = 100;
    static constexpr float kTapDistance = 100;
    static constexpr int kTapSeconds = 2;
    static constexpr float kDragDistance = 15;

    // The tiles lie within 100 points of each other in both directions (world positions of
    // their lower left corners).
    static bool spitesAreClose(const engine::Node& tile, const engine::Node& slot);

    // The next empty slot after the active one becomes active (from the start when there is
    // none after it).
    void activateNexZintraAnswer();
    // Makes an empty `slot` the only active one.
    void activateAnswer(ZintraAnswerSprite* slot);

    const std::vector<engine::RefPtr<ZintraSpriteDrag>>& getTiles() const { return tiles; }
    const std::vector<engine::RefPtr<ZintraAnswerSprite>>& getAnswers() const { return answers; }

protected:
    ZintraDragLayer() = default;
    bool init() override;

    virtual void onTouchesBegan(const std::vector<engine::Touch>& touches);
    virtual void onTouchesMoved(const std::vector<engine::Touch>& touches);
    virtual void onTouchesEnded(const std::vector<engine::Touch>& touches);
    // After a tile was placed; nothing in the base.
    virtual void touchended() {}

    // The random source of every shuffle of the cards (uniform order).
    static std::mt19937& randomEngine();

    // A slot expecting `first`, appended to `answers` and to the last row.
    ZintraAnswerSprite* addSlot(const std::string& first);
    // A word tile showing and matched by `word`, anchored at its left middle, appended to
    // `tiles` (not yet to the bottom area).
    engine::RefPtr<ZintraSpriteDrag> addWordTile(const std::string& word, const std::string& voice);
    // Empties the bottom area for a new set of tiles: the tiles still movable flip away, the
    // tile list and the bottom flow start afresh.
    void clearTiles();

    // Puts `tile` into `slot`: the placed look, the slot's size, the tile's voice.
    void place(const engine::RefPtr<ZintraSpriteDrag>& tile, ZintraAnswerSprite* slot);
    // Back to where it was pressed (0.1 s), then to scale 1 (0.1 s).
    void goBack(ZintraSpriteDrag& tile, bool shake);

    std::vector<engine::RefPtr<ZintraSpriteDrag>> tiles;
    // A wrong tile also flashes red.
    bool countsWrong = false;
    // Phrase matching's release: a tile marks the card only when the active slot refuses it,
    // and a tile that goes back shakes unless a full slot it fits or a drag away spared it.
    // Otherwise a tile that fits no slot marks the card unless it was dragged away.
    bool matchingRelease = false;

private:
    engine::RefPtr<engine::TouchListenerAllAtOnce> listener;
    engine::RefPtr<ZintraSpriteDrag> pressed;
    int pressedTouch = 0;
    engine::Vec2 startPosition;
    engine::Vec2 pressPoint;
    long pressSeconds = 0;
    bool tap = false;
    size_t pressedIndex = 0;
};
