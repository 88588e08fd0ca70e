#include "server/core/LogText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace server_testing {
namespace {

TEST(LogTextTest, EscapesWhatCouldForgeALineOrDriveATerminal) {
    struct Case {
        std::string in;
        std::string want;
    };
    // A backslash is doubled so that a typed "\x0a" differs from an escaped newline. The pair c2
    // 9b is valid UTF-8 but encodes a control character, so it is escaped too.
    const std::vector<Case> cases = {
        {"/api/teacher/get_level.php", "/api/teacher/get_level.php"},
        {"/x\nserver: GET /forged 200", "/x\\x0aserver: GET /forged 200"},
        {"a\r\tb", "a\\x0d\\x09b"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"back\\x0aslash", "back\\\\x0aslash"},
        {"/слово/ü/😀", "/слово/ü/😀"},
        {"c1 \xc2\x9b[31m", "c1 \\xc2\\x9b[31m"},
        {"bad \xff\xc3", "bad \\xff\\xc3"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(server::logText(c.in), c.want);
    }
}

TEST(LogTextTest, ValidUtf8ReplacesWhatIsNotUtf8) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"Pixel 7 Привет", "Pixel 7 Привет"},
        {"a\xff", "a\xEF\xBF\xBD"},
        {"\xc3", "\xEF\xBF\xBD"},                                  // cut short
        {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xc2\x85 tab\t", "\xc2\x85 tab\t"},                      // valid, for JSON to escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(server::validUtf8(c.in), c.out);
    }
}

}  // namespace
}  // namespace server_testing
