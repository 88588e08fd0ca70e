/*
 * Shows the introduction as pages side by side, each with a picture, a heading and a text, above a
 * button that leads to the login scene. initUI lays out all pages at once, but addTextPic gives
 * each picture only its size and parks the sprite in waitingPictures. setPageIndex later loads the
 * textures of the current page and its neighbours, so the full images are not all decoded when the
 * screen opens.
 */
#include "catalogue/MainIntroView.h"

#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/image/Image.h"
#include "engine/render/Sprite.h"
#include "engine/storage/FileSystem.h"
#include "engine/text/Label.h"
#include "ui/ZintraButton.h"

namespace {

constexpr float kDotsY = 350;

struct IntroPage {
    const char* title;
    const char* text;
};

// Entry page - 1 goes with the picture file numbered page. Raising kPages without adding an entry
// would leave null pointers here, from which addTextPic's string arguments cannot be built.
constexpr IntroPage kIntroPages[MainIntroView::kPages] = {
    {"Проходите урок за уроком",
     "Изучение языка с помощью Метода Ларво — это прямая последовательность уроков и тем от "
     "простого к сложному."},
    {"Смотрите видео с учителем",
     "Простым и понятным языком учитель даст информацию, сопроводив её примерами на доске."},
    {"Выполняйте тренировки",
     "Каждый урок содержит разнообразные тренировки, которые помогут закрепить полученные "
     "знания."},
    {"Сдавайте тесты и экзамены",
     "В конце урока вас ждёт проверочный тест, а в конце темы - экзамен. Если уверены в своих "
     "силах, вы можете сдать экзамен досрочно и пропустить тему."},
};

// The width an introduction picture is scaled to.
float pictureWidth(float screenWidth) {
    // The tablet test comes first, so the ratio matters on other devices only. A screen 1080 wide
    // gives 540 from a ratio of 0.6 up and 680 below it.
    if (ScreenConfig::isTablet()) {
        return screenWidth - 600;
    }
    if (ScreenConfig::getRatio() >= 0.6f) {
        return screenWidth / 2;
    }
    return screenWidth - 400;
}

std::string pictureFile(int page) {
    return "intro/int" + std::to_string(page) + ".png";
}

// A sprite of the picture's size without its pixels; null when the file is no picture.
engine::RefPtr<engine::Sprite> pictureOfSize(const std::string& file) {
    const std::string path = engine::FileSystem::getInstance().fullPathForFilename(file);
    int width = 0;
    int height = 0;
    if (path.empty() || !engine::ImageCodec::readSize(path, width, height)) {
        return nullptr;
    }
    auto picture = engine::Sprite::create();
    picture->setContentSize({static_cast<float>(width), static_cast<float>(height)});
    return picture;
}

}  // namespace

engine::RefPtr<MainIntroView> MainIntroView::create(SceneType type) {
    return createScene<MainIntroView>(type);
}

void MainIntroView::initUI() {
    CourseList::initUI();
    setBackgroundColor(engine::Color3B::white());
    initTopPanel({244, 246, 246}, "Как заниматься?", engine::Color3B::black());
    setScrollPagesCount(kPages);
    scalePages = false;
    initBottomDots("intro/dota.png", "intro/dot.png");
    setBottomDotsPositionY(kDotsY);
    for (int page = 1; page <= kPages; ++page) {
        addTextPic(page, kIntroPages[page - 1].title, kIntroPages[page - 1].text);
    }

    auto button = ZintraButton::create("Начать заниматься");
    if (button) {
        const engine::Size natural = button->getContentSize();
        // Wider than the screen by 40, so 20 hang over at each side and the button's side edges
        // are out of sight.
        button->setContentSize({getContentSize().width + 40, natural.height * 1.5f});
        button->setAnchorPoint({0.5f, 0});
        button->setPosition(getContentSize().width / 2, 0);
        button->setName("start");
        button->addTouchEventListener(
            [this](engine::Ref* sender, engine::Widget::TouchEventType type) {
                touchBackEvent(sender, type);
            });
        addChild(button, 3);
    }
    // Comes after the loop, since it takes its sprites from waitingPictures: this call loads the
    // first two pictures.
    setPageIndex(0, false);
}

void MainIntroView::addTextPic(int page, const std::string& title, const std::string& text) {
    const float width = getContentSize().width;
    const float scaledpi = ScreenConfig::getScaledpi();
    // Centre of the page, 50 below the top; page counts from 1, so page 3 on a screen 1080 wide
    // gets x = 2160 + 540 = 2700. Each item hangs from the cursor by its top edge and then moves
    // it down. Without a readable picture the heading starts at the top instead.
    engine::Vec2 cursor(static_cast<float>(page - 1) * width + width / 2,
                        getContentSize().height - 50);

    if (auto picture = pictureOfSize(pictureFile(page))) {
        picture->setName("picture" + std::to_string(page));
        picture->setAnchorPoint({0.5f, 1});
        const float pictureScale = pictureWidth(width) / picture->getContentSize().width;
        picture->setScale(pictureScale);
        picture->setPosition(cursor);
        scrollView->addChild(picture);
        // The content size is unscaled, hence the factor: an 800 by 600 picture scaled by 0.85
        // takes 510, and the cursor drops by 610.
        cursor.y -= picture->getContentSize().height * pictureScale + 100;
        waitingPictures[page - 1] = picture;
    }

    auto heading = engine::Label::createWithSystemFont(title, "SegoeUI", 70 * scaledpi);
    heading->setTextColor({50, 50, 50, 255});
    heading->setAnchorPoint({0.5f, 1});
    heading->setPosition(cursor);
    scrollView->addChild(heading);
    cursor.y -= heading->getContentSize().height + 100;

    auto body = engine::Label::createWithSystemFont(
        text, "SegoeUI", 50 * scaledpi, {width - 200, 0}, engine::TextHAlignment::CENTER);
    body->setTextColor({35, 58, 58, 255});
    body->setAnchorPoint({0.5f, 1});
    body->setPosition(cursor);
    scrollView->addChild(body);
}

void MainIntroView::setPageIndex(int page, bool animated) {
    CourseList::setPageIndex(page, animated);
    const int current = getPageIndex();
    // Keys count from 0, file numbers from 1. Page 0 loads keys 0 and 1, moving to page 1 adds key
    // 2, and page 2 adds key 3, so the next picture is set before its page is reached. erase
    // returns the following entry, which is why the loop has no increment.
    for (auto it = waitingPictures.lower_bound(current - 1);
         it != waitingPictures.end() && it->first <= current + 1;) {
        // Once tried: a picture that does not decode stays empty and is not tried again.
        it->second->setTexture(pictureFile(it->first + 1));
        it = waitingPictures.erase(it);
    }
}

void MainIntroView::touchBackEvent(engine::Ref* /*sender*/,
                                   engine::Widget::TouchEventType eventType) {
    if (eventType == engine::Widget::TouchEventType::ENDED) {
        SceneManager::replaceScene(SceneType::MainLoginScene);
    }
}
