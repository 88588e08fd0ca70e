#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HttpSession.h"
#include "ScriptedAppRun.h"
#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "server/core/Database.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

constexpr int kFirstLesson = 101;
// The first lesson's results as the run earns them, in the order they arise: three
// knowledges without a counted error, then the graded one with one of its two items wrong.
const std::vector<std::pair<int, double>> kResults = {{1011, 1}, {1012, 1}, {1013, 1}, {1014, 0.5}};

// Where the retry of the no-network block lies on the lesson video screen, and the middle of
// its video ("tap X Y").
std::string retryTap(const std::string& device) {
    return device == "tablet" ? "tap 768 912" : "tap 768 1156";
}
// The profile tab: on the tablet its label is not part of its button, so its icon is tapped.
std::string profileTap(const std::string& device) {
    return device == "tablet" ? "tap 1234 120" : "tap \"Кабинет\"";
}
std::string videoTap(const std::string& device) {
    return device == "tablet" ? "tap 768 1377" : "tap 768 2008";
}

// The learner's path with the server gone: online to the first lesson's video, whose media
// the app stores while it plays; at "wait offline" the test stops the server once they are
// stored, and the whole lesson is played without it, to its results; "Следующий урок" then
// meets the no-network block, since the next lesson was never fetched. At "wait online" the
// test brings the server back; the retry opens the next lesson, and the queued results go
// out at the sync queue's next retry (30 s). At the last "wait offline" the test stops the
// server again, once every result has reached it. The first knowledge's video, which ended
// while streaming, is played again offline (to `replayShot`); the third knowledge's video,
// played from its stored copy, goes to `videoShot`.
std::string offlineSteps(const std::string& device, const std::string& replayShot,
                         const std::string& videoShot) {
    return openFirstLessonSteps() + R"(wait "Hi!"
expect "Hello!"
wait 6
wait offline
)" + videoTap(device) +
           R"(
wait 2
screenshot )" +
           replayShot + "\n" + firstLessonToResultsSteps(laterKnowledgeTaps(device), R"(expect "How"
expect "дела?"
screenshot )" + videoShot + "\n") +
           R"(tap "Следующий урок"
wait "Нет сети"
expect "Не удалось загрузить данные"
wait "Вам нравится наше приложение?"
back
wait 1
wait online
)" + retryTap(device) +
           R"(
wait "Урок 2: Как тебя зовут?"
wait "Тренироваться"
wait 31
wait offline
screenshot )";
}

// Every media URL the lesson document names, as the lesson cache collects them.
std::set<std::string> mediaUrls(const rapidjson::Value& value) {
    std::set<std::string> urls;
    if (value.IsArray()) {
        for (const auto& element : value.GetArray()) {
            urls.merge(mediaUrls(element));
        }
    } else if (value.IsObject()) {
        // "video_url" stands for the video of either size: the app takes one of the two.
        for (const char* key : {"video_url", "image_url", "question_voice_url", "sound_url",
                                "voice_url", "voice_slow_url", "full_url"}) {
            if (value.HasMember(key) && value[key].IsString() && value[key].GetStringLength()) {
                urls.insert(value[key].GetString());
            }
        }
        for (const auto& member : value.GetObject()) {
            urls.merge(mediaUrls(member.value));
        }
    }
    return urls;
}

// How many media the first lesson's document names, as the seeded learner gets it; 0 when it
// cannot be had.
size_t firstLessonMediaCount(const std::string& url) {
    HttpSession session;
    if (!session.signIn(url, "demo@example.com", "demo")) {
        return 0;
    }
    rapidjson::Document lesson;
    lesson.Parse(session.get(url + "/api/teacher/get_lesson.php?id=" + std::to_string(kFirstLesson))
                     .c_str());
    return lesson.IsObject() ? mediaUrls(lesson).size() : 0;
}

size_t filesIn(const std::string& folder) {
    std::error_code error;
    size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        count += it->is_regular_file() ? 1 : 0;
    }
    return count;
}

std::string queueFile(const testing_support::TempDir& dir) {
    return engine::FileSystem::getInstance().getStringFromFile(dir.file("data/synch_queue"));
}

// The results the server stored, oldest first.
std::vector<std::pair<int, double>> storedResults(const testing_support::TempDir& dir) {
    server::Database db;
    std::string error;
    EXPECT_TRUE(db.open(dir.file("server.sqlite"), error)) << error;
    std::vector<std::pair<int, double>> results;
    for (const auto& row : db.query("SELECT atom_id, completed_rank FROM results ORDER BY id", {})
                               .value_or(std::vector<server::Database::Row>())) {
        results.emplace_back(static_cast<int>(server::Database::asInt(row[0])),
                             server::Database::asDouble(row[1]));
    }
    return results;
}

