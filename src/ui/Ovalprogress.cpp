/*
 * Keeps one draw node and one label, both made on the first setpercents call; until then the node
 * is empty. Each call clears the drawing and paints it again from back to front, so the order of
 * the shapes is what forms the ring: the white disc at the end covers the middle of the sector.
 */
#include "ui/Ovalprogress.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/base/MainThread.h"
#include "ui/UiMetrics.h"

namespace {

constexpr unsigned kSegments = 100;
// 101 points make 100 equal steps along the arc, both ends included.
constexpr int kSectorPoints = 101;
constexpr float kOuterRadius = 80;
constexpr float kHoleRadius = 56;
const engine::Color4F kGreyHalo(0.8f, 0.8f, 0.8f, 0.3f);
const engine::Color4F kGrey(0.8f, 0.8f, 0.8f, 1);
const engine::Color4F kGreen(0, 0.8f, 0, 1);
const engine::Color4F kGreenOutline(0, 0.8f, 0, 0.3f);
const engine::Color4F kWhite(1, 1, 1, 1);

}  // namespace

engine::RefPtr<Ovalprogress> Ovalprogress::create() {
    auto chart = engine::adoptRef(new Ovalprogress());
    return chart->init() ? chart : nullptr;
}

void Ovalprogress::setpercents(int percent) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!chart_) {
        chart_ = engine::DrawNode::create();
        addChild(chart_);
    }
    chart_->clear();
    const engine::Vec2 centre;
    // A disc one unit larger and mostly transparent lies under the solid one and softens its edge;
    // the hole is drawn the same way.
    chart_->drawSolidCircle(centre, kOuterRadius + 1, 0, kSegments, kGreyHalo);
    chart_->drawSolidCircle(centre, kOuterRadius, 0, kSegments, kGrey);
    const float share = static_cast<float>(std::clamp(percent, 0, 100)) / 100;
    if (share > 0) {
        std::vector<engine::Vec2> sector{centre};
        for (int k = 0; k < kSectorPoints; ++k) {
            // Starts at 90 degrees, 12 o'clock, and decreases to run clockwise: at 25 percent the
            // last point is at 90 - 90 = 0 degrees, 3 o'clock.
            const float degrees =
                90 - 360 * share * static_cast<float>(k) / static_cast<float>(kSectorPoints - 1);
            const float radians = degrees * std::numbers::pi_v<float> / 180;
            sector.emplace_back(kOuterRadius * std::cos(radians), kOuterRadius * std::sin(radians));
        }
        chart_->drawPolygon(sector, kGreen, 1, kGreenOutline);
    }
    chart_->drawSolidCircle(centre, kHoleRadius + 1, 0, kSegments, kGreyHalo);
    chart_->drawSolidCircle(centre, kHoleRadius, 0, kSegments, kWhite);

    const std::string text = std::to_string(percent) + " %";
    if (label_) {
        label_->setString(text);
        return;
    }
    label_ =
        engine::Label::createWithSystemFont(text, "SegoeUI", 30 * 0.9f * UiMetrics::getScaledpi());
    // If the label could not be made, the chart stays without text and the next call tries again.
    if (label_) {
        label_->setTextColor({50, 50, 50, 255});
        addChild(label_, 1);
    }
}
