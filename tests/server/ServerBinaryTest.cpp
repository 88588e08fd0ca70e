/*
 * Starts the real server executable and checks it from outside: its ready line, exit codes, log,
 * database file and HTTP replies. Some tests run it through a shell that sends standard error to a
 * file, and others use the process helper, which can stop and restart it. In each case the server
 * must report ready before its URL is used, and stored data is examined after it has been stopped.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ServerTestSupport.h"
#include "server/core/Database.h"
#include "support/ChildProcess.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

namespace server_testing {
namespace {

// The part of the ready line before the port, which differs from run to run.
constexpr const char* kReadyPrefix = "listening on http://127.0.0.1:";

// Gives an empty string when the file cannot be opened, so polling a log that does not exist yet
// simply finds nothing.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The server binary with its standard error in `logPath`.
std::vector<std::string> serverWithLog(const std::vector<std::string>& args,
                                       const std::string& logPath) {
    // The shell receives the executable as $0 and the options as "$@", so they need no quoting.
    // With exec the server takes over the shell's process, and killing the child therefore stops
    // the server itself. Standard output stays free for the ready line. The log path stands in
    // single quotes and must not contain one.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>'" + logPath + "'",
                                     testing_support::ServerProcess::executable()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

TEST(ServerBinaryTest, PrintsTheReadyLineServesAndLogsNoSecrets) {
    CourseFixture course;
    const std::string logPath = course.root() + "stderr.txt";
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the ready line
    // tells which it was.
    testing_support::ChildProcess process(serverWithLog(
        {"--port", "0", "--content", course.root(), "--db", course.dbPath()}, logPath));
    const std::string line = process.readLine();
    // rfind with position 0 tests for a prefix without searching the rest of the line.
    ASSERT_EQ(line.rfind(kReadyPrefix, 0), 0u) << line;
    const std::string url = line.substr(std::string("listening on ").size());

    HttpClient http;
    EXPECT_EQ(http.get(url + "/api/server.php").status, 200);
    // Credentials travel in queries; none of them, nor the shared secrets, reach the log.
    const std::string encrypted = base64Encrypted("demo");
    // The encrypted password is kept in a variable because the same text is searched for in the
    // log below.
    EXPECT_EQ(http.get(url + "/api/auth.php" + statsString() +
                       "&email=" + encryptedQueryValue("demo@example.com") +
                       "&password=" + curlEscaped(encrypted))
                  .status,
              200);
    // The request line is logged after the reply went out.
    EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
        // The expected line has the path and the status but no query.
        return readFile(logPath).find("server: GET /api/auth.php 200") != std::string::npos;
    })) << readFile(logPath);
    // Killed before the last read, so the log being searched is no longer growing.
    process.kill();

    const std::string log = readFile(logPath);
    // The password is looked for both as encrypted and as escaped for the URL, since a log of the
    // raw query would hold the second form.
    for (const std::string& secret : {encrypted, appKey(), appSalt(), curlEscaped(encrypted)}) {
        EXPECT_EQ(log.find(secret), std::string::npos);
    }
}

TEST(ServerBinaryTest, OutsideTextIsLoggedEscaped) {
    CourseFixture course;
    const std::string logPath = course.root() + "stderr.txt";
    testing_support::ChildProcess process(serverWithLog(
        {"--port", "0", "--content", course.root(), "--db", course.dbPath()}, logPath));
    const std::string line = process.readLine();
    ASSERT_EQ(line.rfind(kReadyPrefix, 0), 0u) << line;
    const std::string url = line.substr(std::string("listening on ").size());
    HttpClient http;
    // Once decoded, the path holds a line feed, a carriage return and an escape sequence that
    // clears a terminal. Written as they are, they would forge a log line of their own and disturb
    // the screen of whoever reads it.
    EXPECT_EQ(http.get(url + "/api/x%0aserver:%20GET%20/forged%20200%0d%1b[2J").status, 404);
    EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
        return readFile(logPath).find("server: GET /api/x") != std::string::npos;
    })) << readFile(logPath);
    process.kill();

    const std::string log = readFile(logPath);
    // The doubled backslashes stand for the literal text \x0a, \x0d and \x1b: the whole path stays
    // on one line, with the true status 404 at its end.
    EXPECT_NE(log.find("server: GET /api/x\\x0aserver: GET /forged 200\\x0d\\x1b[2J 404"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\nserver: GET /forged"), std::string::npos);
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find('\r'), std::string::npos);
}

TEST(ServerBinaryTest, RefusesBadOptionsWithoutAReadyLine) {
    CourseFixture course;
    // Values that are malformed, out of range or missing, an unknown option, a certificate given
    // without a key, and files or folders that do not exist.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "abc"},
        {"--port", "70000"},
        {"--bogus", "1"},
        {"--port"},
        {"--tls-cert", "cert.pem"},
        {"--faults", "all:boom=1"},
        {"--set", "encryption_key=short"},
        {"--settings", course.root() + "missing.conf"},
        {"--content", course.root() + "nowhere"},
        {"--public-url", "ftp://example.com"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        // A valid command line comes first and the bad option is appended, so nothing else is
        // wrong with it. A case such as "--port abc" then gives that option twice.
        std::vector<std::string> all = {"--port",      "0",    "--content",
                                        course.root(), "--db", course.dbPath()};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.begin(), testing_support::ServerProcess::executable());
        testing_support::ChildProcess process(all);
        // An empty line means that the output ended without a ready line.
        EXPECT_EQ(process.readLine(), "");
        EXPECT_NE(process.waitForExit(), 0);
    }
}

// A server stopped and started again keeps its URL, its sessions and its stored results, and
// can come back with other arguments.
TEST(ServerBinaryTest, RestartsOnItsPortWithItsDatabase) {
    CourseFixture course;
    // The course folder doubles as the data folder.
    testing_support::ServerProcess server(course.root(), {"--content", course.root()});
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string url = server.url();
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(server.port()));
    HttpClient http;
    // The login leaves its session cookie in `http`, which is used again after the restart.
    ASSERT_EQ(http.get(url + "/api/auth.php" + statsString() +
                       "&email=" + encryptedQueryValue("demo@example.com") +
                       "&password=" + encryptedQueryValue("demo"))
                  .status,
              200);
    ASSERT_EQ(http.get(url + "/api/teacher/sync.php?atom_id=2101&completed_rank=0.75").status, 200);

    server.stop();
    EXPECT_FALSE(server.ok());
    // A curl error, and not an HTTP status, shows that nothing answers on the port any more.
    EXPECT_NE(http.get(url + "/api/server.php").curlCode, 0);

    ASSERT_TRUE(server.restart()) << server.error();
    // The port was chosen by the system at first, so keeping the URL means asking for that same
    // port again.
    EXPECT_EQ(server.url(), url);
    rapidjson::Document level;
    // There is no second login: both the session and the 0.75 sent before the stop have to come
    // from the database.
    level.Parse(http.get(url + "/api/teacher/get_level.php?level=b1").body);
    ASSERT_TRUE(level.IsObject());
    EXPECT_DOUBLE_EQ(level["blocks"][0]["lessons"][0]["completed_rank"].GetDouble(), 0.75);

    ASSERT_TRUE(server.restart({"--content", course.root(), "--faults", "server.php:error=1"}))
        << server.error();
    EXPECT_EQ(server.url(), url);
    // The injected fault answers, which proves that the new arguments took effect.
    EXPECT_EQ(http.get(url + "/api/server.php").status, 500);
}

// The two results: one for a knowledge that does not exist, one with a rank of 7. The
// binary refuses both and stores neither.
TEST(ServerBinaryTest, RefusesResultsItCannotStoreAsTheyAre) {
    CourseFixture course;
    testing_support::ServerProcess server(course.root(), {"--content", course.root()});
    ASSERT_TRUE(server.ok()) << server.error();
    HttpClient http;
    const std::string sync = server.url() + "/api/teacher/sync.php";
    for (const std::string query :
         {"?atom_id=999999&completed_rank=1", "?atom_id=1031&completed_rank=7"}) {
        SCOPED_TRACE(query);
        const auto reply = http.get(sync + query);
        EXPECT_EQ(reply.status, 400);
        // The body is checked as well as the status, because a client may look for the "result"
        // field.
        EXPECT_EQ(reply.body.find("\"result\""), std::string::npos) << reply.body;
    }
    // The same knowledge with a rank in range is accepted, so the refusal above was about the
    // value 7.
    EXPECT_EQ(http.get(sync + "?atom_id=1031&completed_rank=0.5").status, 200);
    // The server lets go of its database before the test opens the file.
    server.stop();

    server::Database db;
    std::string error;
    ASSERT_TRUE(db.open(course.dbPath(), error)) << error;
    const auto rows = db.query("SELECT atom_id, completed_rank FROM results", {});
    ASSERT_TRUE(rows.has_value());
    // One row means that neither refused result left a trace.
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(server::Database::asInt((*rows)[0][0]), 1031);
    EXPECT_DOUBLE_EQ(server::Database::asDouble((*rows)[0][1]), 0.5);
}

TEST(ServerBinaryTest, ServesTheSampleCourse) {
    const std::string content = ZINTRA_BINARY_DIR "/content";
    // The sample course is a build product, so a build without it skips this test and does not
    // fail.
    if (!std::filesystem::exists(content + "/catalog/course_list.json")) {
        GTEST_SKIP() << "the sample course is not built";
    }
    testing_support::TempDir data;
    testing_support::ServerProcess process(data.path());
    ASSERT_TRUE(process.ok()) << process.error();
    const std::string url = process.url();
    HttpClient http;

    rapidjson::Document list;
    list.Parse(http.get(url + "/api/teacher/get_level_list.php").body);
    ASSERT_TRUE(list.IsArray());
    ASSERT_GE(list.Size(), 2u);
    for (const auto& preview : list.GetArray()) {
        SCOPED_TRACE(preview["key"].GetString());
        rapidjson::Document level;
        // The key comes from the server's own list and is escaped, as it may hold characters with
        // a meaning in a URL.
        level.Parse(http.get(url + "/api/teacher/get_level.php?level=" +
                             curlEscaped(preview["key"].GetString()))
                        .body);
        ASSERT_TRUE(level.IsObject());
        ASSERT_TRUE(level["blocks"].IsArray());
        EXPECT_GE(level["blocks"].Size(), 3u);
        EXPECT_TRUE(level["config"].IsObject());
    }
    rapidjson::Document level;
    level.Parse(http.get(url + "/api/teacher/get_level.php?level=" +
                         curlEscaped(list[0]["key"].GetString()))
                    .body);
    const auto& entry = level["blocks"][0]["lessons"][0];
    // Lesson ids may be JSON numbers or strings, and the query needs text in both cases.
    const std::string lessonId = entry["lesson_id"].IsInt()
                                     ? std::to_string(entry["lesson_id"].GetInt())
                                     : entry["lesson_id"].GetString();
    rapidjson::Document lesson;
    lesson.Parse(http.get(url + "/api/teacher/get_lesson.php?id=" + lessonId).body);
    ASSERT_TRUE(lesson.IsObject());
    ASSERT_TRUE(lesson["knowledges"].IsArray());
    ASSERT_GE(lesson["knowledges"].Size(), 1u);
    const std::string video = lesson["knowledges"][0]["video_url"].GetString();
    // The media address must point back to this server, whose port was not known when the course
    // was built.
    ASSERT_EQ(video.rfind(url + "/media/", 0), 0u) << video;
    // Asking for byte 0 alone proves that the video exists and that ranges work, without loading
    // the file: 206 with a body of one byte.
    const auto media = http.get(video, {"Range: bytes=0-0"});
    EXPECT_EQ(media.status, 206);
    EXPECT_EQ(media.body.size(), 1u);
}

}  // namespace
}  // namespace server_testing
