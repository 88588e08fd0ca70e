#pragma once

#include "app/TeacherBaseScene.h"

// The start placeholder of a signed-out first run: an opaque blue screen with the shared
// loader while the first course refresh runs. Full-screen, so both panels are hidden.
class StartEmptyScene : public TeacherBaseScene {
public:
    static engine::RefPtr<StartEmptyScene> create(SceneType type);
    void initUI() override;

private:
    friend class TeacherBaseScene;
    StartEmptyScene() = default;
};
