/*
 * Lets the learner move answer tiles from the bottom area into slots, by dragging or tapping. A
 * touch takes one tile out of `bottomNodes` and remembers where it lay; moves shift it with the
 * finger, and the release is judged against the slots in `answers`. The tile then either becomes a
 * child of a slot, after which the next empty slot is activated, or returns to its old index and
 * glides home. `startPosition`, `startCorner`, `pressPoint` and `pressedIndex` describe the latest
 * press, so they mean something only from a successful touch start until that tile has been
 * settled.
 */
#include "training/ZintraDragLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/scene/Director.h"
#include "media/AudioHelper.h"

namespace {

// Marks the way home, so that a new touch can tell a tile in flight from one at rest.
constexpr int kGoBackTag = 7312;

long wholeSeconds() {
    return static_cast<long>(std::floor(engine::Director::getInstance().now()));
}

// World coordinates, because tiles and slots have different parents and their local positions
// cannot be compared.
engine::Vec2 lowerLeft(const engine::Node& node) {
    const engine::Rect box = node.getWorldBoundingBox();
    return {box.getMinX(), box.getMinY()};
}

}  // namespace

bool ZintraDragLayer::init() {
    if (!TrainingView::init()) {
        return false;
    }
    // One by one and swallowing: a touch that took a tile reaches no scroll view below.
    listener = engine::TouchListenerOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](const engine::Touch& t) { onTouchMoved(t); };
    listener->onTouchEnded = [this](const engine::Touch& t) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](const engine::Touch& t) { onTouchCancelled(t); };
    engine::Director::getInstance().getEventDispatcher().addListener(listener, this);
    return true;
}

bool ZintraDragLayer::spitesAreClose(const engine::Node& tile, const engine::Node& slot) {
    return cornerIsClose(lowerLeft(tile), slot);
}

// The test is a square, not a circle: both axes must differ by less than `kCloseDistance`, and a
// difference of exactly that much is already too far.
bool ZintraDragLayer::cornerIsClose(const engine::Vec2& tileCorner, const engine::Node& slot) {
    const engine::Vec2 b = lowerLeft(slot);
    return std::fabs(tileCorner.x - b.x) < kCloseDistance &&
           std::fabs(tileCorner.y - b.y) < kCloseDistance;
}

bool ZintraDragLayer::onTouchBegan(const engine::Touch& touch) {
    if (isDone || pressed) {  // one tile at a time
        return false;
    }
    tap = false;
    dragged = false;
    for (const auto& tile : tiles) {
        // A placed tile has its slot as parent, so the parent check keeps it from being picked up
        // again.
        if (!tile->movable || tile->getParent() != bottomArea.get() ||
            !tile->hitTestVisible(touch.getLocation())) {  // not scrolled out of sight
            continue;
        }
        pressed = tile;
        pressSeconds = wholeSeconds();
        pressPoint = touch.getLocation();
        // A tile caught on its way back belongs where it was going.
        startPosition =
            tile->getActionByTag(kGoBackTag) != nullptr ? tile->home : tile->getPosition();
        auto it = std::find(bottomNodes.begin(), bottomNodes.end(), tile);
        // A tile missing from the list gets the list's size as its index, which makes `reinsert`
        // append it.
        pressedIndex = static_cast<size_t>(it - bottomNodes.begin());
        if (it != bottomNodes.end()) {
            bottomNodes.erase(it);
        }
        // The actions must stop before the position is set, or a running move would carry the tile
        // on under the finger. `startCorner` is measured last, with the tile at rest and at full
        // scale.
        tile->stopAllActions();
        tile->setPosition(startPosition);
        tile->setScale(1);
        tile->setLocalZOrder(1);  // above the other tiles while held
        startCorner = lowerLeft(*tile);
        return true;
    }
    return false;
}

void ZintraDragLayer::onTouchMoved(const engine::Touch& touch) {
    if (!pressed || isDone) {
        return;
    }
    const engine::Vec2 point = touch.getLocation();
    // Once set, this stays set for the whole touch, so returning the finger to its starting point
    // does not turn a drag into a tap.
    dragged = dragged || point.distance(pressPoint) >= kDragDistance;
    const engine::Node& area = *pressed->getParent();
    // Both points are converted with the area's present transform, so only their difference
    // counts. In an unscaled area, a tile at (10, 50) pressed at (100, 40) and dragged to (130,
    // 40) lands at (40, 50).
    pressed->setPosition(startPosition + area.convertToNodeSpace(point) -
                         area.convertToNodeSpace(pressPoint));
}

void ZintraDragLayer::onTouchCancelled(const engine::Touch&) {
    if (!pressed) {
        return;
    }
    // Emptying `pressed` first lets the next touch take a tile; the local reference keeps this one
    // alive meanwhile.
    engine::RefPtr<ZintraSpriteDrag> tile = std::move(pressed);
    reinsert(tile);
    goBack(*tile, false);
}

