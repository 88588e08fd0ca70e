#pragma once

#include "app/ZintraBasePopup.h"
#include "engine/widgets/Widget.h"

// The update-required popup: shown over any screen when the installed version is older than
// the server's minimum. It cannot be closed (no tap, no back key ends it); its one button opens
// the app's store page (the setting "store_url"). Lives until the process ends.
class TeacherBlockPopup : public ZintraBasePopup {
public:
    static engine::RefPtr<TeacherBlockPopup> create();
    void initUI() override;
    // A popup that cannot be left: the back key does nothing.
    void close() override {}
    void openAppStore(engine::Ref* sender, engine::Widget::TouchEventType type);

private:
    TeacherBlockPopup() = default;
};
