/*
 * Starts a real server process for each test and speaks raw HTTP/1.1 to it, because requests this
 * malformed or this precisely timed need control of the bytes sent. Most checks go through
 * statusesOf, which opens a fresh connection, sends the bytes, waits for the expected number of
 * replies and returns their statuses as one space-separated string. It also leaves the raw replies
 * in last_, so a test that looks at headers or a body must do so before its next statusesOf call
 * overwrites them.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <memory>

#include "RawClient.h"
#include "ServerTestSupport.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"

namespace server_testing {
namespace {

using namespace std::chrono_literals;

class StrictRequestsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.ok()) << server_.error(); }

    // Sends `bytes` in one write on a fresh connection; the statuses of the first `replies`
    // replies.
    std::string statusesOf(const std::string& bytes, size_t replies = 1) {
        // A new connection per call keeps a refused request from affecting the next case. The
        // checks below are EXPECT, since ASSERT cannot be used in a function that returns a value.
        RawClient client(portOf(server_.url()));
        EXPECT_TRUE(client.send(bytes));
        EXPECT_TRUE(client.readReplies(replies, testing_support::kEventBound)) << client.received();
        last_ = client.received();
        return replyStatuses(client.received());
    }

    CourseFixture course_;
    testing_support::TempDir data_;
    // Declared after the two directories it is given: members are built in order and destroyed in
    // reverse, so the server process is gone before its directories are.
    testing_support::ServerProcess server_{data_.path(), {"--content", course_.root()}};
    std::string last_;
};

TEST_F(StrictRequestsTest, PipelinedRequestsAreAllAnsweredInOrder) {
    const std::string probe = "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string missing = "GET /api/nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The different status in the middle shows the order, and the third reply shows that a 404
    // does not end the connection.
    EXPECT_EQ(statusesOf(probe + missing + probe, 3), "200 404 200");
}

TEST_F(StrictRequestsTest, ARequestArrivingWhileTheLastIsProcessedIsAnswered) {
    // The delay keeps the first request with a worker. Connections are read in the order their
    // bytes came, so once a later connection has its reply the first request was taken, and
    // the second comes while the worker still has the connection: it is read when the
    // connection comes back.
    testing_support::TempDir data;
    // A second server, since only this test wants the fault. It has a data directory of its own,
    // so the two processes do not share a database file.
    testing_support::ServerProcess slow(
        data.path(), {"--content", course_.root(), "--faults", "server.php:delay=500"});
    ASSERT_TRUE(slow.ok()) << slow.error();
    RawClient client(portOf(slow.url()));
    const std::string probe = "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_TRUE(client.send(probe));
    RawClient other(portOf(slow.url()));
    ASSERT_TRUE(
        other.send("GET /api/teacher/get_level.php?level=a1 HTTP/1.1\r\n"
                   "Host: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(other.readReplies(1, testing_support::kEventBound)) << other.received();
    ASSERT_TRUE(client.send(probe));
    EXPECT_TRUE(client.readReplies(2, testing_support::kEventBound)) << client.received();
    EXPECT_EQ(replyStatuses(client.received()), "200 200");
    // Both answers came over one connection, and it must still be open for more requests.
    EXPECT_FALSE(client.pollClosed());
}

TEST_F(StrictRequestsTest, AChunkedBodyIsReadToItsEnd) {
    const std::string form =
        "--b\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\n" +
        base64Encrypted("me@example.com") +
        "\r\n--b\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nЗвук\r\n--b--\r\n";
    // The split counts bytes, not characters or parts, so the form only makes sense once the
    // server has joined the chunks again.
    const size_t half = form.size() / 2;
    // A chunk is its length in hexadecimal, a line end, the data and another line end: 26 bytes of
    // data are announced as "1a". The "0" chunk appended below ends the body.
    const auto chunk = [](const std::string& data) {
        char size[16];
        snprintf(size, sizeof size, "%zx", data.size());
        return std::string(size) + "\r\n" + data + "\r\n";
    };
    const std::string post =
        "POST /api/feedback/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n" +
        chunk(form.substr(0, half)) + chunk(form.substr(half)) + "0\r\n\r\n";
    // The GET directly behind the last chunk is answered only if the body was consumed exactly to
    // its end; bytes left over would be read as the start of this request.
    EXPECT_EQ(statusesOf(post + "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 2),
              "200 200");
    EXPECT_NE(last_.find(R"({"result":true})"), std::string::npos) << last_;
    // "zz" is not a hexadecimal number, so the chunk has no length and the request is refused.
    EXPECT_EQ(statusesOf("POST /api/feedback/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Transfer-Encoding: chunked\r\n\r\nzz\r\n"),
              "400");
}

TEST_F(StrictRequestsTest, HeadsThatCouldBeReadTwoWaysAreRefused) {
    struct Case {
        const char* name;
        // A std::string rather than a C string, because one case contains a NUL. That case passes
        // its length, 14, explicitly: "X-Value: a" is 10 bytes, then the NUL, "b" and the line
        // end.
        std::string headers;
    };
    const std::vector<Case> cases = {
        {"line without a colon", "X-Broken header\r\n"},
        {"NUL in a value", std::string("X-Value: a\0b\r\n", 14)},
        {"folded line", "X-Folded: a\r\n  b\r\n"},
        {"space before the colon", "X-Name : a\r\n"},
        {"two different lengths", "Content-Length: 1\r\nContent-Length: 2\r\n"},
        {"length list that differs", "Content-Length: 1, 2\r\n"},
        {"length beside a coding", "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two body bytes follow, so a length of 1 and a length of 2 are both satisfied: the 400
        // comes from the head and not from a body that is too short.
        EXPECT_EQ(statusesOf("POST /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers +
                             "\r\nxy"),
                  "400");
    }
    // The same length twice is one length.
    EXPECT_EQ(statusesOf("GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Content-Length: 0\r\nContent-Length: 0\r\n\r\n"),
              "200");
}

TEST_F(StrictRequestsTest, RangesThatAreNotByteRangesAreIgnored) {
    // In turn: another unit, an end before the start, no number, and no "=" after the unit.
    for (const std::string range : {"items=0-5", "bytes=5-1", "bytes=abc", "bytes 0-5"}) {
        SCOPED_TRACE(range);
        EXPECT_EQ(statusesOf("GET /media/video/v.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " +
                             range + "\r\n\r\n"),
                  "200");
        // The full 1000 bytes show that the whole file was sent, as if there were no Range header.
        EXPECT_NE(last_.find("Content-Length: 1000\r\n"), std::string::npos) << last_;
    }
    // A byte range past the end still says what the file's size is.
    EXPECT_EQ(statusesOf("GET /media/video/v.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Range: bytes=5000-\r\n\r\n"),
              "416");
    EXPECT_NE(last_.find("Content-Range: bytes */1000\r\n"), std::string::npos) << last_;
}

