#include "EndpointTest.h"
#include "server/core/Database.h"

namespace server_testing {
namespace {

class ProgressEndpointsTest : public EndpointTest {
protected:
    // The rank is passed as text so that values such as "1.5" or "-0.5" reach the server exactly
    // as written. Success needs "result" to be the JSON value true, not merely present.
    bool sync(int atomId, const std::string& rank) {
        const auto reply = json(get("/api/teacher/sync.php?atom_id=" + std::to_string(atomId) +
                                    "&completed_rank=" + rank));
        return reply.IsObject() && reply.HasMember("result") && reply["result"].IsTrue();
    }

    int courseProgress(const std::string& key) {
        const auto list = getJson("/api/teacher/get_level_list.php");
        for (const auto& preview : list.GetArray()) {
            // HasMember comes first because RapidJSON asserts when operator[] is given a missing
            // name.
            if (preview.HasMember("key") && preview["key"] == key.c_str()) {
                return preview["progress"].GetInt();
            }
        }
        // No course has this key; -1 cannot be mistaken for a real percentage.
        return -1;
    }

    // Rows of the results table, read from the server's database file.
    std::vector<server::Database::Row> storedResults() {
        // A failed query yields an empty list, which the caller's row count check then reports.
        server::Database db;
        std::string error;
        EXPECT_TRUE(db.open(course_.dbPath(), error)) << error;
        return db.query("SELECT user_id, atom_id, completed_rank FROM results ORDER BY id", {})
            .value_or(std::vector<server::Database::Row>());
    }
};

TEST_F(ProgressEndpointsTest, LessonIsCompletedOnceAllItsKnowledgesHaveResults) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    ASSERT_TRUE(sync(1021, "0.5"));
    // Lesson 12 has two knowledges, 1021 and 1022, and one is still open. The fixture's level file
    // carries a completed_rank of 0.5 for it, which must not show through.
    EXPECT_FALSE(lessonEntry("a1", 12).HasMember("completed_rank"));
    EXPECT_EQ(courseProgress("a1"), 0);

    ASSERT_TRUE(sync(1022, "1"));
    // The lesson rank is the mean of its knowledges: (0.5 + 1) / 2 = 0.75.
    EXPECT_DOUBLE_EQ(lessonEntry("a1", 12)["completed_rank"].GetDouble(), 0.75);
    EXPECT_DOUBLE_EQ(getJson("/api/teacher/get_lesson.php?id=12")["completed_rank"].GetDouble(),
                     0.75);
    // Lessons 12 and 13 count; the unpublished lesson 14 does not.
    EXPECT_EQ(courseProgress("a1"), 50);
    EXPECT_EQ(courseProgress("b1"), 0);

    // The best result of each knowledge counts.
    ASSERT_TRUE(sync(1021, "0.9"));
    // The later, lower 0.1 does not replace 0.9, so the mean is (0.9 + 1) / 2 = 0.95.
    ASSERT_TRUE(sync(1021, "0.1"));
    EXPECT_DOUBLE_EQ(lessonEntry("a1", 12)["completed_rank"].GetDouble(), 0.95);
}

TEST_F(ProgressEndpointsTest, APassedTestCompletesItselfAndTheLessonsBeforeIt) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    // Failed: nothing is completed.
    ASSERT_TRUE(sync(1031, "0.5"));
    EXPECT_FALSE(lessonEntry("a1", 13).HasMember("completed_rank"));
    EXPECT_FALSE(lessonEntry("a1", 12).HasMember("completed_rank"));
    EXPECT_EQ(courseProgress("a1"), 0);

    ASSERT_TRUE(sync(1031, "0.8"));
    EXPECT_FLOAT_EQ(lessonEntry("a1", 13)["completed_rank"].GetFloat(), 0.8f);
    EXPECT_FLOAT_EQ(lessonEntry("a1", 12)["completed_rank"].GetFloat(), 0.8f);
    EXPECT_FLOAT_EQ(getJson("/api/teacher/get_lesson.php?id=12")["completed_rank"].GetFloat(),
                    0.8f);
    EXPECT_EQ(courseProgress("a1"), 100);
}