void ZintraDragLayer::onTouchEnded(const engine::Touch& touch) {
    if (!pressed) {
        return;
    }
    engine::RefPtr<ZintraSpriteDrag> tile = std::move(pressed);
    if (isDone) {  // the card ended while the tile was held
        reinsert(tile);
        goBack(*tile, false);
        return;
    }
    judgeRelease(tile, touch.getLocation());
}

ZintraAnswerSprite* ZintraDragLayer::activeSlotAt(const engine::Vec2& point) const {
    for (const auto& slot : answers) {
        if (slot->isActive && slot->isEmpty && slot->getWorldBoundingBox().containsPoint(point)) {
            return slot.get();
        }
    }
    return nullptr;
}

// The index is clamped because the list may have become shorter while the tile was held.
void ZintraDragLayer::reinsert(const engine::RefPtr<ZintraSpriteDrag>& tile) {
    tile->setLocalZOrder(0);
    bottomNodes.insert(
        bottomNodes.begin() + static_cast<long>(std::min(pressedIndex, bottomNodes.size())), tile);
}

// Walks the slots in order and places the tile in the first one that takes it. Otherwise the flags
// gathered on the way decide between a flash, an error and a plain return. For example, outside
// matching, a tile tapped while slot 2 is active but fitting only the empty, distant slot 3
// flashes for slot 2, is excused by slot 3, and goes back without a shake or an error.
void ZintraDragLayer::judgeRelease(const engine::RefPtr<ZintraSpriteDrag>& tile,
                                   const engine::Vec2& point) {
    // Over the active slot the release is a tap there, with the tile where it was pressed.
    const bool overActive = activeSlotAt(point) != nullptr;
    const float distance = overActive ? 0.0f : point.distance(pressPoint);
    tap = overActive ||
          (!dragged && wholeSeconds() - pressSeconds < kTapSeconds && distance < kTapDistance);
    // A tile carried away and brought back is not a tap on the active slot either.
    const bool movedAway = !overActive && (dragged || distance >= kDragDistance);
    // On a release over the active slot, closeness is measured from where the tile was pressed, so
    // a neighbouring slot under the dragged tile cannot claim it.
    const engine::Vec2 corner = overActive ? startCorner : lowerLeft(*tile);

    ZintraAnswerSprite* firstEmpty = nullptr;
    for (const auto& slot : answers) {
        if (slot->isEmpty) {
            firstEmpty = slot.get();
            break;
        }
    }
    bool clearedOfError = false;
    bool flash = false;
    bool refusedByActive = false;
    bool sentBack = false;
    // Placing changes the slot list (subclasses add the next slot), so walk a copy.
    const std::vector<engine::RefPtr<ZintraAnswerSprite>> slots = answers;
    for (const auto& slot : slots) {
        const bool fits = tile->isRight(slot->phrases);
        const bool close = cornerIsClose(corner, *slot);
        if (fits && (slot->isEmpty || (slot->acceptsAny && firstEmpty != nullptr))) {
            // A fitting slot needs the tile near it or a tap while it is active; with `acceptsAny`
            // neither is needed, and the tile goes to the first empty slot instead of this one.
            if (close || (slot->isActive && tap) || slot->acceptsAny) {
                tile->setLocalZOrder(0);
                place(tile, slot->acceptsAny ? firstEmpty : slot.get());
                return;
            }
            sentBack = true;
            // In matching every tile fits a slot of its own: that does not spare it the shake.
            clearedOfError = clearedOfError || !matchingRelease;
            continue;
        }
        slot->scaleBack();
        if (fits) {
            clearedOfError = true;  // the slot it fits is already full
        } else if (movedAway && !close) {
            // Letting go away from a slot it does not fit is a dropped drag, not an answer, so it
            // costs nothing.
            sentBack = true;
            clearedOfError = true;
        } else if (slot->isActive) {
            flash = true;  // only once it is clear that no later slot takes the tile
            refusedByActive = true;
        }
    }
    if (flash) {
        tile->wrong();
        hasError = hasError || (matchingRelease && refusedByActive);
    }
    // Not placed: back into the bottom list at its old place.
    reinsert(tile);
    // In matching, `hasError` is set only by a refusal at the active slot above; elsewhere, every
    // release that no slot excused sets it.
    if (!clearedOfError) {
        hasError = hasError || !matchingRelease;
        if (countsWrong) {
            tile->wrong();
        }
        // A tile that was excused and never moved needs no animation.
        goBack(*tile, true);
    } else if (sentBack || tile->getPosition() != startPosition) {
        goBack(*tile, false);
    }
}

// Needs `startPosition` from this tile's own press. The shake adds up to -20 + 40 - 20 = 0, so the
// tile still ends exactly there.
void ZintraDragLayer::goBack(ZintraSpriteDrag& tile, bool shake) {
    tile.stopAllActions();
    std::vector<engine::RefPtr<engine::FiniteTimeAction>> steps = {
        engine::MoveTo::create(0.1, startPosition), engine::ScaleTo::create(0.1, 1.0f)};
    if (shake) {
        steps.push_back(engine::MoveBy::create(0.1, {-20, 0}));
        steps.push_back(engine::MoveBy::create(0.1, {40, 0}));
        steps.push_back(engine::MoveBy::create(0.1, {-20, 0}));
    }
    auto back = engine::Sequence::create(std::move(steps));
    back->setTag(kGoBackTag);
    // Kept on the tile because `startPosition` is overwritten by the next press, perhaps of
    // another tile, before this one arrives.
    tile.home = startPosition;
    tile.runAction(back);
}

