#include "training/PicturePopup.h"

#include "app/ScreenConfig.h"

engine::RefPtr<PicturePopup> PicturePopup::create(const std::string& path) {
    engine::RefPtr<PicturePopup> popup = engine::adoptRef(new PicturePopup(path));
    return popup->init() ? popup : nullptr;
}

void PicturePopup::initUI() {
    ZintraBasePopup::initUI();
    picture = path.empty() ? nullptr : engine::Sprite::create(path);
    if (picture && picture->getContentSize().height > 0) {
        const float scale =
            0.7f * ScreenConfig::getScreenSize().height / picture->getContentSize().height;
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
