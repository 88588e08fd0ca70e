/*
 * Prepares the lesson list that the catalogue tests work on and builds the lesson documents they
 * cache. SetUp() starts the screen environment, registers a probe for the lesson scene and loads a
 * fixed course into ApiManager. A test then picks a theme with openTheme(), stores popup content
 * with cacheLesson(), and examines cards through card() and showsPicture(). The course has to be
 * loaded before a theme is opened, because the list is built from it.
 */
#include "LessonListFixture.h"

#include <gtest/gtest.h>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "catalogue/LessonList.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "progress/LessonHelper.h"

namespace {

// Id, num and position do not match: lesson 10 stands fourth with num 4, lesson 4 follows with num
// 5, and num 6 occurs in two themes. Code that confuses them picks the wrong lesson. Optional
// fields are missing in places: lesson 6 has no is_blocked, only lessons 1 and 2 have
// knowledge_count, and only lesson 9 has completed_rank.
const char* const kCourseJson = R"({"blocks": [
  {"n": 0, "title": "Первая тема", "lessons": [
    {"lesson_id": 1, "num": "1", "lesson_name": "Привет", "grammar": "Hello, goodbye",
     "is_test": 0, "is_talk": "0", "is_blocked": false, "knowledge_count": 4},
    {"lesson_id": 2, "num": "2", "lesson_name": "Как дела?", "grammar": "How are you?",
     "is_test": 0, "is_talk": "0", "is_blocked": false, "knowledge_count": 2},
    {"lesson_id": 3, "num": "3", "lesson_name": "Разговор", "grammar": "Практика",
     "is_test": 0, "is_talk": "1", "is_blocked": false},
    {"lesson_id": 10, "num": "4", "lesson_name": "После разговора", "grammar": "See you!",
     "is_test": 0, "is_talk": "0", "is_blocked": false},
    {"lesson_id": 4, "num": "5", "lesson_name": "Тест темы", "grammar": "Всё о приветствиях",
     "is_test": 1, "is_talk": "0", "is_blocked": false},
    {"lesson_id": 5, "num": "6", "lesson_name": "Экзамен темы", "grammar": "Всё сразу",
     "is_test": 2, "is_talk": "0", "is_blocked": false}]},
  {"n": 1, "title": "Вторая тема", "lessons": [
    {"lesson_id": 6, "num": "6", "lesson_name": "Семья", "grammar": "mother, father",
     "is_test": 0, "is_talk": "0"},
    {"lesson_id": 9, "num": "9", "lesson_name": "Дом", "grammar": "house, home",
     "is_test": 0, "is_talk": "0", "is_blocked": false, "completed_rank": 0.65},
    {"lesson_id": 7, "num": "7", "lesson_name": "Экзамен второй темы", "grammar": "family",
     "is_test": 2, "is_talk": "0", "is_blocked": false}]},
  {"n": 2, "title": "Третья тема", "lessons": [
    {"lesson_id": 8, "num": "8", "lesson_name": "Экзамен третьей темы", "grammar": "",
     "is_test": 2, "is_talk": "0", "is_blocked": false}]}]})";

}  // namespace

void LessonListFixture::SetUp() {
    ScreenTestEnvironment::SetUp();
    buildBaseScene();
    // Tests that leave the list check just the scene type and the stored progress, so a probe is
    // enough as the destination.
    registerProbeScene(SceneType::LessonVideoScene);
    LessonHelper::setCurrentCourseKEY(kCourse);
    // A static that outlives a test; a true value left by one would otherwise leak into the next.
    LessonHelper::_test_flag = false;
    loadCourse(kCourse, kCourseJson);
}

void LessonListFixture::loadCourse(const std::string& key, const std::string& json) {
    auto* api = ApiManager::getInstance();
    api->saveCourseData(json, key);
    // The course saved above is what this request is meant to pick up. Both callbacks are empty
    // because the result is checked directly on the next line, so the course has to be parsed
    // before the call returns.
    api->requestCourse(
        key, [] {}, [] {}, false);
    // ASSERT returns from this function only, so a caller carries on after a failure, although the
    // test is marked as failed.
    ASSERT_FALSE(api->getCourseInfo(key).blocks.empty());
}

