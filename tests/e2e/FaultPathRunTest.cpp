#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "HttpSession.h"
#include "ScriptedAppRun.h"
#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

using std::chrono::seconds;

// Where on the learner's path a fault of a route shows, and what the learner sees there.
enum class Where {
    SignIn,  // the course refresh of the sign-in fails: the message "Ошибка авторизации"
    Details,     // the lesson request of the details popup fails: the no-network block
    Video,       // the lesson's video cannot be had: the no-network block over the video
    Word,        // the word look-up on the video's board fails: the no-network block
    NextLesson,  // the faults begin at the results: the next lesson's video shows the block
    Sync,        // results are refused: nothing shows, they wait in the sync queue
};

struct FaultCase {
    const char* name;   // the test's name
    const char* rules;  // zintra-server --faults
    Where where;
    // A delay only slows the route down: the path runs through without a failure and
    // without the faults being stopped.
    bool delayOnly = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.rules;
}

// The retry of the no-network block ("tap X Y" on a phone): in the details popup and in the
// word popup over the video, and on the whole of the video screen.
constexpr const char* kPopupRetry = "tap 769 1155\n";
constexpr const char* kScreenRetry = "tap 769 1155\n";
constexpr const char* kVideoRetry = "tap 769 1796\n";

// The script waits while the test takes the server away and brings it back, with the faults
// of the next phase.
constexpr const char* kServerRestarts = "wait offline\nwait online\n";

// What the learner sees of a failure: `shows` once it came, then a screenshot of it, then
// the script waits for the test to bring the server back without faults, then `retry`.
// For a delay, which fails nothing, a screenshot of the route being waited for.
std::string failureSteps(const FaultCase& c, const std::string& shows, const std::string& shot,
                         const std::string& retry) {
    if (c.delayOnly) {
        return "screenshot " + shot + "\n";
    }
    return shows + "wait 1\nscreenshot " + shot + "\n" + kServerRestarts + retry;
}

const char* const kNoNetwork = R"(wait "Нет сети"
expect "Не удалось загрузить данные"
)";

// The learner's path from a fresh install to the second lesson's video through the whole
// first lesson, with the steps of the case's failure where it shows. The last step waits for
// the test to take the server away once the lesson's rank has reached it.
std::string pathSteps(const FaultCase& c, const std::string& shot) {
    std::string steps = "wait \"Как заниматься?\"\n" + signInSteps("demo@example.com", "demo");
    if (c.where == Where::SignIn) {
        steps += failureSteps(c, "message \"Ошибка авторизации\"\nexpect \"забыли пароль?\"\n",
                              shot, "tap \"Войти\"\n");
    }
    steps += std::string(kPickBeginners) + kOpenFirstLessonDetails;
    if (c.where == Where::Details) {
        steps += failureSteps(c, kNoNetwork, shot, kPopupRetry);
    }
    steps += kStartFirstLesson;
    if (c.where == Where::Video) {
        steps += failureSteps(c, kNoNetwork, shot, kVideoRetry);
    }
    steps += "wait \"Hi!\"\nexpect \"Hello!\"\n";
    if (c.where == Where::Word) {
        steps += "tap \"Hello!\"\n" + failureSteps(c, kNoNetwork, shot, kPopupRetry) +
                 "wait \"Замедленно\"\nexpect \"hello\"\nback\nwait 1\n";
    }
    steps += firstLessonToResultsSteps(laterKnowledgeTaps("phone"));
    if (c.where == Where::NextLesson) {
        steps += kServerRestarts;
    }
    // Closing the results asks a fresh install for a store rating, over the next lesson.
    steps +=
        "tap \"Следующий урок\"\nwait \"Урок 2: Как тебя зовут?\"\n"
        "wait \"Вам нравится наше приложение?\"\nback\nwait 1\n";
    if (c.where == Where::NextLesson) {
        steps += failureSteps(c, kNoNetwork, shot, kScreenRetry);
    }
    steps += "wait \"Тренироваться\"\n";
    if (c.where == Where::Sync) {
        steps += failureSteps(c, "", shot, "");
    }
    return steps + "wait offline\n";
}

// The server's arguments for each "wait online" of the case's script, in order.
std::vector<std::vector<std::string>> restartsOf(const FaultCase& c,
                                                 const std::vector<std::string>& faults) {
    if (c.delayOnly) {
        return {};
    }
    if (c.where == Where::NextLesson) {
        return {faults, {}};
    }
    return {{}};
}

// The demo learner's rank of the first lesson on the server at `url`; -1 while it has none.
double firstLessonRank(const std::string& url) {
    HttpSession session;
    if (!session.signIn(url, "demo@example.com", "demo")) {
        return -1;
    }
    return session.lessonRank(url, 101);
}

