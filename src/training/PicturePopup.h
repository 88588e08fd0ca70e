#pragma once

#include <string>

#include "app/ZintraBasePopup.h"
#include "engine/render/Sprite.h"

// A training picture shown large: the popup's panel holds the picture at 0.7 of the screen's
// height (narrower when that would not fit the screen's width less 100) and takes its size. A tap
// outside closes it. A path that does not load leaves the panel empty. Shown with
// `SceneManager::showPopup`; main thread.
class PicturePopup : public ZintraBasePopup {
public:
    static engine::RefPtr<PicturePopup> create(const std::string& path);

    void initUI() override;

    // The picture, or null when the path did not load.
    engine::Sprite* getPicture() const { return picture.get(); }

protected:
    explicit PicturePopup(std::string picturePath) : path(std::move(picturePath)) {}

private:
    std::string path;
    engine::RefPtr<engine::Sprite> picture;
};
