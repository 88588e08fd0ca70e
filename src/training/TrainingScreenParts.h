#pragma once

#include "engine/scene/Node.h"
#include "engine/text/Label.h"
#include "mascot/Kovo.h"
#include "training/TrainingObserver.h"
#include "training/TrainingView.h"
#include "ui/ScrollViewWithBar.h"
#include "ui/TopProgress.h"

// What every training screen is made of: the header with the board (its `title` shows the
// question) and the mascot beside it, the progress bar under it, and below them the scroll area
// that holds the card. Touches on the header and the progress bar are theirs: none reaches a
// card scrolled under them.
struct TrainingScreenParts {
    engine::RefPtr<engine::Label> title;
    engine::RefPtr<Kovo> kovo;
    engine::RefPtr<TopProgress> progress;  // null when it could not be made
    engine::RefPtr<ScrollViewWithBar> scroll;

    // Adds the parts to `screen`, filling its width: the mascot of `kovoSuffix`, a progress bar
    // of `progressType` with `steps` steps.
    static TrainingScreenParts build(engine::Node& screen, const char* kovoSuffix, int progressType,
                                     int steps);

    // Empties the scroll area (the card shown leaves its observer).
    void clearCards(TrainingView* shown);
    // Puts `card` into the scroll area, reporting to `observer`.
    void placeCard(const engine::RefPtr<TrainingView>& card, TrainingObserver* observer);
    // The scroll area as tall as its tallest card, each card at its top.
    void fitCards();
};
