/*
 * Makes the pieces of a course card: its title label and a two by two grid of counts with icons.
 * One table, counts(), ties each number in CoursePreviewInfo to its icon, word forms and cell, and
 * addCounts() walks it to place icon and text, so a new count is mainly a new row in the table.
 */
#include "catalogue/CourseCardParts.h"

#include <array>

#include "api/ZintraStringUtils.h"
#include "app/ScreenConfig.h"
#include "engine/render/Sprite.h"

namespace course_parts {

namespace {

constexpr engine::Color4B kTextColour(50, 50, 50, 255);
constexpr float kRowGap = 70;
constexpr float kTextGap = 20;

// `number` is a pointer to a member, so one loop can read a different field of the course for each
// entry. `row` and `column` count from 0, and `column` indexes an array of two in addCounts().
struct Count {
    int CoursePreviewInfo::*number;
    const char* icon;
    std::array<std::string, 3> forms;
    int row;
    int column;
};

// The table is built on the first call and shared by later ones. The forms stand in the order for
// 1, 2 and 5, as in "1 урок", "2 урока", "5 уроков", and each begins with the space that
// countText() relies on.
const std::array<Count, 4>& counts() {
    static const std::array<Count, 4> table = {{
        {&CoursePreviewInfo::lessons, "course_lessons.png", {" урок", " урока", " уроков"}, 0, 0},
        {&CoursePreviewInfo::atoms,
         "course_videos.png",
         {" видеообъяснение", " видеообъяснения", " видеообъяснений"},
         0,
         1},
        {&CoursePreviewInfo::tests,
         "course_tests.png",
         {" упражнение", " упражнения", " упражнений"},
         1,
         0},
        {&CoursePreviewInfo::hours,
         "course_hours.png",
         {" час занятий", " часа занятий", " часов занятий"},
         1,
         1},
    }};
    return table;
}

}  // namespace

engine::RefPtr<engine::Label> createTitle(const std::string& title) {
    auto label = engine::Label::createWithSystemFont(title, "SegoeUI",
                                                     70 * 0.9f * ScreenConfig::getScaledpi());
    label->setTextColor(kTextColour);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setName("course_title");
    return label;
}

std::string countText(int number, const std::array<std::string, 3>& forms) {
    return std::to_string(number) + ZintraStringUtils::getStringForPlural(number, forms);
}

float addCounts(engine::Node& parent, float width, float y, const CoursePreviewInfo& course) {
    const float fontSize = 30 * 0.9f * ScreenConfig::getScaledpi();
    // A width of 1000 puts the columns at 100 and 550. With a first icon 40 wide, the texts then
    // start at 160 and 610.
    const float columns[2] = {100, width / 2 + 50};
    // Texts start past the first icon, so that both columns line up however wide each icon is.
    float iconWidth = 0;
    if (auto first = engine::Sprite::create(counts()[0].icon)) {
        iconWidth = first->getContentSize().width;
    }
    for (const Count& count : counts()) {
        const int number = course.*count.number;
        // A negative number leaves its cell empty and the other counts keep their places; zero is
        // still shown.
        if (number < 0) {
            continue;
        }
        const float x = columns[count.column];
        // Row 0 is centred on `y` and row 1 lies 70 below it.
        const float rowY = y - kRowGap * static_cast<float>(count.row);
        if (auto icon = engine::Sprite::create(count.icon)) {
            icon->setAnchorPoint({0, 0.5f});
            icon->setPosition(x, rowY);
            parent.addChild(icon);
        }
        auto text = engine::Label::createWithSystemFont(countText(number, count.forms), "SegoeUI",
                                                        fontSize);
        text->setTextColor(kTextColour);
        text->setAnchorPoint({0, 0.5f});
        text->setPosition(x + iconWidth + kTextGap, rowY);
        text->setName("count");
        parent.addChild(text);
    }
    // This is the centre line of the second row, not its lower edge, and it is the same when
    // counts were left out.
    return y - kRowGap;
}

}  // namespace course_parts
