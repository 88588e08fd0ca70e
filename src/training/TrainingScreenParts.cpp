/*
 * Builds the frame shared by training screens and manages the card in its scroll area. build()
 * works from the top down: the header, the progress bar below it, and then a scroll area with the
 * height that is left. placeCard puts a card in and ends with fitCards, which also has to run
 * whenever a card's height changes. clearCards cuts the tie between the card and its observer
 * before it empties the area.
 */
#include "training/TrainingScreenParts.h"

#include <algorithm>

#include "app/ScreenConfig.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/Layout.h"

namespace {

const engine::Color3B kHeaderColour{5, 170, 239};
const engine::Color3B kScrollColour{240, 243, 232};
constexpr float kHeaderHeight = 350;
constexpr float kBoardLeft = 20;
constexpr float kBoardMargin = 300;
constexpr float kKovoScale = 1.2f;
// The header, the progress bar and the touch guard lie above the scroll area, so a tall card
// passes under them.
constexpr int kScrollZ = 1;
constexpr int kHeaderZ = 2;

}  // namespace

TrainingScreenParts TrainingScreenParts::build(engine::Node& screen, const char* kovoSuffix,
                                               int progressType, int steps) {
    TrainingScreenParts parts;
    const engine::Size size = screen.getContentSize();
    // Touches on the header and the progress bar are theirs: none reaches a card scrolled
    // under them. Added first, so that the header's own controls stay above it.
    auto guard = engine::Layout::create();
    guard->setName("header_touch_guard");
    guard->setTouchEnabled(true);
    guard->setSwallowTouches(true);
    screen.addChild(guard, kHeaderZ);
    // The header's parts sit beside its colour, not in it: a layer's colour would tint them.
    auto header = engine::Node::create();
    header->setContentSize({size.width, kHeaderHeight});
    header->setPosition(0, size.height - kHeaderHeight);
    header->addChild(engine::LayerColor::create({kHeaderColour, 255}, size.width, kHeaderHeight));
    screen.addChild(header, kHeaderZ);
    const float boardWidth = size.width - kBoardMargin;
    // The height assumed when the board's picture cannot be loaded, so that the title still gets
    // its place.
    float boardHeight = kHeaderHeight - 40;
    if (auto board = engine::Scale9Sprite::create("board.png")) {
        board->setScale9Enabled(false);
        boardHeight = board->getOriginalSize().height;
        board->setContentSize({boardWidth, boardHeight});
        board->setAnchorPoint({0, 1});
        board->setPosition(kBoardLeft, kHeaderHeight);
        header->addChild(board);
    }
    parts.title =
        engine::Label::createWithSystemFont("", "SegoeUI", 50 * ScreenConfig::getScaledpi() * 0.85f,
                                            {0.9f * boardWidth, 0}, engine::TextHAlignment::CENTER);
    // With the assumed board height of 310 the title is put at 350 - 139.5 = 210.5 above the
    // header's bottom.
    parts.title->setPosition(kBoardLeft + boardWidth / 2, kHeaderHeight - boardHeight * 0.45f);
    header->addChild(parts.title, 1);

    parts.kovo = Kovo::create(kovoSuffix);
    auto holder = engine::Node::create();
    // The holder is 600 wide and anchored at its lower right corner, so the mascot at x 300 stands
    // 300 from the screen's right edge whatever the width.
    holder->setContentSize({600, 500});
    holder->setAnchorPoint({1, 0});
    holder->setPosition(size.width, 0);
    if (parts.kovo) {
        parts.kovo->setScale(kKovoScale);
        parts.kovo->setAnchorPoint({0.5f, 0});
        parts.kovo->setPosition(300, 0);
        holder->addChild(parts.kovo);
    }
    header->addChild(holder, 2);

    parts.progress = TopProgress::create(progressType, steps, -1);
    const float progressTop = size.height - kHeaderHeight;
    // Lowered by the bar's height when there is a bar; without one the scroll area reaches up to
    // the header.
    float scrollTop = progressTop;
    if (parts.progress) {
        parts.progress->setAnchorPoint({0, 1});
        parts.progress->setPosition(0, progressTop);
        screen.addChild(parts.progress, kHeaderZ);
        scrollTop -= parts.progress->getContentSize().height;
    }
    // The guard can be sized now that the top of the scroll area is known. On a screen 1920 high
    // with a bar of 60, scrollTop is 1920 - 350 - 60 = 1510 and the guard covers the upper 410.
    // The clamp to 0 keeps the heights from going negative on a very low screen.
    guard->setContentSize({size.width, size.height - std::max(scrollTop, 0.0f)});
    guard->setPosition(0, std::max(scrollTop, 0.0f));
    auto scroll = ScrollViewWithBar::create();
    scroll->setBounceEnabled(false);
    scroll->setSwallowTouches(false);
    scroll->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    scroll->setBackGroundColor(kScrollColour);
    scroll->setAnchorPoint({0, 0});
    scroll->setPosition(0, 0);
    scroll->setContentSize({size.width, std::max(scrollTop, 0.0f)});
    screen.addChild(scroll, kScrollZ);
    parts.scroll = scroll;
    return parts;
}

// `shown` may be null. Its observer goes first because the card can outlive its removal: a
// callback of the answer's sound may still hold it.
void TrainingScreenParts::clearCards(TrainingView* shown) {
    if (shown) {
        shown->setObserver(nullptr);
    }
    scroll->getInnerContainer()->removeAllChildren();
    // Otherwise the height of the last card would stay until the next fitCards.
    scroll->setInnerContainerSize(scroll->getContentSize());
}

// `card` must not be null. It was laid out before this observer was set, so its height is taken up
// by the fitCards call at the end.
void TrainingScreenParts::placeCard(const engine::RefPtr<TrainingView>& card,
                                    TrainingObserver* observer) {
    card->setPosition(0, 0);
    scroll->addChild(card);
    card->setObserver(observer);
    fitCards();
}

void TrainingScreenParts::fitCards() {
    // Starts from the visible size, so the inner container is never lower than the scroll area
    // itself.
    engine::Size inner = scroll->getContentSize();
    for (const auto& child : scroll->getInnerContainer()->getChildren()) {
        inner.height = std::max(inner.height, child->getContentSize().height);
    }
    if (inner.height != scroll->getInnerContainerSize().height) {
        scroll->setInnerContainerSize(inner);
    }
    for (const auto& child : scroll->getInnerContainer()->getChildren()) {
        // Positions count from the bottom, so this must follow the resizing. In an area 1500 high
        // a card of 900 stands at 600, its top at the area's top.
        child->setPosition(0, inner.height - child->getContentSize().height);
    }
}
