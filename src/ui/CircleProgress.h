#pragma once

#include <string>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"

// A percent ring: the ring picture coloured in `ringColor` up to the percent of a full turn
// (clockwise from 12 o'clock), the rest of the ring faint, its centre at `centerAlpha`, with
// the percent written in the middle. At 100 % and more it shows the finished picture instead.
// The ring fills the widget's height, centred. Owned by the node tree; main thread.
//
// The owner sets the public look fields before the first setPercent.
class CircleProgress : public engine::Layout {
public:
    static engine::RefPtr<CircleProgress> create();

    // Below 100: the ring and the label "N%" (N the integer part), made on first use.
    // Negative values count as 0. 100 or more: every child goes, the finished picture shows; a
    // later value below 100 replaces it by a new ring.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setPercentLabelVisible(bool visible);

    engine::Sprite* getRing() const { return ring_.get(); }
    engine::Label* getPercentLabel() const { return label_.get(); }

    engine::Color3B ringColor = engine::Color3B::white();
    engine::Color3B labelColor = engine::Color3B::white();
    int labelFontSize = 5;
    std::string labelFontName;
    float centerAlpha = 0.12f;

protected:
    CircleProgress() = default;

private:
    void showFinished();
    bool makeRing();
    void paintRing();

    engine::RefPtr<engine::Sprite> ring_;
    engine::RefPtr<engine::Texture> ringTexture_;  // the shaded copy of the ring picture
    engine::RefPtr<engine::Label> label_;
    float percent_ = 0;
    bool labelVisible_ = true;
};
