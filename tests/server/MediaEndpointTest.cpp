/*
 * Checks how the server delivers files under /media/: byte ranges, whole files, content types and
 * paths that have to answer 404. The expected bytes come from CourseFixture::videoBytes(), the
 * same function that fills the video on disk, so a partial reply can be compared with a slice
 * computed in the test.
 */
#include "EndpointTest.h"

namespace server_testing {
namespace {

using MediaEndpointTest = EndpointTest;

const std::string kVideo = "/media/video/v.mp4";

TEST_F(MediaEndpointTest, ServesByteRanges) {
    const std::string bytes = CourseFixture::videoBytes();
    // Offsets are zero-based and `last` is inclusive, as in Content-Range. "bytes=-1" asks for the
    // final byte, 999, and "bytes=990-5000" is cut to the last existing one.
    const struct {
        const char* range;
        size_t first;
        size_t last;
    } cases[] = {{"bytes=0-0", 0, 0},    {"bytes=100-199", 100, 199}, {"bytes=999-999", 999, 999},
                 {"bytes=-1", 999, 999}, {"bytes=900-", 900, 999},    {"bytes=990-5000", 990, 999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const auto reply = http_.get(url(kVideo), {std::string("Range: ") + c.range});
        EXPECT_EQ(reply.status, 206);
        EXPECT_EQ(reply.header("content-range"),
                  "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/1000");
        // Both ends are included, hence the + 1: 100 to 199 is 100 bytes.
        EXPECT_EQ(reply.body, bytes.substr(c.first, c.last - c.first + 1));
        EXPECT_EQ(reply.header("content-type"), "video/mp4");
    }
}

TEST_F(MediaEndpointTest, RangePastTheEndIsUnsatisfiable) {
    // Byte 999 is the last, so 1000 is the first start that cannot be met.
    for (const char* range : {"bytes=1000-", "bytes=5000-6000"}) {
        SCOPED_TRACE(range);
        const auto reply = http_.get(url(kVideo), {std::string("Range: ") + range});
        EXPECT_EQ(reply.status, 416);
        EXPECT_EQ(reply.header("content-range"), "bytes */1000");
    }
}

TEST_F(MediaEndpointTest, WholeFileWithoutRange) {
    const auto reply = get(kVideo);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, CourseFixture::videoBytes());
    EXPECT_EQ(reply.header("accept-ranges"), "bytes");
    EXPECT_EQ(get("/media/sounds/hello.m4a").header("content-type"), "audio/mp4");
    EXPECT_EQ(get("/media/video/missing.mp4").status, 404);
}

TEST_F(MediaEndpointTest, HostilePathsNeverLeaveTheMediaFolder) {
    // Dot segments, encoded separators, a symlink, a NUL byte and plain folders are each tried.
    const char* cases[] = {
        "/media/../secret.txt",
        "/media/video/../../secret.txt",
        "/media/%2e%2e/secret.txt",
        "/media/video/%2E%2E/%2E%2E/secret.txt",
        "/media/video/..%2F..%2Fsecret.txt",
        "/media/..%5csecret.txt",
        "/media//etc/passwd",
        "/media/%2Fetc%2Fpasswd",
        "/media/escape/secret.txt",
        "/media/escape/catalog/words.json",
        "/media/video/v.mp4%00.png",
        "/media/./video/v.mp4",
        "/media/",
        "/media/video",
    };
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        const auto reply = get(path);
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.body.find("secret\""), std::string::npos);
        // "root:" would come from a passwd file and "word_ru" from the fixture's
        // catalog/words.json.
        EXPECT_EQ(reply.body.find("root:"), std::string::npos);
        EXPECT_EQ(reply.body.find("word_ru"), std::string::npos);
    }
    // An ordinary path still works after the refusals.
    EXPECT_EQ(get(kVideo).status, 200);
}

}  // namespace
}  // namespace server_testing
