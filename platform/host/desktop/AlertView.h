#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/render/DrawNode.h"
#include "engine/scene/Node.h"
#include "engine/scene/TouchListener.h"
#include "host/desktop/DesktopAlert.h"

namespace host {

// An alert drawn over the app in the app's look: the screen dimmed, a white rounded panel with
// the bold title, the message wrapped to the panel and a button per caption (the positive one
// filled blue, the others outlined). While it is shown it takes every touch, so nothing
// beneath can be pressed, and the frame behind it goes on being drawn. Main thread.
//
// The view covers the visible size; add it over everything in the running scene. Pressing a
// button removes the view and then calls `answer` with the place of its caption (1 to 3).
class AlertView : public engine::Node {
public:
    using Answer = std::function<void(int place)>;
    enum class Key { Back, Return };

    // `scaledpi` multiplies text and control sizes as on the app's screens.
    static engine::RefPtr<AlertView> create(const DesktopAlert& alert, float scaledpi,
                                            Answer answer);

    // What a key does: Back presses the negative caption, Return the positive one (either
    // presses the only button when there is just one). False when it has no button to press.
    bool pressKey(Key key);
    // Presses the button of the caption at `place` (1 to 3); false when there is none.
    bool press(int place);
    // The panel in world space, and the world rectangle of the button at `place` (empty when
    // there is none): where a finger presses them.
    engine::Rect panelWorldRect() const;
    engine::Rect buttonWorldRect(int place) const;

private:
    struct ButtonArea {
        int place = 0;
        engine::Rect rect;  // node space
        engine::RefPtr<engine::DrawNode> shape;
    };

    AlertView() = default;
    bool initWithAlert(const DesktopAlert& alert, float scaledpi, Answer answer);
    // Lays out the buttons under the message from `bottom` up; returns the height they take.
    float layOutButtons(const DesktopAlert& alert, float left, float width, float bottom);
    void paintButton(const ButtonArea& button, bool pressed) const;
    const ButtonArea* buttonAt(const engine::Vec2& worldPoint) const;

    float scaledpi_ = 1;
    engine::Rect panel_;  // node space
    std::vector<ButtonArea> buttons_;
    int pressedPlace_ = 0;  // the button a finger holds down, 0 for none
    bool answered_ = false;
    Answer answer_;
    engine::RefPtr<engine::TouchListenerOneByOne> listener_;
};

}  // namespace host
