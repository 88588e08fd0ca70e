#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/SceneManager.h"
#include "engine/image/Image.h"
#include "screens/ScreenRegistry.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/TempDir.h"

namespace {

// What the atlas must show besides the registered screens.
const char* const kOtherScreens[] = {"17-StartEmptyScene", "13-ReadMoreView"};
const char* const kPopups[] = {
    "popup-InfoView",         "popup-LessonWordPopup",          "popup-KnowledgeWordPopup",
    "popup-PicturePopup",     "popup-PopUpWindowKovo-continue", "popup-LessonEndView",
    "popup-EmailBlockView",   "popup-PopUpWindowKovo-rate-us",  "popup-PopUpWindowKovo-talk-lesson",
    "popup-TeacherBlockPopup"};
// One card of every kind: assembly and choice (ButtonList), gaps (Select), typed answers
// (Translate), matching (PhraseLink) and listening.
const char* const kCards[] = {"card-zintras",
                              "card-zintras_img",
                              "card-select",
                              "card-select_sound_img",
                              "card-listening_img",
                              "card-translate_select",
                              "card-communication_select",
                              "card-select_text",
                              "card-select_text-big-text",
                              "card-communication",
                              "card-translate_text",
                              "card-input",

                              "card-phrases_link",
                              "card-select_sound",
                              "card-phrase_img_link",
                              "card-listening-button",
                              "card-listening-words"};
const char* const kLessonCards[] = {
    "lesson-card-locked", "lesson-card-blocked", "lesson-card-current", "lesson-card-finished",
    "lesson-card-exam",   "lesson-card-talk",    "lesson-card-pressed"};

// name -> status of a device folder's list.
std::map<std::string, std::string> readList(const std::string& path) {
    std::map<std::string, std::string> entries;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        const size_t c = line.find('\t', b + 1);
        if (a != std::string::npos && b != std::string::npos) {
            entries[line.substr(a + 1, b - a - 1)] = line.substr(b + 1, c - b - 1);
        }
    }
    return entries;
}

bool oneFlatColour(const engine::Image& picture) {
    for (int y = 0; y < picture.height; y += 7) {
        for (int x = 0; x < picture.width; x += 7) {
            for (int c = 0; c < 3; ++c) {
                if (picture.pixel(x, y)[c] != picture.rgba[static_cast<size_t>(c)]) {
                    return false;
                }
            }
        }
    }
    return true;
}

// `zintra --atlas DIR` (both devices side by side, each with a bundled server of its own)
// pictures every registered screen, every popup, one card of every exercise kind and every
// lesson-card state on the phone and the tablet, each at the device's size, and puts them
// all on one contact sheet.
TEST(AtlasRunTest, EveryScreenPopupCardAndLessonCardStateIsPicturedOnBothDevices) {
    testing_support::TempDir dir;
    const std::string atlas = dir.file("atlas");
    testing_support::ChildProcess app({ZINTRA_APP, "--atlas", atlas});
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.waitForExit(testing_support::kRunBound), 0)
        << "the atlas is not whole (log above)";

    ScreenRegistry::registerAll();
    std::vector<std::string> expected(std::begin(kOtherScreens), std::end(kOtherScreens));
    for (SceneType type : SceneManager::registeredSceneTypes()) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d-", static_cast<int>(type));
        expected.push_back(number + std::string(sceneTypeName(type)));
    }
    expected.insert(expected.end(), std::begin(kPopups), std::end(kPopups));
    expected.insert(expected.end(), std::begin(kCards), std::end(kCards));
    expected.insert(expected.end(), std::begin(kLessonCards), std::end(kLessonCards));

    const struct {
        const char* device;
        int width, height;
    } devices[] = {{"phone", 1080, 1920}, {"tablet", 1536, 2048}};
    for (const auto& device : devices) {
        const std::string folder = atlas + "/" + device.device + "/";
        const auto listed = readList(folder + "atlas.tsv");
        for (const std::string& name : expected) {
            SCOPED_TRACE(std::string(device.device) + "/" + name);
            const auto found = listed.find(name);
            ASSERT_NE(found, listed.end()) << "not in the atlas's list";
            EXPECT_EQ(found->second, "ok");
            engine::Image picture;
            ASSERT_TRUE(engine::ImageCodec::decodeFile(folder + name + ".png", picture));
            EXPECT_EQ(picture.width, device.width);
            EXPECT_EQ(picture.height, device.height);
            EXPECT_FALSE(oneFlatColour(picture));
        }
    }
    // The contact sheet holds a cell for every entry listed: at least one thumbnail row of
    // 400 pixels for every five of them.
    engine::Image sheet;
    ASSERT_TRUE(engine::ImageCodec::decodeFile(atlas + "/atlas.png", sheet));
    EXPECT_GE(sheet.height, static_cast<int>(expected.size() / 5) * 400);
    EXPECT_FALSE(oneFlatColour(sheet));
}

}  // namespace
