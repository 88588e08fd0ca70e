/*
 * Checks the course, lesson and word documents, and how their endpoints treat unknown and
 * malformed input. The two are kept apart: a well-formed request for something that does not exist
 * gets an object without the usual members, while a value that cannot be read gets status 400 with
 * an error code. Media paths inside the documents have to come out as full addresses.
 */
#include "EndpointTest.h"

namespace server_testing {
namespace {

using ContentEndpointsTest = EndpointTest;

TEST_F(ContentEndpointsTest, CourseListRewritesMediaPathsToTheServersAddress) {
    const auto list = getJson("/api/teacher/get_level_list.php");
    ASSERT_TRUE(list.IsArray());
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_STREQ(list[0]["key"].GetString(), "a1");
    EXPECT_EQ(std::string(list[0]["picture"].GetString()), url("/media/pictures/a1.png"));
    EXPECT_TRUE(list[1]["not_show_on_start"].GetBool());
    EXPECT_EQ(list[0]["progress"].GetInt(), 0);
}

// Starts a server of its own, because the public URL is passed in when the server is constructed.
TEST(ContentPublicUrlTest, MediaPathsUseTheConfiguredPublicUrl) {
    CourseFixture course;
    RunningServer server(course, {.publicUrl = "https://cdn.example.com/zintra"});
    HttpClient http;
    const auto lesson = http.get(server.url() + "/api/teacher/get_lesson.php?id=12");
    // Searches the raw text, so it also pins that slashes are written unescaped and that the
    // /zintra part of the public URL stays in front of /media.
    EXPECT_NE(lesson.body.find(R"("video_url":"https://cdn.example.com/zintra/media/video/v.mp4")"),
              std::string::npos)
        << lesson.body;
}

TEST_F(ContentEndpointsTest, CourseDocumentCarriesConfigButNoUserWhenSignedOut) {
    const auto level = getJson("/api/teacher/get_level.php?level=a1");
    ASSERT_TRUE(level.IsObject());
    ASSERT_TRUE(level["blocks"].IsArray());
    EXPECT_EQ(level["blocks"][0]["lessons"].Size(), 3u);
    // Config values are strings even where they hold numbers, so GetInt() would not work on them.
    EXPECT_STREQ(level["config"]["RTA_Cooldown"].GetString(), "43200");
    EXPECT_STREQ(level["config"]["RTA_Show"].GetString(), "1");
    EXPECT_STREQ(level["config"]["MinVersion"].GetString(), "");
    EXPECT_FALSE(level.HasMember("user"));
    // A rank written in the source is not anyone's result.
    EXPECT_FALSE(lessonEntry("a1", 12).HasMember("completed_rank"));
}

TEST_F(ContentEndpointsTest, UnknownCourseAnswersAnObjectWithoutBlocksButKeepsTheUser) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    // None of these may reach a course. "..%2Flevels%2Fa1" decodes to "../levels/a1", which as a
    // file path could lead back to a real one, and "a1%00" must not be cut at the zero byte and
    // taken for "a1".
    for (const char* key : {"zz", "..%2Flevels%2Fa1", "a1.json", "%2Fetc%2Fpasswd", "a1%00"}) {
        SCOPED_TRACE(key);
        const auto level = getJson(std::string("/api/teacher/get_level.php?level=") + key);
        ASSERT_TRUE(level.IsObject());
        EXPECT_FALSE(level.HasMember("blocks"));
        EXPECT_TRUE(level["config"].IsObject());
        // Without "user" the app would sign the learner out.
        ASSERT_TRUE(level.HasMember("user"));
        EXPECT_STREQ(level["user"]["user_email"].GetString(), "demo@example.com");
    }
}

TEST_F(ContentEndpointsTest, LessonDocumentAndUnknownLesson) {
    const auto lesson = getJson("/api/teacher/get_lesson.php?id=12");
    ASSERT_TRUE(lesson.IsObject());
    EXPECT_STREQ(lesson["id"].GetString(), "12");
    EXPECT_EQ(std::string(lesson["knowledges"][0]["video_url"].GetString()),
              url("/media/video/v.mp4"));
    // This path lies several arrays and objects deep, so the rewriting has to go through the whole
    // document, not just its top members.
    EXPECT_EQ(
        std::string(
            lesson["knowledges"][1]["test"][0]["data"]["zintras"][0]["voice_url"].GetString()),
        url("/media/sounds/hello.m4a"));

    // 999 is a proper number that no lesson has, hence status 200; "abc" as an id gets 400 in the
    // malformed cases below.
    const auto unknown = get("/api/teacher/get_lesson.php?id=999");
    EXPECT_EQ(unknown.status, 200);
    const auto document = json(unknown);
    ASSERT_TRUE(document.IsObject());
    EXPECT_FALSE(document.HasMember("id"));
}

TEST_F(ContentEndpointsTest, WordLookupIgnoresCaseAndAnswersUnknownWordsWithoutARecord) {
    const auto word = getJson("/api/teacher/get_word.php?word=HeLLo");
    ASSERT_TRUE(word.IsObject());
    EXPECT_STREQ(word["word_ru"].GetString(), "привет");
    EXPECT_EQ(std::string(word["slow"].GetString()), url("/media/sounds/hello.m4a"));

    // The Cyrillic letters have to be percent-encoded to travel in a query.
    const auto unknown = getJson("/api/teacher/get_word.php?word=" + curlEscaped("ёж"));
    ASSERT_TRUE(unknown.IsObject());
    EXPECT_FALSE(unknown.HasMember("word_en"));
}

TEST_F(ContentEndpointsTest, ProbeNamesTheServer) {
    const auto probe = getJson("/api/server.php");
    EXPECT_TRUE(probe["result"].GetBool());
    EXPECT_STREQ(probe["server"].GetString(), "zintra-server");
}

TEST_F(ContentEndpointsTest, MalformedOrMissingQueryValuesAnswer400AndTheServerGoesOn) {
    // Numbers have to be valid as a whole: "12abc" is refused although lesson 12 exists, and
    // "0.5x" although it starts with a rank. 99999999999999 does not fit a 32-bit id, and 1e999 is
    // beyond the range of a double. Some rows leave out a required parameter, others give it a
    // value outside the accepted set, such as "myspace".
    const char* cases[] = {
        "/api/teacher/get_level.php",
        "/api/teacher/get_level.php?level=",
        "/api/teacher/get_lesson.php",
        "/api/teacher/get_lesson.php?id=abc",
        "/api/teacher/get_lesson.php?id=12abc",
        "/api/teacher/get_lesson.php?id=99999999999999",
        "/api/teacher/get_lesson.php?id=%00",
        "/api/teacher/get_word.php",
        "/api/teacher/talk_skip.php?lesson=x",
        "/api/teacher/sync.php",
        "/api/teacher/sync.php?atom_id=1021",
        "/api/teacher/sync.php?atom_id=x&completed_rank=1",
        "/api/teacher/sync.php?atom_id=0&completed_rank=1",
        "/api/teacher/sync.php?atom_id=1021&completed_rank=nan",
        "/api/teacher/sync.php?atom_id=1021&completed_rank=1e999",
        "/api/teacher/sync.php?atom_id=1021&completed_rank=0.5x",
        "/api/auth.php",
        "/api/auth.php?email=not-base64!&password=AAAA",
        "/api/auth.php?network=myspace&access_token=t&sig=s",
        "/api/auth.php?network=vk&sig=s",
        "/api/apps/pass_recovery.php",
        "/api/apps/pass_recovery.php?login=%25%25",
        "/signin?action=delete",
        "/api/teacher/get_lesson.php?id=1%27%20OR%20%271%27=%271",
    };
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        const auto reply = get(path);
        EXPECT_EQ(reply.status, 400);
        const auto document = json(reply);
        ASSERT_TRUE(document.IsObject());
        EXPECT_TRUE(document.HasMember("error"));
        EXPECT_TRUE(document.HasMember("error_code"));
        // An error reply must not carry a result as well, or a client that looks for that member
        // could take the refusal for a success.
        EXPECT_FALSE(document.HasMember("result"));
    }
    // The same server has handled every bad request above and still has to answer a good one.
    EXPECT_EQ(get("/api/server.php").status, 200);
}

}  // namespace
}  // namespace server_testing
