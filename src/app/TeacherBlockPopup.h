#pragma once

#include "app/ZintraBasePopup.h"
#include "engine/widgets/Widget.h"

// The update-required popup: shown over any screen when the installed version is older than
// the server's minimum, and never closed: taps outside its panel, the back key and `close()`
// do nothing (the key does not reach the screen under it either). Its one button opens the
// app's store page (the setting "store_url").
class TeacherBlockPopup : public ZintraBasePopup {
public:
    static engine::RefPtr<TeacherBlockPopup> create();
    void initUI() override;
    // Stays open: the app cannot be used until it is updated.
    void close() override {}
    void openAppStore(engine::Ref* sender, engine::Widget::TouchEventType type);

private:
    TeacherBlockPopup() = default;
};
