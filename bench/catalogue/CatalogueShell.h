#pragma once

#include <filesystem>
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/scene/Clock.h"

// The real shell for the catalogue benchmarks: a signed-in app on a phone holding three
// courses ("bench" of 50 themes × 5 lessons, "class1", "travel"; "bench" is the current one),
// every screen registered, drawn by the software renderer; requests fail at once (no server).
// Engine log lines are silenced while it lives. Main thread.
class CatalogueShell {
public:
    CatalogueShell();
    ~CatalogueShell();
    CatalogueShell(const CatalogueShell&) = delete;
    CatalogueShell& operator=(const CatalogueShell&) = delete;

    // One frame of 1/60 s, drawn.
    void frame();
    void frames(int count);
    // The renderer redraws only what changed since its last frame; after this the next frame
    // is drawn in full, as the first one is.
    void forgetPreviousFrame();

private:
    std::shared_ptr<engine::ManualClock> clock_;
    std::filesystem::path folder_;
    std::unique_ptr<engine::Renderer> renderer_;
};