TEST_F(ProgressEndpointsTest, ALessonWhoseTestWasTakenEarlyIsCompleted) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    ASSERT_TRUE(sync(1022, "0.5"));
    EXPECT_DOUBLE_EQ(lessonEntry("a1", 12)["completed_rank"].GetDouble(), 0.5);
    EXPECT_EQ(courseProgress("a1"), 50);
}

// A result for no knowledge of the course, or with a rank no learner can reach, is refused and
// stored nowhere; the bounds themselves are results.
TEST_F(ProgressEndpointsTest, ResultsOfNoKnowledgeOrOutsideZeroToOneAreRefused) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    const struct Case {
        int atomId;
        const char* rank;
        const char* errorCode;
    } refused[] = {
        {999999, "1", "unknown_knowledge"}, {12, "1", "unknown_knowledge"},
        {1031, "7", "bad_request"},         {1031, "1.5", "bad_request"},
        {2101, "-0.5", "bad_request"},      {2101, "1.000001", "bad_request"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.atomId) + " " + c.rank);
        const auto reply = get("/api/teacher/sync.php?atom_id=" + std::to_string(c.atomId) +
                               "&completed_rank=" + c.rank);
        EXPECT_EQ(reply.status, 400);
        const auto body = json(reply);
        ASSERT_TRUE(body.IsObject());
        EXPECT_FALSE(body.HasMember("result"));
        EXPECT_EQ(std::string(body["error_code"].GetString()), c.errorCode);
    }
    EXPECT_TRUE(storedResults().empty());
    EXPECT_FALSE(lessonEntry("a1", 13).HasMember("completed_rank"));

    ASSERT_TRUE(sync(1031, "1"));
    EXPECT_DOUBLE_EQ(lessonEntry("a1", 13)["completed_rank"].GetDouble(), 1.0);
    ASSERT_TRUE(sync(2101, "0"));
    EXPECT_DOUBLE_EQ(lessonEntry("b1", 21)["completed_rank"].GetDouble(), 0.0);
    EXPECT_EQ(storedResults().size(), 2u);
}

TEST_F(ProgressEndpointsTest, SignedOutResultsAreStoredAsAnonymous) {
    ASSERT_TRUE(sync(1021, "0.833333"));
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    ASSERT_TRUE(sync(1022, "1"));
    const auto rows = storedResults();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(rows[0][0]));
    EXPECT_EQ(server::Database::asInt(rows[0][1]), 1021);
    EXPECT_DOUBLE_EQ(server::Database::asDouble(rows[0][2]), 0.833333);
    EXPECT_GT(server::Database::asInt(rows[1][0]), 0);
    // The anonymous result is nobody's progress: the lesson's rank is the learner's own.
    EXPECT_DOUBLE_EQ(lessonEntry("a1", 12)["completed_rank"].GetDouble(), 1.0);
}

TEST_F(ProgressEndpointsTest, ResultsOutliveARestartOfTheServer) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    ASSERT_TRUE(sync(2101, "0.75"));
    // A second server over the same database file has to find the rank in storage. It gets its own
    // client, which signs in anew.
    auto restarted = std::make_unique<RunningServer>(course_);
    HttpClient client;
    client.get(restarted->url() + "/api/auth.php" + statsString() +
               "&email=" + encryptedQueryValue("demo@example.com") +
               "&password=" + encryptedQueryValue("demo"));
    const auto level = json(client.get(restarted->url() + "/api/teacher/get_level.php?level=b1"));
    EXPECT_DOUBLE_EQ(level["blocks"][0]["lessons"][0]["completed_rank"].GetDouble(), 0.75);
}

TEST_F(ProgressEndpointsTest, TalkLessonSkipIsRecordedForKnownLessons) {
    EXPECT_TRUE(json(get("/api/teacher/talk_skip.php?lesson=12")).HasMember("result"));
    // The fixture has no lesson 999.
    EXPECT_TRUE(json(get("/api/teacher/talk_skip.php?lesson=999")).HasMember("error"));
}

}  // namespace
}  // namespace server_testing
