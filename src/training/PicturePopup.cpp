#include "training/PicturePopup.h"

#include <algorithm>

#include "app/ScreenConfig.h"

namespace {

constexpr float kSideMargin = 100;

}  // namespace

engine::RefPtr<PicturePopup> PicturePopup::create(const std::string& path) {
    engine::RefPtr<PicturePopup> popup = engine::adoptRef(new PicturePopup(path));
    return popup->init() ? popup : nullptr;
}

void PicturePopup::initUI() {
    ZintraBasePopup::initUI();
    picture = path.empty() ? nullptr : engine::Sprite::create(path);
    const engine::Size screen = ScreenConfig::getScreenSize();
    if (picture && picture->getContentSize().height > 0 && picture->getContentSize().width > 0) {
        // 0.7 of the screen's height, unless that would be wider than the screen allows: on a
        // phone a square picture would be cut off at both sides.
        const float scale =
            std::min(0.7f * screen.height / picture->getContentSize().height,
                     (screen.width - kSideMargin) / picture->getContentSize().width);
        picture->setScale(scale);
        picture->setAnchorPoint({0, 0});
        picture->setPosition(0, 0);
        content->setContentSize(
            {picture->getContentSize().width * scale, picture->getContentSize().height * scale});
        content->addChild(picture);
    } else {
        picture = nullptr;
    }
    content->setPosition(hiddenContentPosition());
    runBackAnimation();
    runContentAnimation();
}
