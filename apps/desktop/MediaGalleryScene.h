#pragma once

#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/widgets/VideoPlayer.h"

// The gallery's second page: what the host does on the desktop. A teacher video of the sample
// course plays in a video player (again and again), "Звук" plays a word of the sample course
// through the host's audio player, "Сообщение" shows a native message box, "Назад" returns to
// the widget gallery. Main thread.
class MediaGalleryScene : public engine::Scene {
public:
    static engine::RefPtr<MediaGalleryScene> create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

private:
    MediaGalleryScene() = default;

    void addVideo(float top, float height);
    void addButtons(float y);
    engine::RefPtr<engine::Label> addText(const std::string& text, float size,
                                          const engine::Vec2& position, bool bold = false);

    engine::RefPtr<engine::VideoPlayer> video_;
    engine::RefPtr<engine::Label> time_;
    engine::RefPtr<engine::Label> status_;
};
