/*
 * Keeps a few counts (total, current, filled, wrong) and paints the whole bar from them. The
 * answer methods and reset only change counts and then call redraw, which clears the drawing,
 * computes the step width and colours each step. Markers are made once in initUI with a fixed step
 * index; redraw gives them their x position and picture, so they follow the same counts as the
 * steps.
 */
#include "ui/TopProgress.h"

#include <cmath>

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "ui/UiMetrics.h"

namespace {

constexpr float kBarMargin = 75;  // on each side of the bar
constexpr float kBarHeight = 60;
constexpr float kStepBottom = 15;  // steps fill the bar's middle half
constexpr float kStepTop = 45;
constexpr float kGap = 6;
constexpr float kTestBlockWidth = 200;
constexpr float kTestLabelInset = 100;
const char* const kTestLabelName = "test_label";

}  // namespace

engine::RefPtr<TopProgress> TopProgress::create(int type, int total, int current) {
    auto progress = engine::adoptRef(new TopProgress());
    return progress->initUI(type, total, current) ? progress : nullptr;
}

int TopProgress::calcMinIndex(float fraction, int total) {
    // 10 × 0.3f is 3.0000001 in double: a product this close to a whole number is one.
    const double product = static_cast<double>(total) * fraction;
    const double whole = std::round(product);
    // A whole product belongs to the step before it: 0.3 of 10 is 3, giving index 2, the third
    // step. Otherwise rounding down is enough: 0.75 of 10 is 7.5, giving index 7, the eighth step.
    const double reached = std::abs(product - whole) < 1e-4 ? whole - 1 : std::floor(product);
    if (!(reached > 0)) {
        return 0;
    }
    // A fraction above 1 is held at the last step: 1.5 of 10 would give 14 and becomes 9.
    return reached < total ? static_cast<int>(reached) : std::max(total - 1, 0);
}

bool TopProgress::initUI(int type, int total, int current) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Layout::init()) {
        return false;
    }
    type_ = type;
    total_ = total;
    current_ = current;
    // `current` is a zero-based index, so 2 fills steps 0 to 2 and -1 fills none.
    filled_ = current + 1;
    wrong_ = 0;
    const float width = engine::Director::getInstance().getVisibleSize().width;
    setContentSize({width, kHeight});
    setBackGroundColorType(BackGroundColorType::SOLID);
    setBackGroundColor(engine::Color3B::white());

    bar_ = engine::DrawNode::create();
    // redraw takes the bar's width from this size, so it must be set before the first redraw. A
    // screen 1080 wide gives a bar of 930.
    bar_->setContentSize({width - 2 * kBarMargin, kBarHeight});
    bar_->setAnchorPoint({0.5f, 0.5f});
    bar_->setPosition(width / 2, kHeight / 2);
    addChild(bar_);

    bool markersLoaded = true;
    if (type == ExamSteps) {
        markersLoaded = addMarker("res/exam_progress.png", "res/exam_progress_a.png",
                                  "res/exam_progress_w.png", calcMinIndex(0.75f, total));
    } else if (type == StarSteps) {
        for (const float share : {0.3f, 0.6f, 0.9f}) {
            // After one failure the && stops further pictures from being loaded.
            markersLoaded =
                markersLoaded && addMarker("res/star_progress.png", "res/star_progress_a.png",
                                           "res/star_progress_w.png", calcMinIndex(share, total));
        }
    }
    if (!markersLoaded) {
        return false;
    }
    redraw();
    return true;
}

bool TopProgress::addMarker(const std::string& normal, const std::string& reached,
                            const std::string& wrong, int index) {
    auto sprite = engine::Sprite::create(normal);
    if (!sprite) {
        return false;
    }
    // Only the height is set here; x depends on the step width, which redraw works out.
    sprite->setPositionY(kHeight / 2);
    addChild(sprite, 1);
    markers_.push_back({sprite, normal, reached, wrong, index});
    return true;
}