// Asks the server for the rank until it has one, for at most `limit`.
double awaitFirstLessonRank(const std::string& url, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    double rank = firstLessonRank(url);
    while (rank < 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rank = firstLessonRank(url);
    }
    return rank;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class FaultPathRunTest : public ::testing::TestWithParam<FaultCase> {};

// The learner's path against a server that injects one fault on one route: the app shows
// the failure as its Russian message or the no-network block, and once the faults stop (the
// server restarted on the same port and database without them) the retry carries the
// learner through the whole lesson, whose rank reaches the server.
TEST_P(FaultPathRunTest, TheFailureShowsAndARetryAfterTheFaultsStopCompletesTheLesson) {
    const FaultCase& c = GetParam();
    testing_support::TempDir dir;
    const std::string shot = dir.file("fault.png");
    auto& files = engine::FileSystem::getInstance();
    ASSERT_TRUE(files.writeStringToFile(pathSteps(c, shot), dir.file("steps.txt")));
    const std::vector<std::string> faults = {"--faults", c.rules, "--seed", "20"};
    std::vector<std::vector<std::string>> restarts = restartsOf(c, faults);
    const bool faultsFromStart = c.where != Where::NextLesson;
    testing_support::ServerProcess server(dir.file("server"),
                                          faultsFromStart ? faults : std::vector<std::string>());
    ASSERT_TRUE(server.ok()) << server.error();
    testing_support::ChildProcess app(
        {ZINTRA_APP, "--headless", "--data-dir", dir.file("data"), "--server", server.url(),
         "--device", "phone", "--set", "connection_probe_period=1", "--script",
         dir.file("steps.txt")},
        testing_support::ChildProcess::Stderr::WithStdout);
    ASSERT_TRUE(app.started());

    // The app's log, line by line. At a "wait offline" step the server goes: the script
    // waits there for the test, and the next "wait online" brings it back with the next
    // phase's faults; the last "wait offline" ends the path, once the rank has reached the
    // server (or a bound passed).
    bool passed = false;
    double rank = -1;
    double rankBeforeFaultsStop = -1;
    const auto deadline = std::chrono::steady_clock::now() + testing_support::kRunBound;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string line = app.readLine(testing_support::kEventBound);
        if (line.empty()) {
            break;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
        const bool step = line.rfind("Script: line ", 0) == 0;
        if (step && endsWith(line, ": wait offline")) {
            if (restarts.empty()) {
                rank = awaitFirstLessonRank(server.url(), testing_support::kEventBound);
            } else if (restarts.size() == 1) {
                rankBeforeFaultsStop = firstLessonRank(server.url());
            }
            server.stop();
        } else if (step && endsWith(line, ": wait online")) {
            ASSERT_FALSE(restarts.empty()) << "the script asks for more restarts than planned";
            ASSERT_TRUE(server.restart(restarts.front())) << server.error();
            restarts.erase(restarts.begin());
        } else if (line == "Script: passed") {
            passed = true;
        }
    }
    EXPECT_TRUE(passed) << "the script did not pass (log above)";
    EXPECT_EQ(app.waitForExit(testing_support::kEventBound), 0);

    EXPECT_NEAR(rank, 0.875, 1e-6) << "the lesson's rank did not reach the server";
    if (c.where == Where::Sync && !c.delayOnly) {
        EXPECT_LT(rankBeforeFaultsStop, 0) << "a refused result counted";
    }
    engine::Image picture;
    EXPECT_TRUE(engine::ImageCodec::decodeFile(shot, picture));
    EXPECT_EQ(picture.width, 1080);
    // For a look at every case's screen: ZINTRA_FAULT_SHOTS=DIR keeps them as DIR/<case>.png.
    if (const char* keep = std::getenv("ZINTRA_FAULT_SHOTS")) {
        std::error_code ignored;
        std::filesystem::copy_file(shot, std::string(keep) + "/" + c.name + ".png",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

const FaultCase kCases[] = {
    {"CourseListError", "get_level_list.php:error=1", Where::SignIn},
    {"CourseListHtml", "get_level_list.php:html=1", Where::SignIn},
    {"CourseListTruncate", "get_level_list.php:truncate=1", Where::SignIn},
    {"CourseListDrop", "get_level_list.php:drop=1", Where::SignIn},
    {"CourseListDelay", "get_level_list.php:delay=1500", Where::SignIn, true},
    {"CourseError", "get_level.php:error=1", Where::SignIn},
    {"CourseHtml", "get_level.php:html=1", Where::SignIn},
    {"CourseTruncate", "get_level.php:truncate=1", Where::SignIn},
    {"CourseDrop", "get_level.php:drop=1", Where::SignIn},
    {"CourseDelay", "get_level.php:delay=1500", Where::SignIn, true},
    {"LessonError", "get_lesson.php:error=1", Where::Details},
    {"LessonHtml", "get_lesson.php:html=1", Where::Details},
    {"LessonTruncate", "get_lesson.php:truncate=1", Where::Details},
    {"LessonDrop", "get_lesson.php:drop=1", Where::Details},
    {"LessonDelay", "get_lesson.php:delay=1500", Where::Details, true},
    {"NextLessonError", "get_lesson.php:error=1", Where::NextLesson},
    {"NextLessonHtml", "get_lesson.php:html=1", Where::NextLesson},
    {"NextLessonTruncate", "get_lesson.php:truncate=1", Where::NextLesson},
    {"NextLessonDrop", "get_lesson.php:drop=1", Where::NextLesson},
    {"MediaError", "media:error=1", Where::Video},
    {"MediaHtml", "media:html=1", Where::Video},
    {"MediaDrop", "media:drop=1", Where::Video},
    {"MediaDelay", "media:delay=500", Where::Video, true},
    {"WordError", "get_word.php:error=1", Where::Word},
    {"WordHtml", "get_word.php:html=1", Where::Word},
    {"WordTruncate", "get_word.php:truncate=1", Where::Word},
    {"WordDrop", "get_word.php:drop=1", Where::Word},
    {"WordDelay", "get_word.php:delay=1500", Where::Word, true},
    {"SyncError", "sync.php:error=1", Where::Sync},
    {"SyncHtml", "sync.php:html=1", Where::Sync},
    {"SyncTruncate", "sync.php:truncate=1", Where::Sync},
    {"SyncDrop", "sync.php:drop=1", Where::Sync},
    {"SyncDelay", "sync.php:delay=1500", Where::Sync, true},
    {"SyncMixed", "sync.php:error=0.2,html=0.2,truncate=0.2,drop=0.2", Where::Sync, true},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultPathRunTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
