/*
 * Turns the courses and themes a test describes into the JSON documents the API client reads, and
 * offers touch and label helpers for the screens built from them. Both hold functions work in the
 * same order: build the document, save it, then request it so that the client picks up the saved
 * copy. The request callbacks are empty because the tests judge the result by what the screens
 * show.
 */
#include "CourseCatalogueFixture.h"

#include <algorithm>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/text/Label.h"

namespace {

// Escapes the quote, the backslash and the newline, which the sample texts need; other bytes, such
// as those of Cyrillic letters, are copied as they are. The text a"b becomes "a\"b".
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Brings its own leading comma so that a negative count can vanish without leaving a stray one; it
// therefore has to follow another member. ("atoms", 18) gives ,"atoms":18 and −1 gives nothing.
std::string countMember(const char* key, int value) {
    return value < 0 ? "" : ",\"" + std::string(key) + "\":" + std::to_string(value);
}

// Adds a matching label before going into its children, so the result follows the tree order that
// tests index into. A node that does not match is still searched.
void collectNamed(const engine::Node& node, const std::string& name,
                  std::vector<std::string>& out) {
    for (const auto& child : node.getChildren()) {
        if (const auto* label = dynamic_cast<const engine::Label*>(child.get());
            label != nullptr && child->getName() == name) {
            out.push_back(label->getString());
        }
        collectNamed(*child, name, out);
    }
}

}  // namespace

void CourseCatalogueFixture::SetUp() {
    ScreenTestEnvironment::SetUp();
    writeCachedUser(7);
}

void CourseCatalogueFixture::holdCourses(const std::vector<Course>& courses) {
    std::string json = "[";
    for (const Course& c : courses) {
        // The text is longer than the opening bracket once a course has been written, so the comma
        // precedes each course but the first.
        json += (json.size() > 1 ? "," : "");
        json += "{\"key\":" + quote(c.key) + ",\"name_ru\":" + quote(c.name) +
                ",\"short_desc\":" + quote(c.shortDesc) + ",\"full_desc\":" + quote(c.fullDesc) +
                countMember("lessons", c.lessons) + countMember("atoms", c.atoms) +
                countMember("tests", c.tests) + countMember("hours", c.hours) +
                ",\"progress\":" + std::to_string(c.progress) +
                ",\"short_preview_title\":" + quote("Уровень " + c.key) +
                ",\"short_preview_subtitle\":" + quote("Подзаголовок " + c.key) +
                ",\"not_show_on_start\":" + (c.hidden ? "true" : "false") + "}";
    }
    json += "]";
    ApiManager* api = ApiManager::getInstance();
    api->saveCourseListData(json);
    api->requestCourseList([] {}, [] {});
}

void CourseCatalogueFixture::holdThemes(const std::string& key, const std::vector<Theme>& themes) {
    std::string json = "{\"blocks\":[";
    for (size_t t = 0; t < themes.size(); ++t) {
        const Theme& theme = themes[t];
        json += (t > 0 ? "," : "");
        json += "{\"n\":" + std::to_string(theme.n) + ",\"title\":" + quote(theme.title) +
                ",\"lessons\":[";
        for (size_t i = 0; i < theme.lessons.size(); ++i) {
            const int id = theme.lessons[i];
            // An id in completedOnServer that is not among the theme's lessons has no effect.
            const bool completed =
                std::find(theme.completedOnServer.begin(), theme.completedOnServer.end(), id) !=
                theme.completedOnServer.end();
            json += (i > 0 ? "," : "");
            // `num` counts from 1, and the last lesson of a theme gets is_test 2: three lessons
            // carry 0, 0, 2.
            json += "{\"lesson_id\":" + std::to_string(id) + ",\"lesson_name\":\"Урок\"" +
                    ",\"num\":\"" + std::to_string(i + 1) +
                    "\",\"is_test\":" + (i + 1 == theme.lessons.size() ? "2" : "0") +
                    (completed ? ",\"completed_rank\":0.9" : "") + "}";
        }
        json += "]}";
    }
    json += "]}";
    ApiManager* api = ApiManager::getInstance();
    api->saveCourseData(json, key);
    api->requestCourse(
        key, [] {}, [] {});
}

void CourseCatalogueFixture::swipe(const engine::Vec2& from, const engine::Vec2& to) {
    constexpr int kMoves = 10;
    engine().touchDown(from);
    engine().advanceFrames(1);
    for (int i = 1; i <= kMoves; ++i) {
        // The tenth move lands exactly on `to`, so the finger is lifted where it already is. The
        // frame after each move lets the scroll view see a drag and not one jump.
        engine().touchMove(from + (to - from) * (static_cast<float>(i) / kMoves));
        engine().advanceFrames(1);
    }
    engine().touchUp(to);
    engine().advanceFrames(1);
}

bool CourseCatalogueFixture::tapText(const engine::Node& root, const std::string& text) {
    engine::Node* node = findText(root, text);
    if (node == nullptr) {
        return false;
    }
    engine().tap(centreOf(*node));
    // Runs the frame in which a screen change caused by the tap takes effect. `root` and `node`
    // may be gone afterwards.
    engine().advanceFrames(1);
    return true;
}

std::vector<std::string> CourseCatalogueFixture::textsNamed(const engine::Node& root,
                                                            const std::string& name) {
    std::vector<std::string> texts;
    collectNamed(root, name, texts);
    return texts;
}