// A fresh data folder and server for each device, and what the first lesson stores there.
class OfflineRunFixture : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        serverProcess = std::make_unique<testing_support::ServerProcess>(dir.path());
        ASSERT_TRUE(serverProcess->ok()) << serverProcess->error();
        mediaCount = firstLessonMediaCount(serverProcess->url());
        ASSERT_GT(mediaCount, 4u);
    }

    testing_support::TempDir dir;
    std::unique_ptr<testing_support::ServerProcess> serverProcess;
    size_t mediaCount = 0;  // of the first lesson
    // The first lesson's media folder.
    const std::string stored = dir.file("data/lessons_content/") + std::to_string(kFirstLesson);
};

class OfflinePathRunTest : public OfflineRunFixture {};

TEST_P(OfflinePathRunTest, TheLessonPlaysFromStoredMediaAndItsResultsReachTheServerOnce) {
    const std::string device = GetParam();
    testing_support::ServerProcess& server = *serverProcess;

    auto& files = engine::FileSystem::getInstance();
    const std::string shot = dir.file("last.png");
    const std::string replayShot = dir.file("replay.png");
    const std::string videoShot = dir.file("video.png");
    ASSERT_TRUE(files.writeStringToFile(offlineSteps(device, replayShot, videoShot) + shot + "\n",
                                        dir.file("steps.txt")));
    testing_support::ChildProcess app(
        {ZINTRA_APP, "--headless", "--data-dir", dir.file("data"), "--server", server.url(),
         "--device", device, "--script", dir.file("steps.txt")},
        testing_support::ChildProcess::Stderr::WithStdout);
    ASSERT_TRUE(app.started());

    int gates = 0;
    // From the app's own disconnect event after the first gate to the second gate; lines read
    // before it may have been written while the server still ran.
    bool offlinePhase = false;
    std::vector<std::string> offlineMedia;  // what the app opened while the server was gone
    std::vector<std::string> offlineFailures;
    for (;;) {
        const std::string line = app.readLine(testing_support::kEventBound);
        if (line.empty()) {
            break;
        }
        std::cerr << line << "\n";
        const bool offline = line.find(": wait offline") != std::string::npos;
        const bool online = line.find(": wait online") != std::string::npos;
        if (line.rfind("Script: line ", 0) == 0 && (offline || online)) {
            ++gates;
            SCOPED_TRACE("gate " + std::to_string(gates) + ": " + line);
            if (gates == 1) {
                // Every medium of the lesson stored, then the server goes.
                EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
                    return filesIn(stored) >= mediaCount;
                })) << filesIn(stored)
                    << " of " << mediaCount << " media stored";
                server.stop();
            } else if (gates == 2) {
                // The results wait in the queue, in order.
                EXPECT_EQ(queueFile(dir), " 1011 1\n1012 1\n1013 1\n1014 0.5\n");
                EXPECT_TRUE(storedResults(dir).empty());
                EXPECT_TRUE(server.restart()) << server.error();
            } else if (gates == 3) {
                // Back online: every result reaches the server, then it goes again.
                EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
                    return queueFile(dir) == " ";
                })) << queueFile(dir);
                server.stop();
            }
            continue;
        }
        if (gates == 1 && line == "disconnectEvent") {
            offlinePhase = true;
        }
        if (gates == 1 && offlinePhase) {
            if (line.find("video: opens ") == 0 || line.find("audio: opens ") == 0) {
                offlineMedia.push_back(line);
            } else if (line.find("/media/") != std::string::npos ||
                       line.find("Error while perform curl request") != std::string::npos) {
                offlineFailures.push_back(line);
            }
        }
    }
    EXPECT_EQ(app.waitForExit(testing_support::kEventBound), 0) << "the script failed (log above)";
    EXPECT_EQ(gates, 3);
    EXPECT_TRUE(offlinePhase);

    // Offline, the videos of the later knowledges and the trainings' sounds came from the data
    // folder, and nothing asked the network for a medium.
    int videos = 0;
    int sounds = 0;
    for (const std::string& opened : offlineMedia) {
        SCOPED_TRACE(opened);
        const std::string source = opened.substr(std::string("video: opens ").size());
        EXPECT_EQ(source.rfind(stored + "/", 0), 0u);
        (opened[0] == 'v' ? videos : sounds) += 1;
    }
    EXPECT_GE(videos, 3);
    EXPECT_GE(sounds, 5);
    EXPECT_EQ(offlineFailures, std::vector<std::string>());

    // What the server holds: each result once, in the order the lesson earned them, and the
    // lesson's rank from them.
    ASSERT_TRUE(server.restart()) << server.error();
    EXPECT_EQ(storedResults(dir), kResults);
    HttpSession after;
    ASSERT_TRUE(after.signIn(server.url(), "demo@example.com", "demo"));
    EXPECT_NEAR(after.lessonRank(server.url(), kFirstLesson), 0.875, 1e-6);

    // The stored videos' pictures on screen offline, inside the video area.
    for (const std::string& path : {replayShot, videoShot}) {
        SCOPED_TRACE(path);
        engine::Image video;
        ASSERT_TRUE(engine::ImageCodec::decodeFile(path, video));
        EXPECT_TRUE(isSlideColour(video.pixel(100, 700)));
    }
    engine::Image last;
    EXPECT_TRUE(engine::ImageCodec::decodeFile(shot, last));
    EXPECT_EQ(last.width, device == "tablet" ? 1536 : 1080);
}

