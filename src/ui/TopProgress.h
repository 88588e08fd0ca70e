#pragma once

#include <string>
#include <vector>

#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/Layout.h"

// The segmented progress bar at the top of lesson screens: one step per item, filled steps
// growing from the left, wrong ones from the right, with optional markers (stars, the exam
// flag) over the steps where a share of the items is reached, or a closing test block.
// As wide as the screen and 90 high, on white. Owned by the node tree; main thread.
class TopProgress : public engine::Layout {
public:
    // What the bar shows besides its steps; any other value means plain steps.
    enum TopProgressType : int {
        KnowledgeSteps = 1,  // the last step is the test block "Тест"
        StarSteps = 2,       // star markers at 30, 60 and 90 %
        ExamSteps = 3,       // one exam marker at 75 %
    };

    // A marker over a step: its sprite, its pictures and the step it sits over.
    struct CutOffInfo {
        engine::RefPtr<engine::Sprite> sprite;
        std::string normal;
        std::string reached;
        std::string wrong;
        int index = 0;
    };

    // `total` steps, `current` the step being answered (−1 before the first); the steps up to
    // and including it start filled. Null when a marker picture cannot be loaded.
    static engine::RefPtr<TopProgress> create(int type, int total, int current);

    // The step in which the share `fraction` of `total` steps is reached: ⌈total·fraction⌉ − 1,
    // not below 0.
    static int calcMinIndex(float fraction, int total);

    // One more step answered right (or wrong) from the left (right); both move `current` on.
    void addCorrect();
    void addWrong();
    // Nothing answered: every step empty.
    void reset();
    // Draws the steps and places the markers for the counts as they are.
    void redraw();

    int getCurrent() const { return current_; }
    const std::vector<CutOffInfo>& getMarkers() const { return markers_; }

    static constexpr float kHeight = 90;

protected:
    TopProgress() = default;
    bool initUI(int type, int total, int current);

private:
    bool addMarker(const std::string& normal, const std::string& reached, const std::string& wrong,
                   int index);
    // The test block of KnowledgeSteps: the bar's last 200 units and its caption.
    void drawTestBlock(float barWidth, float barHeight);

    int type_ = 0;
    int total_ = 0;
    int current_ = 0;
    int filled_ = 0;
    int wrong_ = 0;
    engine::RefPtr<engine::DrawNode> bar_;
    std::vector<CutOffInfo> markers_;
    engine::Color4F filledColor_{0.41568628f, 0.7490196f, 0.4509804f, 1};
    engine::Color4F emptyColor_{0.9137255f, 0.9372549f, 0.87058824f, 1};
    engine::Color4F wrongColor_{0.81960785f, 0.3137255f, 0.2784314f, 1};
};
