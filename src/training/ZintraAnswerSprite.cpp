/*
 * Keeps an answer slot's frame and its coloured cover in step. Every animation runs on the cover
 * and drives its opacity, so each state change first stops what is running there. baseSize is
 * fixed in init; a placed tile changes only the visible size, through scaleToSize.
 */
#include "training/ZintraAnswerSprite.h"

#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "training/ZintraSpriteDrag.h"

engine::RefPtr<ZintraAnswerSprite> ZintraAnswerSprite::create() {
    engine::RefPtr<ZintraAnswerSprite> slot = engine::adoptRef(new ZintraAnswerSprite());
    return slot->init() ? slot : nullptr;
}

bool ZintraAnswerSprite::init() {
    if (!Scale9Sprite::init() || !setPicture("Zintra/answer.png")) {
        return false;
    }
    setName("answer");
    cover = engine::Scale9Sprite::create("Zintra/answer_solid.png");
    if (!cover) {
        return false;
    }
    // An empty slot is as large as the smallest tile.
    baseSize = {ZintraSpriteDrag::kMinWidth, ZintraSpriteDrag::tileHeight()};
    setContentSize(baseSize);
    cover->setAnchorPoint({0, 0});
    cover->setContentSize(baseSize);
    // The cover starts invisible, so the first pulse rises from 0 to 50; after that it swings
    // between 155 and 50.
    cover->setOpacity(0);
    addChild(cover);
    return true;
}

void ZintraAnswerSprite::setActive() {
    isActive = true;
    // Calling this on an already active slot restarts the pulse instead of stacking a second one.
    cover->stopAllActions();
    auto pulse = engine::RepeatForever::create(engine::Sequence::create(
        engine::FadeTo::create(0.5, 50), engine::FadeTo::create(0.5, 155)));
    pulse->setTag(kPulseTag);
    cover->runAction(pulse);
}

void ZintraAnswerSprite::setNotActive() {
    isActive = false;
    cover->stopAllActions();
    cover->setOpacity(0);
}

void ZintraAnswerSprite::scaleToSize(const engine::Size& size) {
    setContentSize(size);
    cover->setContentSize(size);
    cover->stopAllActions();
    cover->runAction(engine::FadeIn::create(0.3));
}

void ZintraAnswerSprite::scaleBack() {
    wantedSize = baseSize;
}