TEST_F(StrictRequestsTest, OneHostIsRequiredAndAbsoluteTargetsAreServed) {
    struct Case {
        const char* name;
        std::string request;
        std::string status;
    };
    // The absolute targets carry a Host that differs from the one in the target, and the last also
    // has an upper-case scheme and a port the server need not be on; none of this may stop the
    // request.
    const std::vector<Case> cases = {
        {"no Host", "GET /api/server.php HTTP/1.1\r\n\r\n", "400"},
        {"two Hosts", "GET /api/server.php HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "400"},
        {"HTTP/1.0 without Host", "GET /api/server.php HTTP/1.0\r\n\r\n", "200"},
        {"absolute form", "GET http://127.0.0.1/api/server.php HTTP/1.1\r\nHost: x\r\n\r\n", "200"},
        {"absolute form with a query",
         "GET HTTP://127.0.0.1:1/api/teacher/get_level.php?level=a1 HTTP/1.1\r\nHost: x\r\n\r\n",
         "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusesOf(c.request), c.status);
    }
    // last_ holds the reply to the last case, so the case with the query must stay at the end.
    // Finding "blocks" shows that the path and query after the authority were used.
    EXPECT_NE(last_.find("\"blocks\""), std::string::npos) << last_;
}

TEST_F(StrictRequestsTest, TextFromTheRequestLeavesRepliesValidUtf8) {
    HttpClient http;
    ASSERT_EQ(http.get(server_.url() + "/api/auth.php" + statsString() +
                       "&email=" + encryptedQueryValue("demo@example.com") +
                       "&password=" + encryptedQueryValue("demo"))
                  .body,
              R"({"result":true})");
    // 0xFF and 0xFE never occur in UTF-8, and 0xC3 opens a two-byte sequence that the space after
    // it does not complete: three invalid bytes in all.
    const auto reply = http.get(server_.url() + "/api/teacher/get_level.php?level=a1",
                                {"User-Agent: Pixel \xff\xfe\xc3 7"});
    ASSERT_EQ(reply.status, 200);
    rapidjson::Document document;
    // Without this flag RapidJSON does not check the encoding of strings, and a reply with the raw
    // bytes would parse as well.
    document.Parse<rapidjson::kParseValidateEncodingFlag>(reply.body);
    ASSERT_FALSE(document.HasParseError()) << reply.body;
    ASSERT_TRUE(document.HasMember("user"));
    // Each invalid byte became one U+FFFD (EF BF BD), while the text around them, including the
    // space after 0xC3, is unchanged.
    EXPECT_EQ(std::string(document["user"]["device"].GetString()),
              "Pixel \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD 7");
}

}  // namespace
}  // namespace server_testing
