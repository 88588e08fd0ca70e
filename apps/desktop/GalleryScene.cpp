/*
 * Builds a page of sample widgets and drawings and reacts to a few of them. create makes the scene
 * and runs init, which stacks a title bar, the rows and a footer, each add method placing its own
 * nodes around the height it is given. Afterwards the scene answers events: the button and the
 * finished edit box write to status_, typing writes to typed_, and the footer button swaps in
 * MediaGalleryScene. Both labels are made during init, so the callbacks use them without a check.
 */
#include "GalleryScene.h"

#include "GalleryButton.h"
#include "MediaGalleryScene.h"

#include <algorithm>

#include "engine/actions/Animate.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/render/DrawNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/LayerGradient.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/ScrollView.h"
#include "ui/UiMetrics.h"

using engine::Color3B;
using engine::Color4B;
using engine::Color4F;
using engine::RefPtr;
using engine::Size;
using engine::Vec2;

namespace {
const Color4B kBlue{5, 170, 239, 255};
const Color4B kDark{50, 50, 50, 255};
const Color4B kGrey{120, 120, 120, 255};
// Side margin in design units, not scaled: on a screen 1536 wide the content is 1336 wide.
constexpr float kMargin = 100;

// Text and control sizes grow on phones, as the app's screens do.
float scaledpi() {
    return UiMetrics::getScaledpi();
}
// A sprite playing the numbered frames of a sheet forever at 24 frames a second; null when
// the sheet is missing.
// Frame i is named prefix + i (zero-padded to `digits`) + suffix.
RefPtr<engine::Sprite> animatedSprite(const std::string& sheet, const std::string& prefix,
                                      int digits, const std::string& suffix, int first) {
    auto& cache = engine::SpriteFrameCache::getInstance();
    if (!cache.isSpriteFramesWithFileLoaded(sheet) && !cache.addSpriteFramesWithFile(sheet)) {
        return nullptr;
    }
    std::vector<RefPtr<engine::Ref>> frames;
    RefPtr<engine::SpriteFrame> firstFrame;
    // No frame count is passed in: the first missing number ends the loop, so a gap in the
    // numbering cuts the animation short there.
    for (int i = first;; ++i) {
        std::string number = std::to_string(i);
        // With digits 4, frame 7 becomes 0007; with digits 1, frame 10 stays 10. max stops a
        // number longer than digits from giving a negative count, which the cast to size_t would
        // turn into a huge one.
        number.insert(0, static_cast<size_t>(std::max(0, digits - static_cast<int>(number.size()))),
                      '0');
        auto frame = cache.getSpriteFrameByName(prefix + number + suffix);
        if (!frame) {
            break;
        }
        if (!firstFrame) {
            firstFrame = frame;
        }
        frames.emplace_back(frame);
    }
    // A loaded sheet with no frame of that name also gives null, which keeps an empty animation
    // from being built.
    if (!firstFrame) {
        return nullptr;
    }
    auto sprite = engine::Sprite::createWithSpriteFrame(firstFrame);
    sprite->runAction(engine::RepeatForever::create(
        engine::Animate::create(engine::Animation::create(frames, 1.0 / 24))));
    return sprite;
}
}  // namespace

// The constructor is private, so outside code gets its scene here; when init fails the caller
// receives null instead of a half-built page.
RefPtr<GalleryScene> GalleryScene::create() {
    auto scene = engine::adoptRef(new GalleryScene());
    return scene->init() ? scene : nullptr;
}

// The edit box has this scene as its delegate and may outlive it if something else still keeps a
// reference, so the link is cut first. edit_ is null when init stopped early.
GalleryScene::~GalleryScene() {
    if (edit_) {
        edit_->setDelegate(nullptr);
    }
}

// Scales the font size itself, so callers pass the unscaled one. The returned pointer does not own
// the label, which lives as a child of the scene; callers that need it later store it in a RefPtr
// member.
engine::Label* GalleryScene::addText(const std::string& text, float size, const Vec2& position,
                                     const Color4B& color, bool bold) {
    auto label = engine::Label::createWithSystemFont(text, bold ? "SegoeUI-Bold" : "SegoeUI",
                                                     size * scaledpi());
    label->setTextColor(color);
    label->setPosition(position);
    addChild(label, 2);
    return label.get();
}

