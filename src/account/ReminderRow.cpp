/*
 * Builds the two-line reminder block and keeps it in step with `ReminderPlanner`, which holds the
 * time and the on/off state; the row has no copy of either. A touch changes the planner first, and
 * `refresh` then reads the planner back and updates the line and the time buttons. `refresh` uses
 * its widgets unchecked, so it may run only once `initWithWidth` has created them.
 */
#include "account/ReminderRow.h"

#include <algorithm>

#include "app/ScreenConfig.h"
#include "progress/ReminderPlanner.h"

namespace {

constexpr float kGap = 40;
constexpr float kLineGap = 30;
const engine::Color4B kDarkText{50, 50, 50, 255};

// The same formula as `normalFontSize` in ProfileScene.cpp, so that the block matches the text
// around it.
float fontSize() {
    return 50 * ScreenConfig::getScaledpi() * 0.85f;
}

engine::RefPtr<engine::Label> createText(const std::string& text) {
    auto label = engine::Label::createWithSystemFont(text, "SegoeUI", fontSize());
    label->setTextColor(kDarkText);
    return label;
}

}  // namespace

engine::RefPtr<ReminderRow> ReminderRow::create(float width) {
    // `adoptRef` takes over the new object's first reference, so a row that fails either step is
    // released when null is returned.
    engine::RefPtr<ReminderRow> row = engine::adoptRef(new ReminderRow());
    return row->init() && row->initWithWidth(width) ? row : nullptr;
}

engine::RefPtr<ZintraButton> ReminderRow::createShiftButton(const char* title, const char* name,
                                                            int steps) {
    auto button = ZintraButton::create(title);
    if (!button) {
        return nullptr;
    }
    button->setstroked();
    button->setName(name);
    button->addTouchEventListener([this, steps](engine::Ref*, engine::Widget::TouchEventType t) {
        if (t == engine::Widget::TouchEventType::ENDED) {
            // The planner works out the new time and `refresh` shows what it stored, so the label
            // cannot drift from the setting. From 19:00, -1 step leads to 18:30.
            ReminderPlanner::shiftMinute(steps);
            refresh();
        }
    });
    addChild(button);
    return button;
}

bool ReminderRow::initWithWidth(float width) {
    setName("reminder");
    // The text stays empty until `refresh` fills it at the end.
    time_ = createText("");
    time_->setName("reminder_time");
    addChild(time_);
    earlier_ = createShiftButton("−30 мин", "reminder_earlier", -1);
    later_ = createShiftButton("+30 мин", "reminder_later", 1);
    // The layout below reads the button's height, so a missing button has to end the set-up here.
    if (!earlier_ || !later_) {
        return false;
    }

    auto switchText = createText("Напоминать каждый день");
    const float boxSide = 80 * ScreenConfig::getScaledpi();
    switch_ = engine::CheckBox::create("CheckBox_Normal.png", "CheckBox_Pressed.png");
    switch_->setContentSize({boxSide, boxSide});
    switch_->setName("reminder_switch");
    // Set before the listener is attached, so opening the profile neither stores the setting nor
    // replans the reminder.
    switch_->setSelected(ReminderPlanner::isEnabled());
    switch_->addEventListener([this](engine::Ref*, engine::CheckBox::EventType event) {
        switchTo(event == engine::CheckBox::EventType::SELECTED);
    });
    addChild(switch_);
    // The switch's text flips it too.
    auto textArea = engine::Layout::create();
    textArea->setContentSize(switchText->getContentSize());
    textArea->setTouchEnabled(true);
    textArea->addTouchEventListener([this](engine::Ref*, engine::Widget::TouchEventType t) {
        if (t == engine::Widget::TouchEventType::ENDED) {
            // The box is flipped first and its new state is then stored, so a touch on the text
            // ends with box and planner in agreement.
            switch_->setSelected(!switch_->isSelected());
            switchTo(switch_->isSelected());
        }
    });
    switchText->setAnchorPoint({0, 0});
    textArea->addChild(switchText);
    addChild(textArea);

    // Two lines: the time between its buttons, then the switch with its text; centred.
    const float buttonHeight = earlier_->getContentSize().height;
    const float switchHeight = std::max(boxSide, switchText->getContentSize().height);
    // With buttons 100 high and a switch line of 80 the block is 210 high, the time line is
    // centred at 160 and the switch line at 40.
    const float height = buttonHeight + kLineGap + switchHeight;
    setContentSize({width, height});
    const float timeY = height - buttonHeight / 2;
    earlier_->setAnchorPoint({0, 0.5f});
    earlier_->setPosition(0, timeY);
    later_->setAnchorPoint({1, 0.5f});
    later_->setPosition(width, timeY);
    time_->setPosition(width / 2, timeY);
    // Box, gap and text are centred as one unit. In a width of 900, a box of 80 and a text of 500
    // take 620, so the box starts at 140 and the text at 260.
    const float switchWidth = boxSide + kGap + switchText->getContentSize().width;
    switch_->setAnchorPoint({0, 0.5f});
    switch_->setPosition((width - switchWidth) / 2, switchHeight / 2);
    textArea->setAnchorPoint({0, 0.5f});
    textArea->setPosition((width - switchWidth) / 2 + boxSide + kGap, switchHeight / 2);
    refresh();
    return true;
}

void ReminderRow::switchTo(bool on) {
    ReminderPlanner::setEnabled(on);
    refresh();
}

void ReminderRow::refresh() {
    const bool on = ReminderPlanner::isEnabled();
    time_->setString(on ? "Напоминание: " + ReminderPlanner::timeText(ReminderPlanner::minute())
                        : "Напоминание выключено");
    // Hidden buttons keep their place and the row its height, so the profile's list, which is laid
    // out once, needs no new layout.
    earlier_->setVisible(on);
    later_->setVisible(on);
}
