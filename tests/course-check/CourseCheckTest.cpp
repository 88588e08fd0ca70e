/*
 * Runs the course checker as a separate process against a server started for the test, and reads
 * its findings back from its printed table. One test serves a course with planted faults and
 * expects a row for each of them and exit code 1; the other serves the sample course and expects
 * no row and exit code 0. The output is split into cells first, so the tests compare columns
 * instead of whole lines and do not depend on the column widths.
 */
#include <gtest/gtest.h>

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
    // A single space stays inside its cell. "item unreadable   broken  901" gives three cells: the
    // first search skips the lone space after "item", stops at the wide gap, and the start then
    // moves on to "broken".
    Row cells;
    size_t start = 0;
    while (start < line.size()) {
        size_t gap = line.find("  ", start);
        if (gap == std::string::npos) {
            cells.push_back(line.substr(start));
            break;
        }
        cells.push_back(line.substr(start, gap - start));
        // With nothing but spaces left, the search gives npos, which is not below the line's size.
        // The loop then ends without adding an empty cell.
        start = line.find_first_not_of(' ', gap);
    }
    return cells;
}

struct CheckRun {
    // Stays at -1 until the process has been waited for.
    int exitCode = -1;
    std::vector<Row> rows;  // the table without its header
    std::string summary;    // the last line
};

CheckRun runChecker(const std::string& serverUrl) {
    testing_support::ChildProcess checker({COURSE_CHECK, "--server", serverUrl});
    CheckRun run;
    bool header = false;
    // Reading stops at the first empty line, which is also what ends the loop when the checker has
    // nothing more to say. Each line may take up to four minutes.
    for (std::string line = checker.readLine(std::chrono::minutes(4)); !line.empty();
         line = checker.readLine(std::chrono::minutes(4))) {
        // The summary is known by its prefix and is tested first, so it is not mistaken for the
        // header when no table was printed.
        if (line.rfind("zintra-course-check:", 0) == 0) {
            run.summary = line;
        } else if (!header) {
            header = true;
            // The row stands in parentheses because the macro would otherwise take the commas
            // between its cells for separators of its own arguments.
            EXPECT_EQ(cellsOf(line),
                      (Row{"kind", "course", "lesson", "knowledge", "item", "medium", "detail"}));
        } else {
            run.rows.push_back(cellsOf(line));
        }
    }
    run.exitCode = checker.waitForExit();
    return run;
}

// The fixture course with the two media it borrows from the built sample course.
std::string brokenCourse(const testing_support::TempDir& dir) {
    // Works on a copy in the temporary directory, so the fixture itself is not changed by adding
    // media.
    const fs::path content = fs::path(dir.path()) / "content";
    fs::copy(BROKEN_COURSE, content, fs::copy_options::recursive);
    const fs::path sample = fs::path(ZINTRA_BINARY_DIR) / "content" / "media";
    // Copying a file does not create its directory, so the one for sounds is made sure of first.
    fs::create_directories(content / "media" / "sound");
    fs::copy_file(sample / "video" / "l101k1_low.mp4", content / "media" / "video" / "good.mp4");
    // A sound that is fine in itself: item 901105 uses it as a picture, so the finding must be
    // about its type and not about its decoding.
    fs::copy_file(sample / "sound" / "a.m4a", content / "media" / "sound" / "good.m4a");
    return content.string();
}

TEST(CourseCheckTest, NamesEveryFaultPlantedInTheBrokenCourse) {
    testing_support::TempDir dir;
    // The directory is declared before the server and therefore destroyed after it, so the content
    // outlives the process that serves it.
    testing_support::ServerProcess server(dir.path(), {"--content", brokenCourse(dir)});
    ASSERT_TRUE(server.ok()) << server.error();
    const CheckRun run = runChecker(server.url());
    EXPECT_EQ(run.exitCode, 1);

    // kind, lesson, knowledge, item, a part of the medium's URL, a part of the detail.
    const struct Planted {
        // A dash means that the cell itself must be a dash. Kind, lesson, knowledge and item have
        // to match in full, while the address and the detail need only contain the given part.
        std::string kind, lesson, knowledge, item, url, detail;
    } planted[] = {
        {"document", "904", "-", "-", "-", "has no id"},
        {"item unreadable", "901", "9011", "901102", "-", "\"zintras\""},
        {"item of unknown type", "901", "9011", "901103", "-", "\"dance\""},
        {"item cannot be finished", "905", "9051", "905101", "-", "\"select\""},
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
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.kind + " " + p.lesson + " " + p.item + " " + p.detail);
        bool found = false;
        for (const Row& row : run.rows) {
            // The size is tested first, so the cells can be indexed. For a dash the search text is
            // empty and always found, so the next condition decides and demands a plain dash. For
            // "/media/pic/broken.jpg" the cell may hold a full address around that part. Rows that
            // fit no planted fault do not fail the test.
            found = found ||
                    (row.size() == 7 && row[0] == p.kind && row[1] == "broken" &&
                     row[2] == p.lesson && row[3] == p.knowledge && row[4] == p.item &&
                     row[5].find(p.url == "-" ? "" : p.url) != std::string::npos &&
                     (p.url != "-" || row[5] == "-") && row[6].find(p.detail) != std::string::npos);
        }
        EXPECT_TRUE(found);
    }
}

// The sample course is clean: no finding at all.
TEST(CourseCheckTest, PassesTheSampleCourse) {
    testing_support::TempDir dir;
    testing_support::ServerProcess server(dir.path());
    ASSERT_TRUE(server.ok()) << server.error();
    const CheckRun run = runChecker(server.url());
    // Reports each unexpected row in full, so a failure tells what the checker found and not just
    // that the exit code was wrong.
    for (const Row& row : run.rows) {
        ADD_FAILURE() << ::testing::PrintToString(row);
    }
    EXPECT_EQ(run.exitCode, 0) << run.summary;
    // The space before the zero matters: without it, "10 findings" would pass as well.
    EXPECT_NE(run.summary.find(" 0 findings"), std::string::npos) << run.summary;
}

}  // namespace
