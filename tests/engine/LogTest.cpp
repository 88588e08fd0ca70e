#include "engine/base/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(LogTest, RedactsCredentialsFromUrls) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"https://user:secret@test.example.com/api?x=1", "https://test.example.com/api?x=1"},
        {"https://user@host/", "https://host/"},
        {"https://host/path?mail=a@b.c", "https://host/path?mail=a@b.c"},
        {"http://host", "http://host"},
        {"u:p@host/x", "host/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(engine::redactUrl(c.in), c.want);
    }
}

TEST(LogTest, CaptureSeesExactLinesInOrder) {
    engine::LogCapture capture;
    engine::log("first");
    engine::logf("second %d %s", 2, "x");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"first", "second 2 x"}));
    EXPECT_TRUE(capture.contains("first"));
    EXPECT_TRUE(capture.containsFragment("ond 2"));
}

}  // namespace