INSTANTIATE_TEST_SUITE_P(Devices, OfflinePathRunTest, ::testing::Values("phone", "tablet"));

// From the lesson list, the first lesson continued where the learner left it.
constexpr const char* kContinueFirstLesson = R"(wait "Привет и пока"
tap "Привет и пока"
wait "Продолжить урок"
tap "Продолжить урок"
)";

// One start of zintra on `steps` with the data folder of `dir`; at each "wait offline" or "wait
// online" of the script `onGate` runs with the gate's number. Every video and sound the run
// opened goes to `opened`; lines that show a medium asked of the network go to `failures`.
void runApp(const testing_support::TempDir& dir, const std::string& url, const std::string& device,
            const std::string& steps, const std::function<void(int)>& onGate,
            std::vector<std::string>& opened, std::vector<std::string>& failures) {
    auto& files = engine::FileSystem::getInstance();
    ASSERT_TRUE(files.writeStringToFile(steps, dir.file("steps.txt")));
    testing_support::ChildProcess app(
        {ZINTRA_APP, "--headless", "--data-dir", dir.file("data"), "--server", url, "--device",
         device, "--script", dir.file("steps.txt")},
        testing_support::ChildProcess::Stderr::WithStdout);
    ASSERT_TRUE(app.started());
    int gates = 0;
    for (;;) {
        const std::string line = app.readLine(testing_support::kEventBound);
        if (line.empty()) {
            break;
        }
        std::cerr << line << "\n";
        if (line.rfind("Script: line ", 0) == 0 &&
            (line.find(": wait offline") != std::string::npos ||
             line.find(": wait online") != std::string::npos)) {
            onGate(++gates);
        } else if (line.rfind("video: opens ", 0) == 0 || line.rfind("audio: opens ", 0) == 0) {
            opened.push_back(line.substr(std::string("video: opens ").size()));
        } else if ((line.find("/media/") != std::string::npos &&
                    line.find("/media/userphoto/") == std::string::npos) ||
                   line.find("Error while perform curl request") != std::string::npos) {
            failures.push_back(line);  // the learner's photo is no lesson medium
        }
    }
    EXPECT_EQ(app.waitForExit(testing_support::kEventBound), 0) << "the script failed (log above)";
}

class OfflineRestartRunTest : public OfflineRunFixture {};