void TopProgress::addCorrect() {
    ++current_;
    ++filled_;
    redraw();
}

void TopProgress::addWrong() {
    ++current_;
    ++wrong_;
    redraw();
}

void TopProgress::reset() {
    // From here on current equals filled plus wrong, while initUI starts it one lower than that.
    current_ = 0;
    filled_ = 0;
    wrong_ = 0;
    redraw();
}

void TopProgress::redraw() {
    ENGINE_ASSERT_MAIN_THREAD();
    // drawTestBlock adds a new caption on every redraw, so the previous one has to go first or
    // they would pile up.
    removeChildByName(kTestLabelName);
    bar_->clear();
    const float barWidth = bar_->getContentSize().width;
    int steps = total_;
    float gap = kGap;
    // Ten steps on a bar of 930 have nine gaps of 6 between them: (930 - 54) / 10 = 87.6 each.
    float stepWidth = steps > 0 ? (barWidth - static_cast<float>(steps - 1) * gap) / steps : 0;
    // With very many steps the gaps would use up the bar: 200 steps leave 930 - 1194, below zero.
    // The gaps are then dropped and each step is 4.65 wide.
    if (stepWidth < 1 && steps > 0) {
        stepWidth = barWidth / static_cast<float>(steps);
        gap = 0;
    }
    if (type_ == KnowledgeSteps) {
        drawTestBlock(barWidth, bar_->getContentSize().height);
        // The last item is the test block, so a total of 5 leaves 4 steps. Each has a gap after
        // it, the last one's separating it from the block: (930 - 200 - 24) / 4 = 176.5.
        steps = total_ - 1;
        stepWidth = steps > 0 ? (barWidth - kTestBlockWidth - gap * static_cast<float>(steps)) /
                                    static_cast<float>(steps)
                              : 0;
    }
    // Filled steps grow from the left, wrong ones from the right.
    const auto colorOf = [&](int i) {
        // Filled is tested first and wins if the two ends meet. With 10 steps, 3 filled and 2
        // wrong, steps 0 to 2 are filled, 8 and 9 wrong, the rest empty.
        if (i < filled_) {
            return filledColor_;
        }
        return i >= steps - wrong_ ? wrongColor_ : emptyColor_;
    };
    for (int i = 0; i < steps; ++i) {
        const float x = (stepWidth + gap) * static_cast<float>(i);
        bar_->drawSolidRect({x, kStepBottom}, {x + stepWidth, kStepTop}, colorOf(i));
    }
    for (auto& marker : markers_) {
        const int i = marker.index;
        // Markers are children of the layout, not of the bar, so the bar's left margin is added to
        // reach the middle of their step.
        marker.sprite->setPositionX(stepWidth / 2 + (stepWidth + gap) * static_cast<float>(i) +
                                    kBarMargin);
        // The same tests in the same order as colorOf, so a marker matches the step beneath it.
        const std::string& picture = i < filled_           ? marker.reached
                                     : i >= steps - wrong_ ? marker.wrong
                                                           : marker.normal;
        marker.sprite->setTexture(picture);
    }
}

void TopProgress::drawTestBlock(float barWidth, float barHeight) {
    // Uses current, which wrong answers advance too: with a total of 5 the block lights up at 4,
    // however the answers went.
    const bool reached = current_ >= total_ - 1;
    bar_->drawSolidRect({barWidth - kTestBlockWidth, 0}, {barWidth, barHeight},
                        reached ? filledColor_ : emptyColor_);
    auto label = engine::Label::createWithSystemFont("Тест", "SegoeUI-Bold",
                                                     40 * 0.9f * UiMetrics::getScaledpi());
    if (!label) {
        return;
    }
    label->setName(kTestLabelName);
    // Half of the block's 200 units back from the bar's right end, which is the block's middle.
    label->setPosition(kBarMargin + barWidth - kTestLabelInset, kHeight / 2);
    if (!reached) {
        label->setTextColor({0, 0, 0, 255});
    }
    addChild(label, 1);
}