void LessonListFixture::cacheLesson(int id, const std::string& json) {
    // The document is filed under the id passed here, which should match the one inside the JSON.
    ApiManager::getInstance()->saveLessonData(json, id);
}

// The id doubles as num, and both are quoted strings, while published, is_test and duration are
// bare numbers. With 1, 0, 1, 61 the result has "id": "1", "published": 1, "is_test": 0 and
// "duration": 61. The name, description and six words are the same for any id.
std::string LessonListFixture::lessonDocument(int id, int isTest, int published, int duration) {
    return R"({"id": ")" + std::to_string(id) + R"(", "num": ")" + std::to_string(id) +
           R"(", "name_ru": "Привет", "published": )" + std::to_string(published) +
           R"(, "is_test": )" + std::to_string(isTest) + R"(, "duration": )" +
           std::to_string(duration) + R"(, "teacher": "Анна", "teacher_img": "",
  "description": "Учимся <c1>здороваться</c1> и <c2>прощаться</c2>: hello, goodbye, good morning.",
  "words": [{"word_en": "hello", "word_ru": "привет"}, {"word_en": "goodbye", "word_ru": "пока"},
            {"word_en": "good morning", "word_ru": "доброе утро"},
            {"word_en": "good evening", "word_ru": "добрый вечер"},
            {"word_en": "name", "word_ru": "имя"}, {"word_en": "friend", "word_ru": "друг"}]})";
}

// Makes lesson 1 as tall as a test needs: sentences lengthens the description and words fills the
// word list. Words are inserted unescaped, so they must not contain quotes or backslashes.
std::string LessonListFixture::lessonWithWords(int sentences,
                                               const std::vector<std::string>& words) {
    std::string description;
    for (int i = 0; i < sentences; ++i) {
        description += "Учимся <c1>здороваться</c1> и прощаться: hello, goodbye. ";
    }
    std::string list;
    for (const std::string& word : words) {
        // The comma goes before each entry but the first, which leaves no trailing comma; no words
        // at all give an empty array. The std::string is needed because two character literals
        // cannot be added.
        list += (list.empty() ? "" : ",") + std::string(R"({"word_en": ")") + word +
                R"(", "word_ru": "слово"})";
    }
    return R"({"id": "1", "num": "1", "name_ru": "Привет", "published": 1, "is_test": 0,
      "duration": 305, "teacher": "Анна", "teacher_img": "", "description": ")" +
           description + R"(", "words": [)" + list + "]}";
}

void LessonListFixture::openTheme(int theme) {
    // The theme is the block's n, from 0 to 2 in this course. It is set before the scene is
    // replaced so that the new list opens on it.
    LessonHelper::setCurrentCategoryN(kCourse, theme);
    SceneManager::replaceScene(SceneType::LessonList);
    engine().advanceFrames(2);
}

engine::Node* LessonListFixture::card(int lessonId) {
    // Gives null when another scene is current, for example after a popup button has led to the
    // lesson.
    auto* list = dynamic_cast<LessonList*>(SceneManager::getCurrScene());
    if (list == nullptr) {
        return nullptr;
    }
    // Cards are tagged with the lesson id, not with the num shown to the user.
    return list->getScrollView()->getInnerContainer()->getChildByTag(lessonId);
}

bool LessonListFixture::showsPicture(const engine::Node* node, const std::string& name) {
    // The cache returns one shared texture per picture name, so comparing pointers is enough to
    // recognise the picture.
    const auto texture = engine::TextureCache::getInstance().addImage(name);
    // A picture that fails to load must give false. Otherwise its null texture would equal that of
    // a sprite that has none.
    if (node == nullptr || !texture) {
        return false;
    }
    if (const auto* sprite = dynamic_cast<const engine::Sprite*>(node)) {
        return sprite->getTexture() == texture;
    }
    if (const auto* picture = dynamic_cast<const engine::Scale9Sprite*>(node)) {
        // The frame may be null, so it is tested before its texture is read.
        return picture->getSpriteFrame() && picture->getSpriteFrame()->getTexture() == texture;
    }
    return false;
}
