#pragma once

#include "app/ZintraBasePopup.h"
#include "engine/widgets/Widget.h"

// The update-required popup: shown over any screen when the installed version is older than
// the server's minimum. A tap outside its panel does nothing; the back key closes it, as it
// closes every popup. Its one button opens the app's store page (the setting "store_url").
class TeacherBlockPopup : public ZintraBasePopup {
public:
    static engine::RefPtr<TeacherBlockPopup> create();
    void initUI() override;
    void openAppStore(engine::Ref* sender, engine::Widget::TouchEventType type);

private:
    TeacherBlockPopup() = default;
};