// Online to the middle of the first lesson (two knowledges done, its media stored), then the
// server gone and the app started twice more without it: the lesson opens from its stored
// document, plays its videos and sounds from the stored copies, and runs its trainings to its
// results, queueing them; when the server is back, every result reaches it once, in order.
TEST_P(OfflineRestartRunTest, AStartedLessonContinuesAfterRestartsWithoutTheServer) {
    const std::string device = GetParam();
    const LaterKnowledgeTaps taps = laterKnowledgeTaps(device);
    testing_support::ServerProcess& server = *serverProcess;
    const std::string lessonDocument =
        dir.file("data/current_user_data_cache/lesson") + std::to_string(kFirstLesson) + ".json";

    std::vector<std::string> opened;
    std::vector<std::string> failures;
    // 1. Online: the first two knowledges; at the gate the media and both results are there,
    // and the server goes before the app quits.
    runApp(
        dir, server.url(), device,
        openFirstLessonSteps() + firstTwoKnowledgesSteps(taps.first) +
            "tap \"Продолжить обучение\"\nwait \"Тренироваться\"\nwait offline\n",
        [&](int) {
            EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
                return filesIn(stored) >= mediaCount && queueFile(dir) == " ";
            })) << filesIn(stored)
                << " of " << mediaCount << " media stored; queue \"" << queueFile(dir) << "\"";
            server.stop();
        },
        opened, failures);
    EXPECT_TRUE(engine::FileSystem::getInstance().isFileExist(lessonDocument));
    const std::vector<std::pair<int, double>> firstTwo(kResults.begin(), kResults.begin() + 2);
    EXPECT_EQ(storedResults(dir), firstTwo);

    // 2. Without the server: the third knowledge, its result queued.
    opened.clear();
    failures.clear();
    runApp(
        dir, server.url(), device,
        kContinueFirstLesson + std::string("wait \"Тренироваться\"\nwait 2\n") +
            thirdKnowledgeTrainingSteps(taps),
        [](int) {}, opened, failures);
    EXPECT_EQ(queueFile(dir), " 1013 1\n");

    // 3. Still without it: the last knowledge's test to the results; then the server comes
    // back, and the sync queue's next retry (30 s) sends what waited; at the last gate it has.
    runApp(
        dir, server.url(), device,
        kContinueFirstLesson + lastKnowledgeTestSteps(taps) +
            "wait online\nwait 31\nwait offline\n",
        [&](int gate) {
            if (gate == 1) {
                EXPECT_EQ(queueFile(dir), " 1013 1\n1014 0.5\n");
                EXPECT_TRUE(server.restart()) << server.error();
                return;
            }
            EXPECT_TRUE(testing_support::runMainThreadUntil([&] { return queueFile(dir) == " "; }))
                << queueFile(dir);
            server.stop();
        },
        opened, failures);

    // Offline, every video and sound came from the data folder and nothing was asked of the
    // network.
    int videos = 0;
    for (const std::string& source : opened) {
        SCOPED_TRACE(source);
        EXPECT_EQ(source.rfind(stored + "/", 0), 0u);
        videos += source.find(".mp4") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(videos, 2);
    EXPECT_EQ(failures, std::vector<std::string>());

    EXPECT_EQ(queueFile(dir), " ");
    EXPECT_EQ(storedResults(dir), kResults);
    ASSERT_TRUE(server.restart()) << server.error();
    HttpSession after;
    ASSERT_TRUE(after.signIn(server.url(), "demo@example.com", "demo"));
    EXPECT_NEAR(after.lessonRank(server.url(), kFirstLesson), 0.875, 1e-6);
}

// A sign-out empties the document cache but keeps the lesson media: the first lesson, whose
// media were stored before the learner signed out and in again, still opens without the
// server and plays from its stored copies.
TEST_P(OfflineRestartRunTest, ALessonWithStoredMediaOpensOfflineAfterASignOutAndIn) {
    const std::string device = GetParam();
    testing_support::ServerProcess& server = *serverProcess;

    std::vector<std::string> opened;
    std::vector<std::string> failures;
    // Online: the lesson's video, its media stored (while the server is away for a moment),
    // then "Выход" and the same learner signed in again.
    runApp(
        dir, server.url(), device,
        openFirstLessonSteps() + R"(wait offline
wait online
back
wait "Привет и пока"
)" + profileTap(device) +
            R"(
wait "Обратная связь"
swipe 768 300 768 1500
wait 1
alert 2
tap "Выход"
wait "Авторизация"
)" + emailSignInSteps("demo@example.com", "demo") +
            kPickBeginners + R"(tap "Начать заниматься"
wait "Знакомство"
tap "Знакомство"
wait "Привет и пока"
)",
        [&](int gate) {
            if (gate == 1) {
                EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
                    return filesIn(stored) >= mediaCount;
                })) << filesIn(stored)
                    << " of " << mediaCount << " media stored";
                server.stop();
            } else {
                EXPECT_TRUE(server.restart()) << server.error();
            }
        },
        opened, failures);
    server.stop();
    EXPECT_FALSE(engine::FileSystem::getInstance().isFileExist(
        dir.file("data/current_user_data_cache/lesson") + std::to_string(kFirstLesson) + ".json"));

    opened.clear();
    failures.clear();
    runApp(
        dir, server.url(), device, R"(wait "Привет и пока"
tap "Привет и пока"
wait "Начать урок"
tap "Начать урок"
wait "Тренироваться"
wait 2
)",
        [](int) {}, opened, failures);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front().rfind(stored + "/", 0), 0u) << opened.front();
    EXPECT_EQ(failures, std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Devices, OfflineRestartRunTest, ::testing::Values("phone", "tablet"));

}  // namespace
