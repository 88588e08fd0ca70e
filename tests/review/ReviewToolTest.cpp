/*
 * Runs the review command-line tool in-process on small event files and checks its exit code,
 * output and error text. The code is 0 for a full success, 1 when lines were skipped but the rest
 * was processed, and 2 when the arguments or the file cannot be used. The fixture writes the input
 * to a temporary directory, and run() collects what the tool prints to its two streams.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ReviewTool.h"
#include "support/TempDir.h"

namespace zintra::review {
namespace {

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

ToolRun run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = runReviewTool(args, out, err);
    return {code, out.str(), err.str()};
}

class ReviewToolTest : public testing::Test {
protected:
    // Binary mode keeps "\r\n" and "\n" as written on every platform. The temporary stream closes
    // at the end of its statement, so the text is on disk before the tool opens it. A second call
    // replaces the file.
    std::string write(const std::string& text) {
        const std::string path = dir_.file("events.jsonl");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    testing_support::TempDir dir_;
};

TEST_F(ReviewToolTest, ReplayPrintsOneStateLinePerItemSortedByItem) {
    // The input has "b" before "a", one line ending in "\r\n" and an empty line, none of which may
    // disturb the output or raise an error.
    const auto path = write(R"({"id":"e2","item":"b","time":"2026-12-29T12:00:00Z","rating":1})"
                            "\n"
                            R"({"id":"e1","item":"a","time":"2026-12-29T12:00:00Z","rating":3})"
                            "\r\n\n"
                            R"({"id":"e3","item":"a","time":"2027-01-01T08:00:00Z","rating":3})"
                            "\n");
    const ToolRun r = run({"replay", path});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // From 29 December 12:00 to 1 January 08:00 is less than 72 hours but three calendar days.
    // That gives stability 13.826904 and 14 days, so the card is due on 15 January at 08:00.
    EXPECT_EQ(r.out, R"({"item":"a","difficulty":2.111214,"stability":13.826904,)"
                     R"("reps":2,"lapses":0,"last_review":"2027-01-01T08:00:00Z",)"
                     R"("due":"2027-01-15T08:00:00Z","scheduled_days":14})"
                     "\n"
                     R"({"item":"b","difficulty":6.4133,"stability":0.212,"reps":1,"lapses":0,)"
                     R"("last_review":"2026-12-29T12:00:00Z","due":"2026-12-30T12:00:00Z",)"
                     R"("scheduled_days":1})"
                     "\n");
}

TEST_F(ReviewToolTest, BadLinesAreNamedByNumberSkippedAndMakeTheExitCodeOne) {
    const auto path = write(R"({"id":"e1","item":"a","time":"2026-12-29T12:00:00Z","rating":3})"
                            "\n"
                            "not json\n"
                            R"({"id":"e2","item":"a","time":"yesterday","rating":3})"
                            "\n"
                            R"({"id":"e3","item":"a","time":"2026-12-30T12:00:00Z","rating":5})"
                            "\n"
                            R"({"id":"e4","item":7,"time":"2026-12-30T12:00:00Z","rating":3})"
                            "\n");
    const ToolRun r = run({"replay", path});
    EXPECT_EQ(r.code, 1);
    // Lines are numbered from 1, and the valid first line counts too.
    EXPECT_EQ(r.err,
              "line 2: not a JSON object\n"
              "line 3: \"time\" is not an ISO 8601 UTC time\n"
              "line 4: \"rating\" is not 1, 2, 3 or 4\n"
              "line 5: \"item\" is not a text\n");
    EXPECT_NE(r.out.find(R"("item":"a")"), std::string::npos);
    // One review remains for "a": the skipped lines that name this item add nothing to its state.
    EXPECT_NE(r.out.find(R"("reps":1,)"), std::string::npos);
}

TEST_F(ReviewToolTest, DueListsTheCardsDueAtTheTimeLikeliestForgottenFirst) {
    const auto path = write(R"({"id":"e1","item":"good","time":"2026-12-29T12:00:00Z","rating":3})"
                            "\n"
                            R"({"id":"e2","item":"again","time":"2026-12-29T12:00:00Z","rating":1})"
                            "\n");
    // This is the exact second at which "again" comes due, so the limit is inclusive. "good" has
    // an interval of three days and is still missing.
    ToolRun r = run({"due", path, "--at", "2026-12-30T12:00:00Z"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.find(R"({"item":"again","due":"2026-12-30T12:00:00Z","retrievability":)"), 0u)
        << r.out;
    EXPECT_EQ(r.out.find("good"), std::string::npos);
    // Now both are due, and the weaker card is listed first.
    r = run({"due", path, "--at", "2027-01-02T12:00:00Z"});
    EXPECT_LT(r.out.find("again"), r.out.find("good"));
}

TEST_F(ReviewToolTest, WrongUseSaysHowAndExitsTwo) {
    // The first entry spells out its type because the element type of the list cannot be deduced
    // from the nested braces after it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"replay"},
                                                 {"due", "x"},
                                                 {"due", "x", "--at", "noon"},
                                                 {"replay", dir_.file("missing.jsonl")}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_FALSE(r.err.empty());
    }
}

}  // namespace
}  // namespace zintra::review
