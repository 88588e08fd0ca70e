/*
 * Runs servers with fault rules switched on and checks what an HTTP client then receives. Each
 * test starts its own RunningServer on the fixture's course, with rules passed as text, and
 * fetches through the shared client. The checks look at the transfer result as well as at status,
 * headers and body, because some faults show only there.
 */
#include <curl/curl.h>

#include <algorithm>
#include <chrono>

#include "EndpointTest.h"

namespace server_testing {
namespace {

constexpr const char* kProbe = "/api/server.php";
const std::string kProbeBody = R"({"result":true,"server":"zintra-server"})";

class FaultModesTest : public ::testing::Test {
protected:
    HttpReply fetch(RunningServer& server, const std::string& path,
                    const std::vector<std::string>& headers = {}) {
        return http_.get(server.url() + path, headers);
    }

    CourseFixture course_;
    HttpClient http_;
};

TEST_F(FaultModesTest, ServerErrorAndHtmlPage) {
    RunningServer errors(course_, {.faults = "all:error=1"});
    const auto error = fetch(errors, kProbe);
    EXPECT_EQ(error.status, 500);
    EXPECT_NE(error.header("content-type").find("text/html"), std::string::npos);

    // The scope names one script, so the lesson request further down has to come back as normal
    // JSON.
    RunningServer pages(course_, {.faults = "server.php:html=1"});
    const auto page = fetch(pages, kProbe);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.header("content-type").find("text/html"), std::string::npos);
    EXPECT_NE(page.body.find("<html>"), std::string::npos);
    // Other routes are untouched.
    EXPECT_EQ(fetch(pages, "/api/teacher/get_lesson.php?id=12").header("content-type"),
              "application/json; charset=utf-8");
}

TEST_F(FaultModesTest, TruncatedBodyIsACompleteTransferOfHalfTheDocument) {
    RunningServer server(course_, {.faults = "all:truncate=1"});
    const auto reply = fetch(server, kProbe);
    // The transfer counts as complete, so the announced length must fit the shortened body; curl
    // would otherwise report a partial file. The probe body has 40 characters, of which 20 arrive.
    EXPECT_EQ(reply.curlCode, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, kProbeBody.substr(0, kProbeBody.size() / 2));
}

TEST_F(FaultModesTest, DroppedConnectionEndsMidBody) {
    RunningServer server(course_, {.faults = "media:drop=1"});
    const auto reply = fetch(server, "/media/video/v.mp4");
    // Unlike truncation, the header still announces the full 1000 bytes while the connection ends
    // after 500, which curl reports as a partial transfer.
    EXPECT_EQ(reply.curlCode, CURLE_PARTIAL_FILE);
    EXPECT_EQ(reply.header("content-length"), "1000");
    EXPECT_EQ(reply.body, CourseFixture::videoBytes().substr(0, 500));
    // The server goes on serving.
    EXPECT_EQ(fetch(server, kProbe).body, kProbeBody);
}

TEST_F(FaultModesTest, IgnoredRangeSendsTheWholeFile) {
    RunningServer server(course_, {.faults = "media:norange=1"});
    const auto reply = fetch(server, "/media/video/v.mp4", {"Range: bytes=100-199"});
    // Without the fault, a range request would be answered with 206 and a Content-Range header;
    // here the client must cope with a plain 200.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, CourseFixture::videoBytes());
    EXPECT_EQ(reply.header("content-range"), "");
}

TEST_F(FaultModesTest, DelayHoldsTheReplyBack) {
    RunningServer server(course_, {.faults = "all:delay=150"});
    // Taken before the request, so the time includes connecting. That can only lengthen it, and
    // the check is a lower bound.
    const auto start = std::chrono::steady_clock::now();
    const auto reply = fetch(server, kProbe);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(reply.body, kProbeBody);
}

TEST_F(FaultModesTest, SameSeedGivesTheSameSequenceOfReplies) {
    const auto statuses = [&](uint64_t seed) {
        // A new server for each run makes its decisions start from the beginning of the seed's
        // sequence.
        RunningServer server(course_, {.faults = "all:error=0.5", .seed = seed});
        std::vector<long> seen;
        for (int i = 0; i < 24; ++i) {
            seen.push_back(fetch(server, kProbe).status);
        }
        return seen;
    };
    const auto first = statuses(11);
    EXPECT_EQ(first, statuses(11));
    // Both statuses must occur, since a server that gave the same reply every time would also pass
    // the equality check.
    EXPECT_NE(std::count(first.begin(), first.end(), 500), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), 200), 0);
}

}  // namespace
}  // namespace server_testing
