/*
 * Exercises the review log and study day endpoints over HTTP as a signed-in account. Batches are
 * posted as JSON and read back with a cursor, which checks that resending is harmless, that bad
 * entries do not sink good ones and that accounts stay apart. The fixture's client carries the
 * session from login to the later calls, while a freshly made client stands for someone signed
 * out.
 */
#include "EndpointTest.h"

namespace server_testing {
namespace {

const char* kPath = "/api/teacher/review_log.php";

// The strings go in without JSON escaping, so callers must pass text that needs none.
std::string event(const std::string& id, const std::string& item, const std::string& time,
                  int rating) {
    return R"({"id":")" + id + R"(","item":")" + item + R"(","time":")" + time + R"(","rating":)" +
           std::to_string(rating) + "}";
}

class ReviewEndpointTest : public EndpointTest {
protected:
    // The client decides whose session is used; the overload below takes the signed-in one.
    HttpReply send(const std::string& body, HttpClient& client) {
        return client.post(url(kPath), body, "application/json");
    }
    HttpReply send(const std::string& body) { return send(body, http_); }

    static std::vector<std::string> texts(const rapidjson::Value& array) {
        std::vector<std::string> out;
        for (const auto& v : array.GetArray())
            out.emplace_back(v.GetString());
        return out;
    }
    // Fetches one page after the cursor. The outputs are optional, and `next` is what the
    // following call should pass as its cursor.
    std::vector<std::string> idsSince(int64_t cursor, int64_t* next = nullptr,
                                      bool* more = nullptr) {
        const auto page = getJson(std::string(kPath) + "?since=" + std::to_string(cursor));
        std::vector<std::string> ids;
        for (const auto& e : page["events"].GetArray())
            ids.emplace_back(e["id"].GetString());
        if (next)
            *next = page["next"].GetInt64();
        if (more)
            *more = page["more"].GetBool();
        return ids;
    }
};

TEST_F(ReviewEndpointTest, ABatchIsStoredOnceWhateverTimesItIsSentAndFetchedByCursor) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    const std::string batch = R"({"events":[)" +
                              event("a", "101/1011/1", "2027-01-04T10:00:00Z", 3) + "," +
                              event("b", "101/1011/2", "2027-01-04T10:01:00Z", 1) + "]}";
    // The second and third rounds must report the same ids as stored, so that a client that lost a
    // reply can simply send again.
    for (int round = 0; round < 3; ++round) {
        const auto reply = json(send(batch));
        ASSERT_TRUE(reply.IsObject());
        EXPECT_TRUE(reply["result"].IsTrue());
        EXPECT_EQ(texts(reply["stored"]), (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(reply["refused"].Empty());
    }
    int64_t next = 0;
    bool more = true;
    // Three sends of two events still leave two entries.
    EXPECT_EQ(idsSince(0, &next, &more), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(more);
    const auto page = getJson(std::string(kPath) + "?since=0");
    EXPECT_STREQ(page["events"][1]["item"].GetString(), "101/1011/2");
    EXPECT_STREQ(page["events"][1]["time"].GetString(), "2027-01-04T10:01:00Z");
    EXPECT_EQ(page["events"][1]["rating"].GetInt(), 1);

    // Only what came after the cursor; an id the account has keeps its first event.
    ASSERT_TRUE(json(send(R"({"events":[)" + event("c", "x", "2027-01-05T10:00:00Z", 4) + "," +
                          event("a", "changed", "2027-01-05T10:00:00Z", 1) + "]}"))["result"]
                    .IsTrue());
    // The repeated "a" gets no new place in the log, so a client past it does not receive it
    // again.
    EXPECT_EQ(idsSince(next), (std::vector<std::string>{"c"}));
    EXPECT_STREQ(getJson(std::string(kPath) + "?since=0")["events"][0]["item"].GetString(),
                 "101/1011/1");
}

TEST_F(ReviewEndpointTest, ALongLogComesInPages) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    // 3 × 400 = 1200 events, sent in parts because a batch of 501 is refused.
    for (int batch = 0; batch < 3; ++batch) {
        std::string body = R"({"events":[)";
        for (int i = 0; i < 400; ++i) {
            body += (i ? "," : "") +
                    event("e" + std::to_string(batch * 400 + i), "item", "2027-01-04T10:00:00Z", 3);
        }
        ASSERT_EQ(send(body + "]}").status, 200);
    }
    std::vector<std::string> all;
    int64_t cursor = 0;
    bool more = true;
    int pages = 0;
    while (more) {
        // The old cursor is put into the URL before the new one is written through the pointer, so
        // one variable can serve as both.
        auto ids = idsSince(cursor, &cursor, &more);
        all.insert(all.end(), ids.begin(), ids.end());
        // Stops a server that keeps answering "more" from looping the test forever.
        ASSERT_LT(++pages, 10);
    }
    // Pages of 500, for example, would come as 500, 500 and 200.
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(all.size(), 1200u);
    // First and last ids show that the pages join in the order sent.
    EXPECT_EQ(all.front(), "e0");
    EXPECT_EQ(all.back(), "e1199");
}

TEST_F(ReviewEndpointTest, BadEventsAreRefusedByIndexAndTheRestStored) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    // Index 0 is good. Then come a time that is no timestamp, a rating of 5, an id of 65
    // characters, an array in place of an object, and an id that is itself an object.
    const auto reply = json(send(
        R"({"events":[)" + event("ok", "i", "2027-01-04T10:00:00Z", 2) + "," +
        event("late", "i", "yesterday", 3) + "," + event("five", "i", "2027-01-04T10:00:00Z", 5) +
        "," + event(std::string(65, 'x'), "i", "2027-01-04T10:00:00Z", 3) +
        R"(,[1],{"id":{"a":1},"item":"i","time":"2027-01-04T10:00:00Z","rating":3}]})"));
    EXPECT_EQ(texts(reply["stored"]), (std::vector<std::string>{"ok"}));
    std::vector<int> refused;
    for (const auto& r : reply["refused"].GetArray())
        refused.push_back(r["index"].GetInt());
    // Refusals name positions and not ids, since a bad entry may have no usable id.
    EXPECT_EQ(refused, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(idsSince(0), (std::vector<std::string>{"ok"}));
}

TEST_F(ReviewEndpointTest, WhatIsNotABatchOfAnAccountIsRefused) {
    struct Case {
        const char* what;
        bool signIn;
        std::string body;
        long status;
    };
    std::string tooMany = R"({"events":[)";
    // At about 64 bytes each, 501 events make some 32 KB, far below the 300 KiB of the oversized
    // row, so here the count is what gets refused.
    for (int i = 0; i < 501; ++i)
        tooMany += (i ? "," : "") + event(std::to_string(i), "i", "2027-01-04T10:00:00Z", 3);
    // The signed-out row sends a well-formed batch, which leaves the missing session as the reason
    // for its 401.
    const Case cases[] = {
        {"signed out", false, R"({"events":[]})", 401},
        {"not JSON", true, "events", 400},
        {"no events", true, R"({"items":[]})", 400},
        {"invalid UTF-8", true, "{\"events\":[{\"id\":\"\xff\",\"item\":\"i\"}]}", 400},
        {"too many events", true, tooMany + "]}", 413},
        {"too many bytes", true, R"({"events":[],"pad":")" + std::string(300 * 1024, 'p') + "\"}",
         413},
    };
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new client per row has no session cookie from an earlier one.
        HttpClient signedOut;
        EXPECT_EQ(send(c.body, c.signIn ? http_ : signedOut).status, c.status);
    }
    HttpClient signedOut;
    EXPECT_EQ(signedOut.get(url(std::string(kPath) + "?since=0")).status, 401);
    // A cursor must be a number that is not negative; neither query is read as "from the start".
    EXPECT_EQ(get(std::string(kPath) + "?since=-1").status, 400);
    EXPECT_EQ(get(std::string(kPath) + "?since=abc").status, 400);
}

TEST_F(ReviewEndpointTest, EachAccountSeesOnlyItsOwnLog) {
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    ASSERT_EQ(send(R"({"events":[)" + event("mine", "i", "2027-01-04T10:00:00Z", 3) + "]}").status,
              200);
    // Signing in again on the same client switches the account for the calls that follow.
    ASSERT_EQ(login("staff@example.com", "staff").status, 200);
    EXPECT_TRUE(idsSince(0).empty());
    // The same id from another account is that account's own event.
    ASSERT_EQ(send(R"({"events":[)" + event("mine", "j", "2027-01-04T11:00:00Z", 1) + "]}").status,
              200);
    EXPECT_EQ(idsSince(0), (std::vector<std::string>{"mine"}));
    // The item is "j", so the other account's event with this id was neither returned nor kept in
    // its place.
    EXPECT_STREQ(getJson(std::string(kPath) + "?since=0")["events"][0]["item"].GetString(), "j");
}

TEST_F(ReviewEndpointTest, StudyDaysAreStoredOncePerDayAndOnlyForTheAccount) {
    const std::string path = "/api/teacher/study_days.php";
    HttpClient signedOut;
    EXPECT_EQ(signedOut.post(url(path), R"({"days":["2027-01-04"]})", "application/json").status,
              401);
    ASSERT_EQ(login("demo@example.com", "demo").status, 200);
    // The second round repeats the first to show that a day already stored is reported as stored
    // again.
    for (int round = 0; round < 2; ++round) {
        const auto reply = json(http_.post(
            url(path), R"({"days":["2027-01-04","2027-01-03","not a day","2027-02-30",7]})",
            "application/json"));
        // Left out are the text that is no date, a February 30 that has the right form but does
        // not exist, and a number. The reply keeps the order sent.
        EXPECT_EQ(texts(reply["stored"]), (std::vector<std::string>{"2027-01-04", "2027-01-03"}));
    }
    // Reading gives date order, whatever order the days were sent in, with each day once.
    EXPECT_EQ(texts(getJson(path)["days"]), (std::vector<std::string>{"2027-01-03", "2027-01-04"}));
    // A body without the "days" list is refused as a whole.
    EXPECT_EQ(http_.post(url(path), R"({"day":"2027-01-04"})", "application/json").status, 400);
    ASSERT_EQ(login("staff@example.com", "staff").status, 200);
    EXPECT_TRUE(getJson(path)["days"].Empty());
}

}  // namespace
}  // namespace server_testing
