#pragma once

#include <random>
#include <vector>

#include "engine/scene/TouchListener.h"
#include "training/TrainingView.h"
#include "training/ZintraAnswerSprite.h"
#include "training/ZintraSpriteDrag.h"

// The tile mechanics shared by every tile exercise: the learner taps a tile of the bottom area
// into the active answer slot, or drags it there. A held tile follows the finger (the press
// is the card's alone: the screen does not scroll under it). Subclasses fill `tiles` and
// `answers` and react to each placement in `touchended`. Main thread.
//
// Release rule: a release over the active slot counts as a tap there, judged with the tile
// where it was pressed. Otherwise a tile that fits a slot goes into it when it lies within 100
// points of the slot, when the slot is active and the release was a tap (less than 2 s, whole
// seconds, less than 100 points from the press, and never dragged 15 points or more away
// from it), or when the slot takes any right tile (into the first empty slot). A tile that
// fits nothing marks the card wrong (`hasError`) unless it was dragged 15 points or more away
// from every slot; then it goes back and shakes. A tile that is not placed goes back; a
// cancelled touch only sends it back.
class ZintraDragLayer : public TrainingView {
public:
    static constexpr float kCloseDistance = 100;
    static constexpr float kTapDistance = 100;
    static constexpr int kTapSeconds = 2;
    static constexpr float kDragDistance = 15;

    // The tiles lie within 100 points of each other in both directions (world positions of
    // their lower left corners).
    static bool spitesAreClose(const engine::Node& tile, const engine::Node& slot);
    // The same for a tile whose lower left corner is at `tileCorner` (world).
    static bool cornerIsClose(const engine::Vec2& tileCorner, const engine::Node& slot);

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

    // Whether the press took a tile (the touch is then the card's until it ends).
    virtual bool onTouchBegan(const engine::Touch& touch);
    virtual void onTouchMoved(const engine::Touch& touch);
    virtual void onTouchEnded(const engine::Touch& touch);
    virtual void onTouchCancelled(const engine::Touch& touch);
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
    // The slot that is active and under `point` (world), if any.
    ZintraAnswerSprite* activeSlotAt(const engine::Vec2& point) const;
    // Judges the release of the pressed tile.
    void judgeRelease(const engine::RefPtr<ZintraSpriteDrag>& tile, const engine::Vec2& point);
    // The pressed tile back into the bottom list at its old place.
    void reinsert(const engine::RefPtr<ZintraSpriteDrag>& tile);

    engine::RefPtr<engine::TouchListenerOneByOne> listener;
    engine::RefPtr<ZintraSpriteDrag> pressed;
    engine::Vec2 startPosition;
    engine::Vec2 startCorner;  // the tile's lower left corner at the press (world)
    engine::Vec2 pressPoint;
    long pressSeconds = 0;
    bool tap = false;
    bool dragged = false;  // the finger went 15 points or more from the press
    size_t pressedIndex = 0;
};
