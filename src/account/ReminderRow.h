#pragma once

#include "engine/text/Label.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/Layout.h"
#include "ui/ZintraButton.h"

// The profile's reminder block: "Напоминание: 19:00" between the buttons that move the time
// by 30 minutes, and the switch "Напоминать каждый день" (its text flips it too). Off, the line
// says "Напоминание выключено" and the time buttons are hidden. Every change is stored and replans
// the reminder (ReminderPlanner). Owned by the node tree; main thread.
class ReminderRow : public engine::Layout {
public:
    static engine::RefPtr<ReminderRow> create(float width);

    engine::Label* getTimeLabel() const { return time_.get(); }
    ZintraButton* getEarlierButton() const { return earlier_.get(); }
    ZintraButton* getLaterButton() const { return later_.get(); }
    engine::CheckBox* getSwitch() const { return switch_.get(); }

private:
    ReminderRow() = default;
    bool initWithWidth(float width);
    engine::RefPtr<ZintraButton> createShiftButton(const char* title, const char* name, int steps);
    // Stores the switch and replans.
    void switchTo(bool on);
    // The line and the buttons as the stored settings say.
    void refresh();

    engine::RefPtr<engine::Label> time_;
    engine::RefPtr<ZintraButton> earlier_;
    engine::RefPtr<ZintraButton> later_;
    engine::RefPtr<engine::CheckBox> switch_;
};