// The tile leaves the bottom area for good and becomes the slot's child. It pops to 1.1 and back
// within 0.25 s, and then its background fades out.
void ZintraDragLayer::place(const engine::RefPtr<ZintraSpriteDrag>& tile,
                            ZintraAnswerSprite* slot) {
    tile->stopAllActions();
    tile->removeFromParent();
    bottomNodes.erase(std::remove(bottomNodes.begin(), bottomNodes.end(), tile), bottomNodes.end());
    if (tile->showsAnswer) {
        tile->setAnswer(slot->phrases);
    }
    tile->disable();
    tile->setAnchorPoint({0, 0});
    tile->setPosition(0, 0);
    tile->setScale(1);
    slot->addChild(tile, 1, "holdingPiece");
    engine::Scale9Sprite* background = tile->getBackground();
    tile->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.125, 1.1f), engine::ScaleTo::create(0.125, 1.0f),
        engine::CallFunc::create(
            [background] { background->runAction(engine::FadeOut::create(0.01)); })));
    // Sized after `setAnswer`, and before the row and then the card are laid out again, since both
    // layouts follow the slot's new size.
    slot->scaleToSize(tile->getContentSize());
    slot->isEmpty = false;
    slot->setNotActive();
    if (auto* row = dynamic_cast<TrainingNode*>(slot->getParent())) {
        row->updatePositionsAndSize();
    }
    updatePositionsAndSize();
    AudioHelper::playSound(lessonId, tile->voice, [] {});
    // The hook runs before the next slot is chosen, so a slot that a subclass adds in it can be
    // activated at once.
    touchended();
    activateNexZintraAnswer();
}

// Prefers the first empty slot after the active one, then the first empty slot from the start.
// With slots 1 and 2 empty, 3 full and 2 active, slot 1 is next; if 2 is the only empty one, it
// simply stays active. With no slot empty, none is left active.
void ZintraDragLayer::activateNexZintraAnswer() {
    ZintraAnswerSprite* active = nullptr;
    ZintraAnswerSprite* next = nullptr;
    bool afterActive = false;
    for (const auto& slot : answers) {
        if (slot->isActive && active == nullptr) {
            active = slot.get();
            afterActive = true;
            continue;
        }
        if (afterActive && slot->isEmpty) {
            next = slot.get();
            break;
        }
    }
    if (next == nullptr) {
        for (const auto& slot : answers) {
            if (slot->isEmpty) {
                next = slot.get();
                break;
            }
        }
    }
    if (active != nullptr && active != next) {
        active->setNotActive();
    }
    if (next != nullptr && !next->isActive) {
        next->setActive();
    }
}

// Activates a chosen slot rather than the next in order; a null or filled one leaves the present
// active slot alone. The loop also switches off `slot` itself, so `setActive` has to come last.
void ZintraDragLayer::activateAnswer(ZintraAnswerSprite* slot) {
    if (slot == nullptr || !slot->isEmpty) {
        return;
    }
    for (const auto& other : answers) {
        other->setNotActive();
    }
    slot->setActive();
}

// Seeded once, on first use, and shared by all cards.
std::mt19937& ZintraDragLayer::randomEngine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

// `answers` keeps the slot alive behind the returned raw pointer, and the order of the calls is
// the order in which slots are searched and activated. Returns null when creation fails.
ZintraAnswerSprite* ZintraDragLayer::addSlot(const std::string& first) {
    auto slot = ZintraAnswerSprite::create();
    if (!slot) {
        return nullptr;
    }
    slot->phrases.first = first;
    answers.push_back(slot);
    AddTopNode(slot);
    return slot.get();
}

// The tile is only registered here; it cannot be picked up until the caller puts it into the
// bottom area. May return null.
engine::RefPtr<ZintraSpriteDrag> ZintraDragLayer::addWordTile(const std::string& word,
                                                              const std::string& voice) {
    auto tile = ZintraSpriteDrag::create({word, word, voice}, lessonId);
    if (tile) {
        tile->setAnchorPoint({0, 0.5f});
        tiles.push_back(tile);
    }
    return tile;
}

// Tiles already in slots have another parent, so they are not flipped and stay in their slots.
void ZintraDragLayer::clearTiles() {
    for (const auto& tile : tiles) {
        if (tile->movable && tile->getParent() == bottomArea.get()) {
            tile->flip();
        }
    }
    tiles.clear();
    bottomNodes.clear();
    bottomArea->setContentSize({bottomArea->getContentSize().width, 0});
    // The same start value as on a new card, so the next tiles are laid out from the beginning.
    bottomCursor = 50;
    updatePositionsAndSize();
}