bool GalleryScene::init() {
    if (!Scene::init()) {
        return false;
    }
    const Size size = getContentSize();
    addChild(engine::LayerColor::create({244, 246, 248, 255}, size.width, size.height), -10);
    const float bar = 150 * scaledpi();
    addTitleBar(bar);
    const float footer = 170 * scaledpi();
    // Rows share the room between the bars in fixed proportions, so phone and tablet both fit.
    const float room = size.height - bar - footer;
    // Fraction 0 is the lower edge of the title bar and 1 the upper edge of the footer. With a
    // height of 2048 and a scale of 1, room is 1728, so rowY(0.09) is about 1742.
    auto rowY = [&](float fraction) { return size.height - bar - room * fraction; };
    addButtonRow(rowY(0.09f));
    addChoiceRow(rowY(0.22f));
    addEditRow(rowY(0.33f));
    addList(rowY(0.40f), room * 0.26f);
    addShapes(rowY(0.76f));
    addPictures(rowY(0.92f));
    addFooter(footer);
    return true;
}

void GalleryScene::addTitleBar(float height) {
    const Size size = getContentSize();
    auto bar = engine::LayerColor::create(kBlue, size.width, height);
    bar->setPosition(0, size.height - height);
    addChild(bar, 1);
    addText("Галерея виджетов", 65, {size.width / 2, size.height - height / 2},
            {255, 255, 255, 255});
}

void GalleryScene::addButtonRow(float y) {
    const Size size = getContentSize();
    const float k = scaledpi();
    auto button = makeGalleryButton("Нажми меня", {560 * k, 120 * k}, 44 * k);
    button->setPosition(kMargin + 280 * k, y);
    button->setName("gallery.button");
    // status_ is created further down in this method, which is early enough: the listener runs on
    // a click, after the row is built.
    button->addClickEventListener([this](engine::Ref*) {
        ++presses_;
        status_->setString(presses_ == 1 ? "Кнопка нажата"
                                         : "Кнопка нажата: " + std::to_string(presses_));
    });
    addChild(button, 2);

    auto disabled = makeGalleryButton("Недоступна", {380 * k, 120 * k}, 40 * k, false);
    disabled->setEnabled(false);
    disabled->setPosition(size.width - kMargin - 190 * k, y);
    addChild(disabled, 2);

    status_ = addText("Кнопка ещё не нажата", 36, {kMargin, y - 100 * k}, kGrey);
    status_->setAnchorPoint({0, 0.5f});
}

void GalleryScene::addChoiceRow(float y) {
    const Size size = getContentSize();
    const float k = scaledpi();
    auto check =
        engine::CheckBox::create("CheckBox_Normal.png", "CheckBox_Pressed.png", "", "", "");
    if (check) {
        // The pressed picture shows the tick: it is the cross of the selected state.
        check->loadTextures("CheckBox_Normal.png", "", "CheckBox_Pressed.png", "", "");
        check->setContentSize({70 * k, 70 * k});
        check->setSelected(true);
        check->setPosition(kMargin + 35 * k, y);
        addChild(check, 2);
    }
    engine::Label* remember = addText("Запомнить меня", 40, {kMargin + 90 * k, y}, kDark);
    remember->setAnchorPoint({0, 0.5f});

    const float barWidth = 560 * k;
    auto track = engine::LoadingBar::create("sliderNoProgress.png", 100);
    auto progress = engine::LoadingBar::create("sliderProgress.png", 60);
    // The full bar serves as the track and the one at 60 is drawn over it: both get the same size
    // and place, and the later child lies on top. The caption's 60 % is plain text, so change the
    // two together.
    for (engine::LoadingBar* bar : {track.get(), progress.get()}) {
        if (bar) {
            bar->setScale9Enabled(true);
            bar->setContentSize({barWidth, 30 * k});
            bar->setPosition(size.width - kMargin - barWidth / 2, y + 10 * k);
            addChild(RefPtr<engine::Node>(bar), 2);
        }
    }
    addText("Загрузка: 60 %", 32, {size.width - kMargin - barWidth / 2, y - 50 * k}, kGrey);
}

