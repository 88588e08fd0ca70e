/*
 * Runs the course checker as a child process against a live test server and compares the table it
 * prints with the findings expected for a course. Two tests serve a fixture course with planted
 * faults, copied into a temporary directory, and look up each expected finding among the parsed
 * rows; the third serves the server's default course and accepts no row. In each test the server
 * must be up before the checker starts, because the checker gets its address on the command line.
 * Output is cut into cells by position, so the column order checked against the header is what the
 * row comparisons rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// One row of the checker's table: kind, course, lesson, knowledge, item, medium, detail.
using Row = std::vector<std::string>;

// The cells of a table line: columns stand two or more spaces apart.
Row cellsOf(const std::string& line) {
    Row cells;
    size_t start = 0;
    while (start < line.size()) {
        // Single spaces stay inside a cell, so a detail such as "has no id" is kept whole. For
        // "field  broken  904" the gap is found at 5, giving "field" and a next start of 7; the
        // gap at 13 gives "broken" and a start of 15; no gap follows, so the rest, "904", is the
        // last cell.
        size_t gap = line.find("  ", start);
        if (gap == std::string::npos) {
            cells.push_back(line.substr(start));
            break;
        }
        cells.push_back(line.substr(start, gap - start));
        // Skips a gap of whatever width the column padding needs. If only spaces remain, this
        // yields npos, which is not below the line's size, so the loop ends and trailing padding
        // adds no empty cell.
        start = line.find_first_not_of(' ', gap);
    }
    return cells;
}

// What one run of the checker left behind. The cells in a row are addressed by index in the tests:
// 0 is the kind, 1 the course, 2 the lesson, 3 the knowledge, 4 the item, 5 the medium and 6 the
// detail.
struct CheckRun {
    int exitCode = -1;
    std::vector<Row> rows;  // the table without its header
    std::string summary;    // the last line
};

// Reads the output until readLine returns an empty string, and only then waits for the exit, so
// the child is not left blocked on a full pipe while the test waits for it. A blank line within
// the output would also end the reading.
CheckRun runChecker(const std::string& serverUrl) {
    testing_support::ChildProcess checker({COURSE_CHECK, "--server", serverUrl});
    CheckRun run;
    bool header = false;
    // The four minutes are granted to each line anew, not to the run as a whole.
    for (std::string line = checker.readLine(std::chrono::minutes(4)); !line.empty();
         line = checker.readLine(std::chrono::minutes(4))) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // The summary is kept out of the rows, which lets the tests treat each row as a finding.
        if (line.rfind("zintra-course-check:", 0) == 0) {
            run.summary = line;
        } else if (!header) {
            header = true;
            // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
            // compile in a function that returns a CheckRun. After a wrong header the rows are
            // still collected.
            EXPECT_EQ(cellsOf(line),
                      (Row{"kind", "course", "lesson", "knowledge", "item", "medium", "detail"}));
        } else {
            run.rows.push_back(cellsOf(line));
        }
    }
    run.exitCode = checker.waitForExit();
    return run;
}

// A fixture course with the two media it borrows from the built sample course.
std::string fixtureCourse(const testing_support::TempDir& dir, const std::string& source) {
    const fs::path content = fs::path(dir.path()) / "content";
    // The server is given a copy, so the media can be added without touching the fixture's source
    // directory. These filesystem calls throw on failure, which GoogleTest reports as a failed
    // test.
    fs::copy(source, content, fs::copy_options::recursive);
    const fs::path sample = fs::path(ZINTRA_BINARY_DIR) / "content" / "media";
    fs::create_directories(content / "media" / "sound");
    fs::create_directories(content / "media" / "video");
    // Without an overwrite option copy_file fails if the target exists, so a fixture must not
    // bring its own good.mp4 or good.m4a.
    fs::copy_file(sample / "video" / "l101k1_low.mp4", content / "media" / "video" / "good.mp4");
    // The broken course's expected finding for item 901105 names this very path: a sound file that
    // exists, but is used as a picture.
    fs::copy_file(sample / "sound" / "a.m4a", content / "media" / "sound" / "good.m4a");
    return content.string();
}

TEST(CourseCheckTest, NamesEveryFaultPlantedInTheBrokenCourse) {
    // Declared before the server, so it is destroyed after it: the directory object outlives the
    // process that works in it.
    testing_support::TempDir dir;
    testing_support::ServerProcess server(dir.path(),
                                          {"--content", fixtureCourse(dir, BROKEN_COURSE)});
    ASSERT_TRUE(server.ok()) << server.error();
    const CheckRun run = runChecker(server.url());
    // Exit code 1 is expected when the checker has findings; the clean course below expects 0.
    EXPECT_EQ(run.exitCode, 1);

    // kind, lesson, knowledge, item, a part of the medium's URL, a part of the detail.
    const struct Planted {
        // "-" stands for a cell without a value. The url and detail are matched as parts of their
        // cells, the other fields as whole cells.
        std::string kind, lesson, knowledge, item, url, detail;
    } planted[] = {
        {"document", "904", "-", "-", "-", "has no id"},
        {"item unreadable", "901", "9011", "901102", "-", "\"zintras\""},
        {"item of unknown type", "901", "9011", "901103", "-", "\"dance\""},
        {"item cannot be finished", "905", "9051", "905101", "-", "\"select\""},
        {"document", "905", "9051", "-", "-", "no exercise of this graded knowledge can be shown"},
        {"medium missing", "901", "-", "-", "/media/pic/missing.jpg", "HTTP 404"},
        {"medium of wrong type", "901", "9011", "901105", "/media/sound/good.m4a",
         "used as a picture"},
        {"medium does not decode", "901", "9011", "901106", "/media/pic/broken.jpg",
         "image decoder"},
        {"medium does not decode", "901", "9011", "-", "/media/video/broken.mp4", "playback layer"},
        {"markup", "901", "9011", "-", "-", "board_text2: \"<c3>\""},
        {"markup", "901", "9011", "-", "-", "board_text3: a colour"},
        {"unreachable", "903", "-", "-", "-", "behind lesson 902"},
        {"unreachable", "911", "-", "-", "-", "behind theme 0"},
        {"unreachable", "905", "-", "-", "-", "theme 0 can never be closed"},
        {"unreachable", "901", "-", "-", "-", "listed more than once"},
    };
    // Checks presence only: further rows in the table do not fail this test, and the order of the
    // findings does not matter.
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.kind + " " + p.lesson + " " + p.item + " " + p.detail);
        bool found = false;
        for (const Row& row : run.rows) {
            // The size test comes first, so a row with fewer cells is never indexed past its end.
            // A url of "-" is searched for as an empty string, which is found in any text, and the
            // line after it then demands that the cell be exactly "-". A url such as
            // "/media/pic/missing.jpg" needs only to occur in the cell, whatever server address
            // stands before it.
            found = found ||
                    (row.size() == 7 && row[0] == p.kind && row[1] == "broken" &&
                     row[2] == p.lesson && row[3] == p.knowledge && row[4] == p.item &&
                     row[5].find(p.url == "-" ? "" : p.url) != std::string::npos &&
                     (p.url != "-" || row[5] == "-") && row[6].find(p.detail) != std::string::npos);
        }
        EXPECT_TRUE(found);
    }
}

// Every field the app reads is checked for its kind, wherever it stands; each wrong one is
// named at its course, lesson, knowledge and item, also where the app drops the record that
// holds it (a knowledge or an item whose id it cannot read is named by its place). Items a run
// cannot show are named with what a graded or an ordinary run does with them.
TEST(CourseCheckTest, NamesEveryFieldOfAKindTheAppDoesNotRead) {
    testing_support::TempDir dir;
    testing_support::ServerProcess server(dir.path(),
                                          {"--content", fixtureCourse(dir, KINDS_COURSE)});
    ASSERT_TRUE(server.ok()) << server.error();
    const CheckRun run = runChecker(server.url());
    EXPECT_EQ(run.exitCode, 1);

    // kind, lesson, knowledge, item, the detail.
    const struct Planted {
        // Here the detail is the whole cell, not a part of it, so the checker's wording must match
        // to the letter.
        std::string kind, lesson, knowledge, item, detail;
    } planted[] = {
        {"field", "-", "-", "-",
         "\"num_blocks\" is the string \"1\"; the app reads an integer and ignores it"},
        {"field", "-", "-", "-", "\"hours\" is -3; a length is never below 0"},
        {"field", "-", "-", "-", "\"blocks[0].duration\" is -60; a length is never below 0"},
        {"field", "-", "-", "-",
         "\"blocks[0].title\" is the integer 5; the app reads a string and ignores it"},
        {"field", "-", "-", "-",
         "\"blocks[0].lessons[2].lesson_id\" is the string \"953\"; the app reads an integer and "
         "ignores it"},
        {"field", "951", "-", "-",
         "\"lesson_name\" is an array; the app reads a string and ignores it"},
        {"field", "951", "-", "-", "\"duration\" is -90; a length is never below 0"},
        {"field", "951", "-", "-", "\"duration\" is -120; a length is never below 0"},
        {"field", "951", "9511", "-",
         "\"board_text1_appear_sec\" is the integer 3; the app reads a number written with a "
         "fraction (3.0, not 3) and ignores it"},
        {"field", "951", "9511", "test[0]",
         "\"id\" is an object; the app reads a string of digits and ignores it"},
        {"field", "951", "9511", "test[0]",
         "\"data.select[0].content.full_url\" is the integer 7; the app reads a string and ignores "
         "it"},
        {"field", "951", "9511", "951102",
         "\"question\" is an array; the app reads a string and ignores it"},
        {"field", "951", "9511", "951102",
         "\"question_voice_url\" is the integer 12; the app reads a string and ignores it"},
        {"field", "951", "9511", "951102",
         "\"data.select[0].answers[0].is_right\" is true; the app reads an integer and ignores it"},
        {"item cannot be finished", "951", "9511", "951102",
         "type \"select\": a learner cannot finish its assembly or choice card; the training "
         "passes it as answered"},
        {"field", "951", "9511", "951103",
         "\"type\" is the integer 42; the app reads a string and ignores it"},
        {"item of unknown type", "951", "9511", "951103",
         "its type is not a string, so it names no exercise format; the training passes it as "
         "answered"},
        {"field", "951", "9511", "951104",
         "\"data.listening[0].wrong[0]\" is the integer 1; the app reads a string and ignores it"},
        {"field", "951", "9511", "951104",
         "\"data.listening[0].right.a.text\" is the integer 5; the app reads a string and ignores "
         "it"},
        {"field", "951", "9511", "951104",
         "\"data.listening[0].with_button\" is the string \"yes\"; the app reads true or false and "
         "ignores it"},
        {"field", "951", "9511", "951105",
         "\"data.phrases_link[0]\" is an object; the app reads an array of pairs and ignores it"},
        {"field", "951", "9511", "951106",
         "\"data.select_text[0].phrase[1][1]\" is the integer 3; the app reads a string and "
         "ignores it"},
        {"field", "951", "9511", "951106",
         "\"data.select_text[0].phrase[2]\" is the integer 7; the app reads a string or an array "
         "of words and ignores it"},
        {"field", "951", "9511", "951107",
         "\"data.select[0].content.type\" is the string \"PIC\"; the app shows only \"TEXT\", "
         "\"IMG\", \"VIDEO\" or \"AUDIO\" and adds nothing"},
        {"field", "951", "9511", "951108",
         "\"data.big_text.text\" is the integer 1; the app reads a string and ignores it"},
        {"field", "951", "9511", "951108",
         "\"data.big_text.tests\" is an array; the app reads an object naming its items' type and "
         "ignores it"},
        {"field", "951", "9512", "-",
         "\"test\" is an object; the app reads an array and ignores it"},
        {"document", "951", "9512", "-",
         "the last knowledge has no exercises: its button leads back to the first knowledge, so "
         "the lesson is never finished"},
        {"field", "952", "-", "-",
         "\"words[0].sound_url\" is the integer 3; the app reads a string and ignores it"},
        {"field", "952", "9521", "952102",
         "\"data.zintras[0].phrase\" is the string \"Hello\"; the app reads an array and ignores "
         "it"},
        {"item cannot be finished", "952", "9521", "952102",
         "type \"zintras\": a learner cannot finish its assembly or choice card; a graded run "
         "leaves it out"},
        {"field", "952", "knowledges[1]", "-",
         "\"id\" is the integer 9522; the app reads a string of digits and ignores it"},
        {"field", "952", "knowledges[1]", "952201",
         "\"question_voice_url\" is the integer 5; the app reads a string and ignores it"},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.kind + " " + p.lesson + " " + p.knowledge + " " + p.item + " " + p.detail);
        // Compares all seven cells at once; the medium is "-" for each finding in this list. The
        // two "duration" findings of lesson 951, -90 and -120, differ in nothing but their detail,
        // so each needs its own row to be found.
        EXPECT_NE(std::find(run.rows.begin(), run.rows.end(),
                            Row{p.kind, "kinds", p.lesson, p.knowledge, p.item, "-", p.detail}),
                  run.rows.end());
    }
    // Besides the planted findings being present, one finding must be absent: no row may say that
    // an item's data is empty.
    for (const Row& row : run.rows) {
        EXPECT_EQ(row[6].find("data is empty"), std::string::npos) << ::testing::PrintToString(row);
    }
}

// The sample course is clean: no finding at all.
TEST(CourseCheckTest, PassesTheSampleCourse) {
    testing_support::TempDir dir;
    // No "--content" is passed, so the server serves its default course.
    testing_support::ServerProcess server(dir.path());
    ASSERT_TRUE(server.ok()) << server.error();
    const CheckRun run = runChecker(server.url());
    for (const Row& row : run.rows) {
        // Each unexpected row becomes a failure of its own with its cells printed, so one run
        // lists all findings instead of stopping at the first.
        ADD_FAILURE() << ::testing::PrintToString(row);
    }
    EXPECT_EQ(run.exitCode, 0) << run.summary;
    // The leading space matters: "10 findings" contains "0 findings" but not " 0 findings". The
    // check also fails on an empty summary, so a checker that printed nothing cannot pass merely
    // by having no rows.
    EXPECT_NE(run.summary.find(" 0 findings"), std::string::npos) << run.summary;
}

}  // namespace
