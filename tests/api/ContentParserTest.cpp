/*
 * Checks how ApiManager's static parse functions turn JSON into course, lesson, user and config
 * records, and how api_json reads and writes raw text. The inputs are literals inside the tests,
 * so no server or writable folder is involved. JSON text goes through parsed() into a rapidjson
 * document, a parse function builds a record from it, and the tests compare fields of that record.
 * Single-field rules sit in one table whose rows share a reader signature, while lists, exercise
 * expansion and the JSON helpers have tests of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "api/ApiManager.h"
#include "api/JsonRead.h"

namespace {

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so need a void
// function. After bad JSON the test therefore carries on with whatever the document holds, and the
// input is printed with the failure. Values live in memory owned by the document, so it must
// outlive any reference into it.
rapidjson::Document parsed(const std::string& json) {
    rapidjson::Document document;
    EXPECT_TRUE(api_json::parseDocument(json, document)) << json;
    return document;
}

// Stream formatting drops trailing zeros, so 0.5 reads "0.5" where std::to_string would give
// "0.500000". An infinite float prints as "inf", which one row of the table relies on.
std::string text(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// One acceptance case: a JSON object, the field read out of the record parsed from it (as
// text), and what the field must hold.
struct Case {
    std::string json;
    // A label for the failure trace; the choice of member is made by read, so changing this text
    // does not change what is checked.
    std::string field;
    // One signature for all record types: the wrappers below hide which parse function runs and
    // what it returns.
    std::function<std::string(const rapidjson::Value&)> read;
    std::string expected;
};

// Takes a std::function so that a lambda written with auto& gets a fixed parameter type. The
// getter is captured by copy because the returned lambda outlives this call. The parsed record is
// a temporary, which is fine as the getter hands back a string by value. The wrappers that follow
// work the same way for their own record types.
auto preview(std::function<std::string(const CoursePreviewInfo&)> get) {
    return [get](const rapidjson::Value& v) { return get(ApiManager::parseCoursePreviewInfo(v)); };
}
auto entry(std::function<std::string(const CourseBlockLesson&)> get) {
    return [get](const rapidjson::Value& v) { return get(ApiManager::parseCourseBlockLesson(v)); };
}
auto block(std::function<std::string(const CourseBlock&)> get) {
    return [get](const rapidjson::Value& v) { return get(ApiManager::parseCourseBlock(v)); };
}
auto lesson(std::function<std::string(const Lesson&)> get) {
    return [get](const rapidjson::Value& v) { return get(ApiManager::parseLesson(v)); };
}
auto knowledge(std::function<std::string(const LessonKnowledge&)> get) {
    return [get](const rapidjson::Value& v) { return get(ApiManager::parseLessonKnowledge(v)); };
}
auto config(std::function<std::string(const TeacherConfig&)> get) {
    return [get](const rapidjson::Value& v) { return get(ApiManager::parseTeacherConfig(v)); };
}
auto user(std::function<std::string(const TeacherUserInfo&)> get) {
    return [get](const rapidjson::Value& v) { return get(ApiManager::parseTeacherUserInfo(v)); };
}

TEST(ContentParserTest, AcceptsEachMemberOnlyInItsKind) {
    // Capped above but not below: 250 becomes 100, while -5 stays. A string or 50.0, which
    // rapidjson holds as a double, leaves the default 0.
    const auto progress = preview([](auto& r) { return std::to_string(r.progress); });
    // Falls back to -1, so an unreadable count differs from a real 0. 3000000000 is refused
    // because it exceeds the 32-bit maximum 2147483647, not wrapped or clamped.
    const auto lessonsCount = preview([](auto& r) { return std::to_string(r.lessons); });
    const auto key = preview([](auto& r) { return r.key; });
    const auto notShown = preview([](auto& r) { return flag(r.not_show_on_start); });
    // Expected as a string; the bare number 57 gives -1. Text is read up to the first non-digit
    // after optional spaces and sign, so "12abc" gives 12 and "abc" gives 0, not -1. Too large a
    // value saturates at 2147483647.
    const auto lessonId = lesson([](auto& r) { return std::to_string(r.id); });
    const auto lessonNum = lesson([](auto& r) { return std::to_string(r.num); });
    const auto lessonRank = lesson([](auto& r) { return text(r.completed_rank); });
    // Needs a number written with a fraction or exponent: 3 leaves 0, while 3.0 and 25e-1 are
    // read. 1e300 fits a double but not a float, hence "inf".
    const auto boardSec = knowledge([](auto& r) { return text(r.board_text1_appear_sec); });
    // Accepts both 2 and 2.5, with -1 when absent or a string. For a repeated member the first one
    // decides, even if its kind is wrong: "x" followed by 0.5 still gives -1.
    const auto entryRank = entry([](auto& r) { return text(r.completed_rank); });
    // True for the string "1"; the number 1 and the literal true both count as false.
    const auto talk = entry([](auto& r) { return flag(r.is_talk); });
    // Defaults to true, so an entry is open only when the JSON holds a real false; the string
    // "false" leaves it blocked.
    const auto blocked = entry([](auto& r) { return flag(r.is_blocked); });
    // Joins the number and the three flags so one comparison covers them all: "1falsetruefalse"
    // means is_test 1 with only isTest set. A missing or mistyped member also leaves is_test at 0,
    // but with no flag set, which sets it apart from an explicit 0, where isLesson is true.
    const auto kind = entry([](auto& r) {
        return std::to_string(r.is_test) + flag(r.isLesson) + flag(r.isTest) + flag(r.isExam);
    });
    const auto lessonKind = lesson([](auto& r) {
        return std::to_string(r.is_test) + flag(r.isLesson) + flag(r.isTest) + flag(r.isExam);
    });
    const auto title = block([](auto& r) { return r.title; });
    // Read from a string, with 43200 as the default, which the bare number 100 does not replace.
    // The param(...) form naming android yields its last argument, here 60.
    const auto cooldown = config([](auto& r) { return std::to_string(r.RTA_Cooldown); });
    // On unless the string "0" arrives; a JSON false is the wrong kind and leaves it true.
    const auto show = config([](auto& r) { return flag(r.RTA_Show); });
    // Plain text is kept as is, while a param(...) form naming ios gives an empty string.
    const auto minVersion = config([](auto& r) { return r.MinVersion; });
    // The reverse of Lesson.id: here a number is required and the string "77" gives -1.
    const auto userId = user([](auto& r) { return std::to_string(r.ID); });
    // The member is flat in the JSON but lands in the nested stats record.
    const auto city = user([](auto& r) { return r.stats.city; });
    const auto admin = user([](auto& r) { return flag(r.is_admin); });

    const std::vector<Case> cases = {
        {R"({"progress": 250})", "progress", progress, "100"},
        {R"({"progress": 100})", "progress", progress, "100"},
        {R"({"progress": -5})", "progress", progress, "-5"},
        {R"({"progress": "50"})", "progress", progress, "0"},
        {R"({"progress": 50.0})", "progress", progress, "0"},
        {R"({"lessons": 12})", "lessons", lessonsCount, "12"},
        {R"({"lessons": 3.5})", "lessons", lessonsCount, "-1"},
        {R"({"lessons": 3000000000})", "lessons", lessonsCount, "-1"},
        {R"({"lessons": "12"})", "lessons", lessonsCount, "-1"},
        {R"({"lessons": null})", "lessons", lessonsCount, "-1"},
        {R"({"key": "a1"})", "key", key, "a1"},
        {R"({"key": 5})", "key", key, ""},
        {R"({"key": "\u0418\u0432\u0430\u043d"})", "key", key, "Иван"},
        {R"({"not_show_on_start": true})", "not_show_on_start", notShown, "true"},
        {R"({"not_show_on_start": 1})", "not_show_on_start", notShown, "false"},
        {R"({"id": "57"})", "Lesson.id", lessonId, "57"},
        {R"({"id": 57})", "Lesson.id", lessonId, "-1"},
        {R"({"id": "12abc"})", "Lesson.id", lessonId, "12"},
        {R"({"id": "  -3"})", "Lesson.id", lessonId, "-3"},
        {R"({"id": "abc"})", "Lesson.id", lessonId, "0"},
        {R"({"id": "99999999999"})", "Lesson.id", lessonId, "2147483647"},
        {R"({"num": "7"})", "Lesson.num", lessonNum, "7"},
        {R"({"completed_rank": 2})", "Lesson.completed_rank", lessonRank, "2"},
        {R"({"completed_rank": 0.5})", "Lesson.completed_rank", lessonRank, "0.5"},
        {R"({"board_text1_appear_sec": 3})", "board_text1_appear_sec", boardSec, "0"},
        {R"({"board_text1_appear_sec": 3.0})", "board_text1_appear_sec", boardSec, "3"},
        {R"({"board_text1_appear_sec": 25e-1})", "board_text1_appear_sec", boardSec, "2.5"},
        {R"({"board_text1_appear_sec": "3.0"})", "board_text1_appear_sec", boardSec, "0"},
        {R"({"board_text1_appear_sec": 1e300})", "board_text1_appear_sec", boardSec, "inf"},
        {R"({"completed_rank": 2})", "entry.completed_rank", entryRank, "2"},
        {R"({"completed_rank": 2.5})", "entry.completed_rank", entryRank, "2.5"},
        {R"({"completed_rank": "2"})", "entry.completed_rank", entryRank, "-1"},
        {R"({})", "entry.completed_rank", entryRank, "-1"},
        {R"({"completed_rank": 1, "completed_rank": 0.5})", "entry.completed_rank", entryRank, "1"},
        {R"({"completed_rank": "x", "completed_rank": 0.5})", "entry.completed_rank", entryRank,
         "-1"},
        {R"({"is_blocked": false, "is_test": 2, "completed_rank": 0.5, "lesson_id": 3})",
         "entry.completed_rank", entryRank, "0.5"},
        {R"({"is_talk": "1"})", "is_talk", talk, "true"},
        {R"({"is_talk": 1})", "is_talk", talk, "false"},
        {R"({"is_talk": "0"})", "is_talk", talk, "false"},
        {R"({"is_talk": true})", "is_talk", talk, "false"},
        {R"({})", "is_blocked", blocked, "true"},
        {R"({"is_blocked": false})", "is_blocked", blocked, "false"},
        {R"({"is_blocked": "false"})", "is_blocked", blocked, "true"},
        {R"({})", "is_test", kind, "0falsefalsefalse"},
        {R"({"is_test": 0})", "is_test", kind, "0truefalsefalse"},
        {R"({"is_test": 1})", "is_test", kind, "1falsetruefalse"},
        {R"({"is_test": 2})", "is_test", kind, "2falsefalsetrue"},
        {R"({"is_test": "1"})", "is_test", kind, "0falsefalsefalse"},
        {R"({"is_test": 2})", "Lesson.is_test", lessonKind, "2falsefalsetrue"},
        {R"({"title": "Тема"})", "title", title, "Тема"},
        {R"({"title": "Первая", "n": 1, "title": "Вторая"})", "title", title, "Первая"},
        {R"({"RTA_Cooldown": "100"})", "RTA_Cooldown", cooldown, "100"},
        {R"({"RTA_Cooldown": 100})", "RTA_Cooldown", cooldown, "43200"},
        {R"j({"RTA_Cooldown": "param(android,all,60)"})j", "RTA_Cooldown", cooldown, "60"},
        {R"({})", "RTA_Show", show, "true"},
        {R"({"RTA_Show": "0"})", "RTA_Show", show, "false"},
        {R"({"RTA_Show": false})", "RTA_Show", show, "true"},
        {R"({"MinVersion": "2.0.1"})", "MinVersion", minVersion, "2.0.1"},
        {R"j({"MinVersion": "param(ios,all,9.9)"})j", "MinVersion", minVersion, ""},
        {R"({"ID": 77})", "ID", userId, "77"},
        {R"({"ID": "77"})", "ID", userId, "-1"},
        {R"({"city": "Москва"})", "stats.city", city, "Москва"},
        {R"({"is_admin": true})", "is_admin", admin, "true"},
    };
    for (const auto& c : cases) {
        // Names the row in any failure below; the trace ends with the iteration, so rows do not
        // mix.
        SCOPED_TRACE(c.field + " from " + c.json);
        const auto document = parsed(c.json);
        // EXPECT rather than ASSERT, so a failing row does not stop the rest of the table.
        EXPECT_EQ(c.read(document), c.expected);
    }
}

// Of five elements two survive: the number, the object without a key and the one with an empty key
// are dropped, and the order of the rest is kept.
TEST(ContentParserTest, CourseListDropsEntriesWithoutKeyAndNonObjects) {
    const auto document =
        parsed(R"([{"key": "a1", "name_ru": "Начальный"}, 5, {"name_ru": "без ключа"},
                   {"key": ""}, {"key": "b2"}])");
    const auto list = ApiManager::parseCourseList(document);
    // Stops the test on a wrong size, since indexing past the end of the vector is undefined
    // behaviour.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, "a1");
    EXPECT_EQ(list[0].name_ru, "Начальный");
    EXPECT_EQ(list[1].key, "b2");
}

// The course key comes from the argument, not from the JSON. Non-objects are skipped at both
// levels (null among themes, "x" among lessons), and a theme without lessons stays, with an empty
// list.
TEST(ContentParserTest, CourseKeepsThemeAndLessonOrderAndSkipsNonObjects) {
    const auto document = parsed(R"([{"n": 1, "lessons": [{"lesson_id": 10}, "x",
                                       {"lesson_id": 11}]}, null, {"n": 2}])");
    const auto course = ApiManager::parseCourseInfo(document, "a1");
    EXPECT_EQ(course.key, "a1");
    ASSERT_EQ(course.blocks.size(), 2u);
    ASSERT_EQ(course.blocks[0].lessons.size(), 2u);
    EXPECT_EQ(course.blocks[0].lessons[0].lesson_id, 10);
    EXPECT_EQ(course.blocks[0].lessons[1].lesson_id, 11);
    EXPECT_EQ(course.blocks[1].n, 2);
    EXPECT_TRUE(course.blocks[1].lessons.empty());
}

// The two lists filter differently: a knowledge needs an id, whereas an empty word object is kept
// and just the non-object 3 goes, leaving two words.
TEST(ContentParserTest, LessonDropsKnowledgesWithoutIdAndKeepsEveryWord) {
    const auto document = parsed(R"({"id": "5", "knowledges": [{"id": "1"}, {"video_url": "v"},
                                       {"id": "2"}], "words": [{"word_en": "cat"}, {}, 3]})");
    const auto result = ApiManager::parseLesson(document);
    ASSERT_EQ(result.knowledges.size(), 2u);
    EXPECT_EQ(result.knowledges[0].id, 1);
    EXPECT_EQ(result.knowledges[1].id, 2);
    ASSERT_EQ(result.words.size(), 2u);
    EXPECT_EQ(result.words[0].word_en, "cat");
}

// Expansion of the exercise items of one knowledge.
class TestExpansionTest : public ::testing::Test {
protected:
    static std::vector<LessonKnowledgeTest> expand(const std::string& element) {
        // The temporary document lives until the end of this full expression, so it is still there
        // while the parser reads it.
        return ApiManager::parseLessonKnowledgeTest(parsed(element));
    }
};

// The items are found in data under the name given by type, so "other" is ignored. Shared fields
// are copied into every record, and data holds the item as compact JSON; a string item therefore
// keeps its quotes.
TEST_F(TestExpansionTest, EveryItemOfTheTypeBecomesOneRecord) {
    const auto tests = expand(R"({"id": "9", "type": "zintra", "question": "Соберите",
        "data": {"zintra": [{"a": 1}, {"b": [1, 2]}, "s"], "other": [1]}})");
    ASSERT_EQ(tests.size(), 3u);
    for (const auto& test : tests) {
        EXPECT_EQ(test.id, 9);
        EXPECT_EQ(test.type, "zintra");
        EXPECT_EQ(test.question, "Соберите");
    }
    EXPECT_EQ(tests[0].data, R"({"a":1})");
    EXPECT_EQ(tests[1].data, R"({"b":[1,2]})");
    EXPECT_EQ(tests[2].data, R"("s")");
}

// Without usable items the exercise still yields a record, so its id is not lost; empty data marks
// the case.
TEST_F(TestExpansionTest, EmptyMissingOrWrongItemsGiveOneRecordWithoutData) {
    for (const std::string element :
         {R"({"id": "9", "type": "zintra", "data": {"zintra": []}})",
          R"({"id": "9", "type": "zintra", "data": {"zintra": {"a": 1}}})",
          R"({"id": "9", "type": "zintra", "data": {"other": [1]}})",
          R"({"id": "9", "type": "zintra", "data": "text"})", R"({"id": "9", "type": "zintra"})"}) {
        SCOPED_TRACE(element);
        const auto tests = expand(element);
        ASSERT_EQ(tests.size(), 1u);
        EXPECT_EQ(tests[0].id, 9);
        EXPECT_EQ(tests[0].data, "");
    }
}

// The numeric id 9 counts as missing because ids are read from strings. The check wins over the
// items: two items without an id give no records, not two.
TEST_F(TestExpansionTest, RecordsWithoutIdAreDropped) {
    EXPECT_TRUE(expand(R"({"type": "zintra", "data": {"zintra": [1, 2]}})").empty());
    EXPECT_TRUE(expand(R"({"id": 9, "type": "zintra"})").empty());
}

// With big_text the type, text and voice fields differ from the ordinary path: records get
// "select_text" instead of "big", and "Long text" replaces the element's own "own". Lists under
// other names in tests add nothing.
TEST_F(TestExpansionTest, BigTextTestYieldsOneRecordPerItemWithTheSharedText) {
    const auto tests = expand(R"({"id": "4", "type": "big", "text": "own", "data": {"big_text": {
        "text": "Long text", "voice_url": "http://v/1.m4a", "text_voice": "on",
        "tests": {"select_text": [{"q": "a"}, {"q": "b"}], "ignored": [{"q": "c"}]}}}})");
    ASSERT_EQ(tests.size(), 2u);
    for (const auto& test : tests) {
        EXPECT_EQ(test.id, 4);
        EXPECT_EQ(test.type, "select_text");
        EXPECT_EQ(test.text, "Long text");
        EXPECT_EQ(test.voice_url, "http://v/1.m4a");
        EXPECT_TRUE(test.text_voice);
    }
    EXPECT_EQ(tests[0].data, R"({"q":"a"})");
    EXPECT_EQ(tests[1].data, R"({"q":"b"})");
}

// Unlike an ordinary exercise, which falls back to one record with empty data, a big_text without
// a select_text array gives no record even though the id is valid.
TEST_F(TestExpansionTest, BigTextWithoutItemArrayYieldsNothing) {
    for (const std::string element :
         {R"({"id": "4", "data": {"big_text": {"tests": {"select_text": {"q": 1}}}}})",
          R"({"id": "4", "data": {"big_text": {"tests": {}}}})",
          R"({"id": "4", "data": {"big_text": {"tests": [[1]]}}})"}) {
        SCOPED_TRACE(element);
        EXPECT_TRUE(expand(element).empty());
    }
}

// A null big_text does not select the shared-text path: items come from the list named by type,
// and text_voice is read from the element itself.
TEST_F(TestExpansionTest, NullBigTextIsAnOrdinaryTest) {
    const auto tests = expand(R"({"id": "4", "type": "t", "text_voice": "on",
        "data": {"big_text": null, "t": [1]}})");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].data, "1");
    EXPECT_TRUE(tests[0].text_voice);
}

TEST(JsonReadTest, CompactTextKeepsMemberOrderAndEscapes) {
    const auto document = parsed(R"({ "z" : 1, "a" : [ "x\"y", "\u0001", "Привет" ], "m": {} })");
    EXPECT_EQ(api_json::compactJson(document),
              "{\"z\":1,\"a\":[\"x\\\"y\",\"\\u0001\","
              "\"Привет\"],\"m\":{}}");
}

TEST(JsonReadTest, RefusesTooDeepNestingAndTrailingGarbage) {
    rapidjson::Document document;
    // So long a run of opening brackets must come back as a plain false instead of exhausting the
    // stack, while 200 closed levels must still be accepted.
    const std::string deep(100000, '[');
    EXPECT_FALSE(api_json::parseDocument(deep, document));
    const std::string ok = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(api_json::parseDocument(ok, document));
    // Brackets inside strings are text and must not count as nesting.
    EXPECT_TRUE(api_json::parseDocument(R"(["[[[[", "{{{{"])", document));
    EXPECT_FALSE(api_json::parseDocument("{} x", document));
    // Empty input is a failure, not an empty document.
    EXPECT_FALSE(api_json::parseDocument("", document));
}

}  // namespace
