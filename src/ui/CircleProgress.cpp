/*
 * Draws a percent as a ring by recolouring the ring picture pixel by pixel and updating a texture
 * with the result. setPercent picks the path: repaint the ring and label it has, build them
 * through makeRing, or swap everything for the finished picture. Between calls ring_ and label_
 * are set or null together, and null is what makes setPercent build a new ring.
 */
#include "ui/CircleProgress.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/base/MainThread.h"
#include "engine/render/TextureCache.h"

namespace {

const char* const kRingPicture = "res/progress.png";
const char* const kFinishedPicture = "res/exam_progress_a.png";
// Inside this share of the picture's radius is the centre, outside it the ring.
constexpr float kRingInnerRadius = 0.72f;
constexpr float kUnfilledRingAlpha = 0.25f;

// The ring picture shaded for `share` (0-1) of a turn: every pixel takes `color`, with its
// alpha scaled by where it lies (centre, filled ring, unfilled ring).
engine::Image shadeRing(const engine::Image& picture, const engine::Color3B& color, float share,
                        float centerAlpha) {
    engine::Image shaded(picture.width, picture.height);
    const float halfWidth = static_cast<float>(picture.width) / 2;
    const float halfHeight = static_cast<float>(picture.height) / 2;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Relative to the centre, y up, in halves of the picture.
            const float dx = (static_cast<float>(x) + 0.5f - halfWidth) / halfWidth;
            const float dy = (halfHeight - static_cast<float>(y) - 0.5f) / halfHeight;
            const bool onRing = std::sqrt(dx * dx + dy * dy) >= kRingInnerRadius;
            // Turns from 12 o'clock, clockwise, 0-1.
            float turn = std::atan2(dx, dy) / (2 * std::numbers::pi_v<float>);
            // atan2 with x first measures from the upward axis: 3 o'clock gives 0.25, 9 o'clock
            // gives -0.25, moved here to 0.75.
            turn = turn < 0 ? turn + 1 : turn;
            // A source alpha of 200 stays 200 on the filled ring, becomes 50 on the unfilled part
            // and 24 in a centre at 0.12. With share 0 no pixel counts as filled, as turn is not
            // below 0.
            const float weight = !onRing ? centerAlpha : turn < share ? 1 : kUnfilledRingAlpha;
            uint8_t* out = shaded.pixel(x, y);
            out[0] = color.r;
            out[1] = color.g;
            out[2] = color.b;
            out[3] = static_cast<uint8_t>(std::lround(picture.pixel(x, y)[3] * weight));
        }
    }
    return shaded;
}

std::string percentText(float percent) {
    char text[16];
    // The cast drops the fraction, so 99.9 reads "99%".
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(percent));
    return text;
}

}  // namespace

engine::RefPtr<CircleProgress> CircleProgress::create() {
    auto progress = engine::adoptRef(new CircleProgress());
    return progress->init() ? progress : nullptr;
}

void CircleProgress::setPercent(float percent) {
    ENGINE_ASSERT_MAIN_THREAD();
    // NaN fails every comparison, so it would pass both the check for 100 and std::max below and
    // reach the label's integer cast.
    if (std::isnan(percent)) {
        percent = 0;
    }
    if (percent >= 100) {
        showFinished();
        return;
    }
    percent_ = std::max(percent, 0.0f);  // also keeps the label's integer in range
    if (ring_ && label_) {
        paintRing();
        label_->setString(percentText(percent_));
        return;
    }
    makeRing();
}

void CircleProgress::showFinished() {
    removeAllChildren();
    // Cleared along with the children; otherwise setPercent would go on painting a ring that is no
    // longer shown.
    ring_ = nullptr;
    ringTexture_ = nullptr;
    label_ = nullptr;
    auto finished = engine::Sprite::create(kFinishedPicture);
    if (!finished) {
        return;
    }
    const engine::Size& size = getContentSize();
    // Scaled by height alone, which keeps the proportions: a picture 120 high in a widget of 60
    // gets 0.5.
    finished->setScale(size.height / finished->getContentSize().height);
    finished->setPosition(size.width / 2, size.height / 2);
    addChild(finished);
}

bool CircleProgress::makeRing() {
    removeAllChildren();  // the finished picture, if shown
    const auto picture = engine::TextureCache::getInstance().addImage(kRingPicture);
    if (!picture) {
        return false;
    }
    ringTexture_ = engine::Texture::create(picture->getImage());
    ring_ = engine::Sprite::createWithTexture(ringTexture_);
    label_ = engine::Label::createWithSystemFont(percentText(percent_), labelFontName,
                                                 static_cast<float>(labelFontSize));
    if (!ringTexture_ || !ring_ || !label_) {
        ring_ = nullptr;
        label_ = nullptr;
        return false;
    }
    paintRing();
    const engine::Size& size = getContentSize();
    ring_->setScale(size.height / ring_->getContentSize().height);
    ring_->setPosition(size.width / 2, size.height / 2);
    addChild(ring_);
    // The label's colour and font are read only when it is made; ringColor and centerAlpha are
    // read again at each paintRing.
    label_->setTextColor(engine::Color4B(labelColor, 255));
    label_->setVisible(labelVisible_);
    label_->setPosition(size.width / 2, size.height / 2);
    addChild(label_, 1);
    return true;
}

// Starts from the cached picture each time, since shading the previous result again would scale
// its alpha down twice.
void CircleProgress::paintRing() {
    const auto picture = engine::TextureCache::getInstance().addImage(kRingPicture);
    if (picture) {
        const float share = std::clamp(percent_ * 0.01f, 0.0f, 1.0f);
        ringTexture_->update(shadeRing(picture->getImage(), ringColor, share, centerAlpha));
    }
}

void CircleProgress::setPercentLabelVisible(bool visible) {
    // Remembered for makeRing too, so the choice holds for a label made later.
    labelVisible_ = visible;
    if (label_) {
        label_->setVisible(visible);
    }
}
