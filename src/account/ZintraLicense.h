#pragma once

#include "app/TeacherBaseScene.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ScrollView.h"

// The text of the user agreement ("res/license.txt") under a "Лицензионное соглашение" bar
// with a close cross. It slides up from the bottom over the current screen and swallows
// every touch over its area; the cross and the back key slide it down and remove it. Shown
// with `SceneManager::showSceneFromBottom(SceneType::ZintraLicense)`. Main thread; owned by
// the node tree.
class ZintraLicense : public TeacherBaseScene {
public:
    static constexpr float kSlideSeconds = 0.75f;

    static engine::RefPtr<ZintraLicense> create(SceneType type);

    void initUI() override;
    // Slides the sheet away and removes it; later calls do nothing.
    void close();

    engine::ScrollView* getScrollView() const { return scrollView_.get(); }

private:
    friend class TeacherBaseScene;
    ZintraLicense() = default;

    // The agreement, one label per paragraph (a single label of the whole text would make
    // one very tall picture), in the scroll view's content.
    void addText(float width);

    engine::RefPtr<engine::Layout> touchGuard_;
    engine::RefPtr<engine::ScrollView> scrollView_;
    bool closing_ = false;
};
