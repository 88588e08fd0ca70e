#include "training/ZintraDragLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/scene/Director.h"
#include "media/AudioHelper.h"

namespace {

long wholeSeconds() {
    return static_cast<long>(std::floor(engine::Director::getInstance().now()));
}

engine::Vec2 lowerLeft(const engine::Node& node) {
    const engine::Rect box = node.getWorldBoundingBox();
    return {box.getMinX(), box.getMinY()};
}

}  // namespace

bool ZintraDragLayer::init() {
    if (!TrainingView::init()) {
        return false;
    }
    listener = engine::TouchListenerAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<engine::Touch>& t) { onTouchesBegan(t); };
    listener->onTouchesMoved = [this](const std::vector<engine::Touch>& t) { onTouchesMoved(t); };
    listener->onTouchesEnded = [this](const std::vector<engine::Touch>& t) { onTouchesEnded(t); };
    listener->onTouchesCancelled = listener->onTouchesEnded;
    engine::Director::getInstance().getEventDispatcher().addListener(listener, this);
    return true;
}

bool ZintraDragLayer::spitesAreClose(const engine::Node& tile, const engine::Node& slot) {
    const engine::Vec2 a = lowerLeft(tile);
    const engine::Vec2 b = lowerLeft(slot);
    return std::fabs(a.x - b.x) < kCloseDistance && std::fabs(a.y - b.y) < kCloseDistance;
}

void ZintraDragLayer::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (isDone) {
        return;
    }
    tap = false;
    for (const engine::Touch& touch : touches) {
        for (const auto& tile : tiles) {
            if (!tile->movable || tile->getParent() != bottomArea.get() ||
                !tile->hitTestVisible(touch.getLocation())) {  // not scrolled out of sight
                continue;
            }
            pressed = tile;
            pressedTouch = touch.getId();
            pressSeconds = wholeSeconds();
            pressPoint = touch.getLocation();
            startPosition = tile->getPosition();
            auto it = std::find(bottomNodes.begin(), bottomNodes.end(), tile);
            pressedIndex = static_cast<size_t>(it - bottomNodes.begin());
            if (it != bottomNodes.end()) {
                bottomNodes.erase(it);
            }
            return;
        }
    }
}

void ZintraDragLayer::onTouchesMoved(const std::vector<engine::Touch>&) {
    // The tile stays where it was pressed; dropping near a slot still places it.
}

void ZintraDragLayer::onTouchesEnded(const std::vector<engine::Touch>& touches) {
    if (isDone || !pressed) {
        return;
    }
    // Only the finger that pressed the tile releases it.
    const auto touch = std::find_if(touches.begin(), touches.end(), [this](const engine::Touch& t) {
        return t.getId() == pressedTouch;
    });
    if (touch == touches.end()) {
        return;
    }
    engine::RefPtr<ZintraSpriteDrag> tile = std::move(pressed);
    const engine::Vec2 release = touch->getLocation();
    const float distance = release.distance(pressPoint);
    tap = wholeSeconds() - pressSeconds < kTapSeconds && distance < kTapDistance;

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
    // Placing changes the slot list (subclasses add the next slot), so walk a copy.
    const std::vector<engine::RefPtr<ZintraAnswerSprite>> slots = answers;
    for (const auto& slot : slots) {
        const bool fits = tile->isRight(slot->phrases);
        if (fits && (slot->isEmpty || (slot->acceptsAny && firstEmpty != nullptr))) {
            if (spitesAreClose(*tile, *slot) || (slot->isActive && tap) || slot->acceptsAny) {
                place(tile, slot->acceptsAny ? firstEmpty : slot.get());
                return;
            }
            goBack(*tile, false);
            // In matching every tile fits a slot of its own: that does not spare it the shake.
            clearedOfError = clearedOfError || !matchingRelease;
            continue;
        }
        slot->scaleBack();
        if (fits) {
            clearedOfError = true;  // the slot it fits is already full
        } else if (distance >= kDragDistance && !spitesAreClose(*tile, *slot)) {
            goBack(*tile, false);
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
    bottomNodes.insert(
        bottomNodes.begin() + static_cast<long>(std::min(pressedIndex, bottomNodes.size())), tile);
    if (!clearedOfError) {
        hasError = hasError || !matchingRelease;
        if (countsWrong) {
            tile->wrong();
        }
        goBack(*tile, true);
    }
}

void ZintraDragLayer::goBack(ZintraSpriteDrag& tile, bool shake) {
    tile.stopAllActions();
    std::vector<engine::RefPtr<engine::FiniteTimeAction>> steps = {
        engine::MoveTo::create(0.1, startPosition), engine::ScaleTo::create(0.1, 1.0f)};
    if (shake) {
        steps.push_back(engine::MoveBy::create(0.1, {-20, 0}));
        steps.push_back(engine::MoveBy::create(0.1, {40, 0}));
        steps.push_back(engine::MoveBy::create(0.1, {-20, 0}));
    }
    tile.runAction(engine::Sequence::create(std::move(steps)));
}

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
    slot->scaleToSize(tile->getContentSize());
    slot->isEmpty = false;
    slot->setNotActive();
    if (auto* row = dynamic_cast<TrainingNode*>(slot->getParent())) {
        row->updatePositionsAndSize();
    }
    updatePositionsAndSize();
    AudioHelper::playSound(lessonId, tile->voice, [] {});
    touchended();
    activateNexZintraAnswer();
}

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

void ZintraDragLayer::activateAnswer(ZintraAnswerSprite* slot) {
    if (slot == nullptr || !slot->isEmpty) {
        return;
    }
    for (const auto& other : answers) {
        other->setNotActive();
    }
    slot->setActive();
}

std::mt19937& ZintraDragLayer::randomEngine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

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

engine::RefPtr<ZintraSpriteDrag> ZintraDragLayer::addWordTile(const std::string& word,
                                                              const std::string& voice) {
    auto tile = ZintraSpriteDrag::create({word, word, voice}, lessonId);
    if (tile) {
        tile->setAnchorPoint({0, 0.5f});
        tiles.push_back(tile);
    }
    return tile;
}

void ZintraDragLayer::clearTiles() {
    for (const auto& tile : tiles) {
        if (tile->movable && tile->getParent() == bottomArea.get()) {
            tile->flip();
        }
    }
    tiles.clear();
    bottomNodes.clear();
    bottomArea->setContentSize({bottomArea->getContentSize().width, 0});
    bottomCursor = 50;
    updatePositionsAndSize();
}
