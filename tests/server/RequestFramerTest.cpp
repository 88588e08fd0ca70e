/*
 * Runs raw bytes through the framing functions that decide where an HTTP request's head and
 * chunked body end. Tables pair input with a verdict: complete with its lengths, incomplete so
 * that more bytes are needed, or bad with the status to answer. Further cases check the rewritten
 * head that is handed on and the connection flags taken out of it. The calls take just the bytes,
 * so no socket or server is involved.
 */
#include "server/http/RequestFramer.h"

#include <gtest/gtest.h>

namespace server_testing {
namespace {

using server::RequestFrame;
using Kind = RequestFrame::Kind;

TEST(RequestFramerTest, FindsWhereARequestEnds) {
    struct Case {
        std::string bytes;
        Kind kind;
        int status;
        size_t consumed;  // skipped + head
        // The Content-Length; a chunked request has 0 here, since its end is found by
        // chunkedBodyLength.
        uint64_t body;
    };
    const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    // Blank lines ahead of a request are counted as skipped, which gives the + 4. Bare LF line
    // ends work too: 15 + 8 + 1 = 24 bytes. Several bad rows also lack a Host, yet expect 501, 505
    // or 417, so those checks must answer before the missing Host does. The unfinished 9000-byte
    // target and 40000-byte header are refused at once instead of being waited on.
    const std::vector<Case> cases = {
        {"", Kind::Incomplete, 0, 0, 0},
        {"GET / HTTP/1.1\r\nHost: a\r\n", Kind::Incomplete, 0, 0, 0},
        {get, Kind::Complete, 0, get.size(), 0},
        {get + "GET /next", Kind::Complete, 0, get.size(), 0},
        {"\r\n\r\n" + get, Kind::Complete, 0, get.size() + 4, 0},
        {"GET / HTTP/1.1\nHost: a\n\n", Kind::Complete, 0, 24, 0},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 12\r\n\r\n", Kind::Complete, 0, 48, 12},
        {"POST / HTTP/1.1\r\nHost: a\r\ncontent-length: 5, 5\r\n\r\n", Kind::Complete, 0, 50, 5},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Kind::Bad, 400, 0, 0},
        {"POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", Kind::Complete, 0, 56,
         0},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", Kind::Bad, 501, 0, 0},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
         Kind::Bad, 501, 0, 0},
        {"GET / HTTP/2.0\r\n\r\n", Kind::Bad, 505, 0, 0},
        {"GET / FTP/1.0\r\n\r\n", Kind::Bad, 400, 0, 0},
        {"GET /a b HTTP/1.1\r\n\r\n", Kind::Bad, 400, 0, 0},
        {"G(T / HTTP/1.1\r\n\r\n", Kind::Bad, 400, 0, 0},
        {"GET /\x01 HTTP/1.1\r\n\r\n", Kind::Bad, 400, 0, 0},
        {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", Kind::Bad, 400, 0, 0},
        {"GET / HTTP/1.1\r\nExpect: magic\r\n\r\n", Kind::Bad, 417, 0, 0},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", Kind::Bad, 414, 0, 0},
        {"GET /" + std::string(9000, 'a'), Kind::Bad, 414, 0, 0},
        {"GET / HTTP/1.1\r\nX: " + std::string(40000, 'a'), Kind::Bad, 431, 0, 0},
    };
    for (const Case& c : cases) {
        // Cut short so that a failure does not print a 40000-byte request.
        SCOPED_TRACE(c.bytes.substr(0, 60));
        const RequestFrame frame = server::frameRequest(c.bytes);
        EXPECT_EQ(frame.kind, c.kind);
        EXPECT_EQ(frame.status, c.status);
        // The lengths of incomplete and bad rows are not compared.
        if (c.kind == Kind::Complete) {
            EXPECT_EQ(frame.skipped + frame.headLength, c.consumed);
            EXPECT_EQ(frame.bodyLength, c.body);
        }
    }
}

TEST(RequestFramerTest, HandsOnTheHeadWithoutWhatTheConnectionAnswers) {
    const RequestFrame frame = server::frameRequest(
        "POST /f HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nRange: items=1-2\r\n"
        "Content-Length: 3\r\n\r\n");
    ASSERT_EQ(frame.kind, Kind::Complete);
    // The Expect header becomes this flag and leaves the head, as does the Range whose unit is not
    // bytes. The frame is complete although the 3 body bytes have not come.
    EXPECT_TRUE(frame.expectContinue);
    EXPECT_EQ(frame.head, "POST /f HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n");

    const RequestFrame ranged =
        server::frameRequest("GET /m HTTP/1.0\nRange: bytes=0-9\nConnection: keep-alive\n\n");
    // Line ends become CRLF; a byte range is kept (after the other headers).
    EXPECT_EQ(ranged.head, "GET /m HTTP/1.0\r\nConnection: keep-alive\r\nRange: bytes=0-9\r\n\r\n");
    // HTTP/1.0 closes by default, and keep-alive reverses that; HTTP/1.1 stays open unless asked
    // to close, with the word matched in any case.
    EXPECT_FALSE(ranged.wantsClose);
    EXPECT_TRUE(server::frameRequest("GET / HTTP/1.0\r\n\r\n").wantsClose);
    EXPECT_TRUE(
        server::frameRequest("GET / HTTP/1.1\r\nHost: a\r\nConnection: Close\r\n\r\n").wantsClose);
}

TEST(RequestFramerTest, HostIsRequiredOnceAndAnAbsoluteTargetIsServedAsItsPath) {
    struct Case {
        std::string bytes;
        int status;        // 0: complete
        std::string head;  // handed on, when complete
    };
    // An absolute target's authority replaces the Host header, which moves behind the others:
    // "other" becomes "example.com:8080". It does not make up for a missing Host in HTTP/1.1. A
    // target with a query but no path gains a "/", and one with an empty authority passes
    // unchanged.
    const std::vector<Case> cases = {
        {"GET /a HTTP/1.1\r\n\r\n", 400, ""},
        {"GET /a HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", 400, ""},
        {"GET /a HTTP/1.0\r\nHost: a\r\nHost: a\r\n\r\n", 400, ""},
        {"GET /a HTTP/1.1\r\nHost: a/b\r\n\r\n", 400, ""},
        {"GET /a HTTP/1.1\r\nHost: a b\r\n\r\n", 400, ""},
        {"GET /a HTTP/1.0\r\n\r\n", 0, "GET /a HTTP/1.0\r\n\r\n"},
        {"GET /a HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n", 0,
         "GET /a HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n"},
        {"GET http://example.com:8080/api/server.php?x=1 HTTP/1.1\r\nHost: other\r\nX: 1\r\n\r\n",
         0, "GET /api/server.php?x=1 HTTP/1.1\r\nX: 1\r\nHost: example.com:8080\r\n\r\n"},
        {"GET HTTPS://example.com?x=1 HTTP/1.1\r\nHost: example.com\r\n\r\n", 0,
         "GET /?x=1 HTTP/1.1\r\nHost: example.com\r\n\r\n"},
        {"GET http://example.com HTTP/1.1\r\n\r\n", 400, ""},
        {"GET http:///a HTTP/1.1\r\nHost: a\r\n\r\n", 0,
         "GET http:///a HTTP/1.1\r\nHost: a\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const RequestFrame frame = server::frameRequest(c.bytes);
        EXPECT_EQ(frame.kind, c.status == 0 ? Kind::Complete : Kind::Bad);
        EXPECT_EQ(frame.status, c.status);
        // A refused request hands on an empty head.
        EXPECT_EQ(frame.head, c.head);
    }
}

TEST(RequestFramerTest, FindsWhereAChunkedBodyEnds) {
    struct Case {
        std::string bytes;
        // The whole encoded length when the body is complete, 0 when more bytes are needed, -1
        // when it is malformed.
        int64_t want;
    };
    // 10 bytes for the first chunk, 17 for the second with its extension, and 5 for the closing
    // one: 32 in all.
    const std::string body = "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\n";
    // Bytes of a following request are not counted, while trailers are: 3 + 14 + 2 = 19. Sizes are
    // hexadecimal, so "a" announces ten bytes. A size line of 2000 digits without an end is
    // refused, not treated as incomplete.
    const std::vector<Case> cases = {
        {body, static_cast<int64_t>(body.size())},
        {body + "GET / HTTP/1.1\r\n", static_cast<int64_t>(body.size())},
        {"0\r\nX-Trailer: 1\r\n\r\n", 19},
        {"a\nabcdefghij\n0\n\n", 16},
        {"5\r\nhel", 0},
        {"5\r\nhello\r\n0\r\n", 0},
        {"", 0},
        {"zz\r\n", -1},
        {"5\r\nhelloXX0\r\n\r\n", -1},
        {"1\r\na\rb\r\n", -1},
        {std::string(2000, '1'), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(server::chunkedBodyLength(c.bytes), c.want);
    }
}

}  // namespace
}  // namespace server_testing
