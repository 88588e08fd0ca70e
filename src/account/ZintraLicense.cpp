/*
 * Shows a text file on a full-size sheet that slides in from below and slides out again before
 * removing itself. initUI builds the layers, then addText reads the file, measures one label per
 * paragraph and stacks the labels from the top of the scroll content. The cross and the back key
 * both end in close, which runs its course once. The scroll view has to be set up before addText,
 * which sizes and fills it.
 */
#include "account/ZintraLicense.h"

#include <string>
#include <vector>

#include "app/BackKeyAndroidHelper.h"
#include "app/ScreenConfig.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "engine/render/LayerColor.h"
#include "engine/storage/FileSystem.h"
#include "engine/text/Label.h"

namespace {

const char* const kLicenseFile = "res/license.txt";
constexpr float kTextMargin = 200;
constexpr float kTextTop = 100;
constexpr float kParagraphGap = 30;

// The paragraphs of `text`: split at line breaks, empty lines dropped.
std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    // The <= gives the empty rest after a final line break one last pass: for "a\n" start becomes
    // 2, equal to the size, the empty line is dropped and start 3 ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank lines are skipped, but a kept line goes in with its leading spaces.
        if (line.find_first_not_of(" \t") != std::string::npos) {
            result.push_back(line);
        }
        start = end + 1;
    }
    return result;
}

}  // namespace

engine::RefPtr<ZintraLicense> ZintraLicense::create(SceneType type) {
    return createScene<ZintraLicense>(type);
}

void ZintraLicense::initUI() {
    BackKeyAndroidHelper::addBackKeyPopupCallback(this, &ZintraLicense::close);
    const engine::Size size = getContentSize();

    // Touches anywhere on the sheet stay on the sheet.
    touchGuard_ = engine::Layout::create();
    touchGuard_->setContentSize(size);
    touchGuard_->setAnchorPoint({0, 0});
    touchGuard_->setTouchEnabled(true);
    touchGuard_->setSwallowTouches(true);
    addChild(touchGuard_, -1);

    auto bar =
        createBottomSceneTopPanel({5, 170, 239}, "Лицензионное соглашение", [this] { close(); });
    bar->setAnchorPoint({0, 0});
    bar->setPosition(0, size.height - bar->getContentSize().height);
    bar->setName("bar");
    addChild(bar, 1);

    const float areaHeight = size.height - bar->getContentSize().height;
    auto white = engine::LayerColor::create({255, 255, 255, 255}, size.width, areaHeight);
    addChild(white);

    scrollView_ = engine::ScrollView::create();
    scrollView_->setDirection(engine::ScrollView::Direction::VERTICAL);
    scrollView_->setAnchorPoint({0, 0});
    scrollView_->setPosition(0, 0);
    scrollView_->setContentSize({size.width, areaHeight});
    scrollView_->setName("text");
    addChild(scrollView_);
    addText(size.width);

    setPosition(0, -ScreenConfig::getScreenSize().height);
    runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(kSlideSeconds, {0, 0})));
}

void ZintraLicense::addText(float width) {
    const auto& files = engine::FileSystem::getInstance();
    const std::string text = files.getStringFromFile(files.fullPathForFilename(kLicenseFile));
    // An unreadable file is only logged: no labels are made and the sheet still opens.
    if (text.empty()) {
        engine::logf("ZintraLicense: %s could not be read", kLicenseFile);
    }
    const float fontSize = 50 * ScreenConfig::getScaledpi() * 0.85f;
    std::vector<engine::RefPtr<engine::Label>> labels;
    float textHeight = 0;
    for (const std::string& paragraph : paragraphs(text)) {
        auto label = engine::Label::createWithTTF(paragraph, "fonts/font1.ttf", fontSize,
                                                  {width - kTextMargin, 0});
        label->setTextColor({0, 0, 0, 255});
        label->setAnchorPoint({0.5f, 1});
        // The gap counts only between labels: heights 100, 50 and 80 give 290, and contentHeight
        // becomes 490 with the two margins.
        textHeight += (labels.empty() ? 0 : kParagraphGap) + label->getContentSize().height;
        labels.push_back(label);
    }
    const float contentHeight = textHeight + 2 * kTextTop;
    scrollView_->setInnerContainerSize({width, contentHeight});
    // y grows upwards, so the first label starts at the top. The height is read back from the
    // scroll view in case it differs from the one asked for. With 490 the tops are at 390, 260 and
    // 180, which leaves 100 under the last label.
    float y = scrollView_->getInnerContainerSize().height - kTextTop;
    for (const auto& label : labels) {
        label->setPosition(width / 2, y);
        scrollView_->addChild(label);
        y -= label->getContentSize().height + kParagraphGap;
    }
}

void ZintraLicense::close() {
    if (closing_) {
        return;
    }
    closing_ = true;
    BackKeyAndroidHelper::removeBackKeyPopupCallback(this);
    // A slide-in still running would pull the sheet back up against the slide-out.
    stopAllActions();
    // The callback holds the sheet weakly, because the sheet itself runs the action that holds the
    // callback.
    engine::WeakPtr<ZintraLicense> self(this);
    // MoveBy starts from wherever the sheet is now, so closing halfway through the slide-in does
    // not jump.
    runAction(engine::Sequence::create(engine::EaseExponentialOut::create(engine::MoveBy::create(
                                           kSlideSeconds, {0, -getContentSize().height})),
                                       engine::CallFunc::create([self] {
                                           if (auto sheet = self.lock()) {
                                               sheet->removeFromParent();
                                           }
                                       })));
}