void GalleryScene::addEditRow(float y) {
    const Size size = getContentSize();
    const float k = scaledpi();
    edit_ = engine::EditBox::create({size.width - 2 * kMargin, 110 * k}, "textField.png");
    edit_->setPlaceHolder("Введите текст");
    edit_->setPlaceholderFontColor({150, 150, 150, 255});
    edit_->setFont("SegoeUI", 40 * k);
    edit_->setPlaceholderFont("SegoeUI", 40 * k);
    edit_->setFontColor(kDark);
    // The limit of 50 is also written into the counter text, here and in editBoxTextChanged.
    edit_->setMaxLength(50);
    edit_->setReturnType(engine::EditBox::KeyboardReturnType::DONE);
    edit_->setDelegate(this);
    edit_->setPosition(size.width / 2, y);
    addChild(edit_, 2);
    typed_ = addText("Набрано букв: 0 из 50", 30, {kMargin, y - 85 * k}, kGrey);
    typed_->setAnchorPoint({0, 0.5f});
}

// Counts the letters of UTF-8 text by skipping continuation bytes, those of the form 10xxxxxx.
// "Да" has four bytes, two of them continuations, so it counts as 2, where text.size() would give
// 4.
void GalleryScene::editBoxTextChanged(engine::EditBox*, const std::string& text) {
    size_t letters = 0;
    for (char c : text) {
        letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    typed_->setString("Набрано букв: " + std::to_string(letters) + " из 50");
}

void GalleryScene::editBoxReturn(engine::EditBox* box) {
    status_->setString("Введено: " + box->getText());
}

void GalleryScene::addList(float top, float height) {
    const Size size = getContentSize();
    const float k = scaledpi();
    auto list = engine::ScrollView::create();
    list->setDirection(engine::ScrollView::Direction::VERTICAL);
    list->setContentSize({size.width - 2 * kMargin, height});
    list->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    list->setBackGroundColor(Color3B(255, 255, 255));
    // Anchored at its top left corner, so top is the upper edge and the list hangs down from it by
    // height.
    list->setAnchorPoint({0, 1});
    list->setPosition(kMargin, top);
    const int rows = 20;
    const float rowHeight = 90 * k;
    list->setInnerContainerSize({size.width - 2 * kMargin, rows * rowHeight});
    for (int i = 0; i < rows; ++i) {
        // The y axis points up, so the first row gets the largest y: with a row height of 90 its
        // centre is at 1755 and the last one's at 45, in a container 1800 high.
        const float y = (rows - i - 0.5f) * rowHeight;
        auto row = engine::LayerColor::create(
            i % 2 ? Color4B(255, 255, 255, 255) : Color4B(232, 246, 253, 255),
            size.width - 2 * kMargin, rowHeight);
        // The strip is placed by its lower edge while the label sits on the centre line, hence the
        // half row.
        row->setPosition(0, y - rowHeight / 2);
        list->addChild(row);
        auto label = engine::Label::createWithSystemFont("Строка списка " + std::to_string(i + 1),
                                                         "SegoeUI", 36 * k);
        label->setTextColor(kDark);
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(40, y);
        list->addChild(label);
    }
    addChild(list, 2);
    addText("Список прокручивается пальцем", 28, {size.width / 2, top - height - 40 * k}, kGrey);
}

void GalleryScene::addShapes(float y) {
    const Size size = getContentSize();
    const float k = scaledpi();
    auto shapes = engine::DrawNode::create();
    shapes->setPosition(0, y);
    shapes->setLineWidth(6);
    // Seven equal columns lie between the margins, for the indexes 0 to 6. At a width of 1536,
    // step is about 190.9 and x(0) about 195.4. r is at most 35 % of a column, which leaves a gap
    // between neighbouring shapes.
    const float step = (size.width - 2 * kMargin) / 7;
    auto x = [&](int i) { return kMargin + step * (static_cast<float>(i) + 0.5f); };
    const float r = std::min(step * 0.35f, 70 * k);
    const Color4F blue(Color4B(5, 170, 239, 255));
    const Color4F orange(Color4B(255, 140, 0, 255));
    const Color4F green(Color4B(70, 180, 80, 255));
    shapes->drawDot({x(0), 0}, r * 0.6f, orange);
    shapes->drawSegment({x(1) - r, -r}, {x(1) + r, r}, 10, blue);
    shapes->drawLine({x(1) - r, r}, {x(1) + r, -r}, green);
    shapes->drawRect({x(2) - r, -r}, {x(2) + r, r}, blue);
    shapes->drawSolidRect({x(3) - r, -r}, {x(3) + r, r}, green);
    shapes->drawPolygon({{x(4), r},
                         {x(4) + r, -r * 0.3f},
                         {x(4) + r * 0.6f, -r},
                         {x(4) - r * 0.6f, -r},
                         {x(4) - r, -r * 0.3f}},
                        orange, 6, Color4F(Color4B(120, 60, 0, 255)));
    shapes->drawCircle({x(5), 0}, r, 0, 40, true, blue);
    shapes->drawSolidCircle({x(6), 0}, r, 0, 40, Color4F(Color4B(230, 60, 60, 255)));
    // The curve runs beneath the row of shapes from margin to margin; its control points pull it
    // down on the left and up on the right.
    shapes->drawCubicBezier({kMargin, -r - 60 * k}, {size.width * 0.35f, -r - 160 * k},
                            {size.width * 0.65f, -r + 40 * k}, {size.width - kMargin, -r - 60 * k},
                            60, orange);
    addChild(shapes, 2);
}

void GalleryScene::addPictures(float y) {
    const Size size = getContentSize();
    const float k = scaledpi();
    if (auto mascot = animatedSprite("animations/hd/kovo2_idle-0.plist", "kovo2_idle/", 4, "", 0)) {
        // Brings the mascot to a height of 260 scaled units whatever its picture size: at scale 1,
        // a picture 520 high gets a factor of 0.5. max avoids a division by zero for an empty
        // frame.
        mascot->setScale(260 * k / std::max(1.0f, mascot->getContentSize().height));
        mascot->setPosition(kMargin + 150 * k, y);
        addChild(mascot, 2);
    }
    for (int i = 0; i < 3; ++i) {
        auto star = engine::Sprite::create(i < 2 ? "res/star.png" : "res/star_outln.png");
        if (!star) {
            continue;
        }
        star->setScale(90 * k / std::max(1.0f, star->getContentSize().width));
        star->setPosition(size.width / 2 - 110 * k + 110 * k * i, y);
        star->setFlippedX(i == 1);
        addChild(star, 2);
    }
    if (auto loader = animatedSprite("animations/loader.plist", "Loader", 1, ".png", 1)) {
        loader->setScale(160 * k / std::max(1.0f, loader->getContentSize().width));
        loader->setPosition(size.width - kMargin - 120 * k, y);
        addChild(loader, 2);
    }
}

void GalleryScene::addFooter(float height) {
    const Size size = getContentSize();
    auto footer = engine::Layout::create();
    footer->setContentSize({size.width, height});
    footer->setBackGroundColorType(engine::Layout::BackGroundColorType::GRADIENT);
    footer->setBackGroundColor(Color3B(5, 170, 239), Color3B(34, 90, 180));
    addChild(footer, 1);
    addText("Градиентный фон", 40, {size.width / 2, height * 0.72f}, {255, 255, 255, 255}, true);

    const float k = scaledpi();
    auto media = makeGalleryButton("Звук и видео", {460 * k, 80 * k}, 34 * k);
    media->setPosition(size.width / 2, height * 0.32f);
    media->addClickEventListener([](engine::Ref*) {
        // If the media page cannot be built, the gallery stays on screen.
        if (auto page = MediaGalleryScene::create()) {
            engine::Director::getInstance().replaceScene(page);
        }
    });
    addChild(media, 2);
}
