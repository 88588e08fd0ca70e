#pragma once

#include <string>

#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"

// One theme card of the theme list: the theme's picture in a frame, over a band with its
// title and "Уроков: N", a numbered badge, and either a donut of the finished share or, for a
// theme done (99 % or more) or without entries, the plain theme icon. A touch flashes the card
// grey. The button is invisible and as large as the card; its tag is the theme's `n`.
// Main thread; owned by the node tree.
class ZintraCategory : public engine::Button {
public:
    // `finished` of `entries` lessons, tests and exams are finished.
    static engine::RefPtr<ZintraCategory> create(const std::string& title, int entries,
                                                 float finished, const std::string& caption, int n);
    bool initUI(const std::string& title, int entries, float finished, const std::string& caption,
                int n);
    // The badge with `number`, the theme icon, and the donut while the share is below 99 %.
    void setNmbr(int number);
    // The card's own handler runs first (the grey flash), then `listener`, for every event.
    void addTouchEventListener(TouchCallback listener);
    void touchEventCallback(engine::Ref* sender, TouchEventType eventType);

    float getCardHeight() const { return cardHeight; }
    // Finished ÷ entries × 100; negative for a theme without entries.
    float getPercent() const { return percent; }
    int getBadgeNumber() const { return badgeNumber; }
    engine::Scale9Sprite* getOverlay() const { return overlay.get(); }

protected:
    ZintraCategory() = default;

private:
    using engine::Button::init;

    engine::RefPtr<engine::Sprite> lowerBand;
    engine::RefPtr<engine::Scale9Sprite> overlay;
    float percent = -1;
    float cardHeight = 0;
    engine::RefPtr<engine::Label> numberLabel;
    int badgeNumber = 0;
    TouchCallback listener;
};
