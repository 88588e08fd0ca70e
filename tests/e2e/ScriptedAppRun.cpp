/*
 * Builds the step texts for the first lesson's later knowledges and plays whole scripts in the
 * app, run as a child process against a server started for that run. The step builders chain: each
 * starts on the screen where the one before it ends, and tap points for one device travel through
 * them in LaterKnowledgeTaps. The expect functions all lead to runScript, which writes the steps
 * to a file, waits for the app to exit and then checks the exit code and the last screenshot.
 */
#include "ScriptedAppRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

// A matching whose rows lie in random order: each of the first words is tried in every row
// (a row is chosen by its speaker or picture; a tap on a filled row or on a placed word does
// nothing), and the last word goes into the one slot left, so that the card ends on the last
// tap. A picture opens its enlargement too, closed by "back".
std::string matchingSteps(const std::vector<std::string>& rows,
                          const std::vector<std::string>& words, bool pictures) {
    std::string steps;
    // Three rows and three words give 2 * 3 tries and one closing tap, for which no row is chosen.
    // `words` must not be empty, since its last element is always read.
    for (size_t w = 0; w + 1 < words.size(); ++w) {
        for (const std::string& row : rows) {
            steps += row + "\n" + (pictures ? "wait 1\nback\nwait 1\n" : "") + "tap \"" + words[w] +
                     "\"\nwait 1\n";
        }
    }
    return steps + "tap \"" + words.back() + "\"\n";
}

}  // namespace

bool isSlideColour(const uint8_t* rgba) {
    const int slide[3] = {0x2E, 0x6B, 0x57};
    for (int c = 0; c < 3; ++c) {
        // Video decoding shifts colours slightly, so each channel may be off by 24: green 0x6B
        // (107) passes from 83 to 131. Alpha is not looked at.
        if (std::abs(rgba[c] - slide[c]) > 24) {
            return false;
        }
    }
    return true;
}

LaterKnowledgeTaps laterKnowledgeTaps(const std::string& device) {
    if (device == "tablet") {
        // The values fill the struct by position, so their order must stay that of its fields. Any
        // device name but "tablet" gets the phone's points.
        return {"tap 752 1125",
                {"tap 100 1359", "tap 100 1159", "tap 100 959"},
                {"tap 129 1322", "tap 129 902"},
                "tap 752 1220",
                tabletTaps()};
    }
    return {"tap 750 1643",
            {"tap 122 1967", "tap 122 1722", "tap 122 1478"},
            {"tap 112 1981", "tap 112 1650"},
            "tap 750 1831",
            phoneTaps()};
}

std::string thirdKnowledgeTrainingSteps(const LaterKnowledgeTaps& taps) {
    return R"(tap "Тренироваться"
)" + thirdKnowledgeFirstCardsSteps(taps.answerField) +
           R"(wait "Вопрос 6 из 9"
wait 1
)" +
           matchingSteps({taps.speakers[0], taps.speakers[1], taps.speakers[2]},
                         {"hello", "fine", "thank"}, false) +
           R"(wait "Вопрос 7 из 9"
wait 1
)" +
           matchingSteps({taps.pictures[0], taps.pictures[1]},
                         {"Hello, Anna!", "Good morning, Mark!"}, true) +
           R"(wait "Вопрос 8 из 9"
wait 1
tap "fine"
wait "Вопрос 9 из 9"
wait 1
tap "Fine, thanks."
wait "Продолжить обучение"
)";
}

std::string lastKnowledgeTestSteps(const LaterKnowledgeTaps& taps) {
    // "Hello!" is the deliberate mistake and "Sorry!" ends the card. One right of two gives this
    // knowledge 0.5, hence the lesson's (1 + 1 + 1 + 0.5) / 4 = 0.875.
    return R"(wait "Начать тест"
wait 2
tap "Начать тест"
wait "Вопрос 1 из 2"
wait 1
tap "Hello!"
wait 1
tap "Sorry!"
wait "Вопрос 2 из 2"
wait 1
)" + taps.translationField +
           R"(
type "Thank you!"
tap "Продолжить"
wait "Ошибок: "
wait 1
expect "Ошибок: 1 из 2"
expect "Хорошо"
)";
}

std::string firstLessonToResultsSteps(const LaterKnowledgeTaps& taps,
                                      const std::string& onThirdVideo) {
    // Steps given in `onThirdVideo` must end with a newline, because the next tap is joined
    // straight onto them.
    return firstTwoKnowledgesSteps(taps.first) +
           R"(tap "Продолжить обучение"
wait "Тренироваться"
wait 2
)" + onThirdVideo +
           thirdKnowledgeTrainingSteps(taps) + "tap \"Продолжить обучение\"\n" +
           lastKnowledgeTestSteps(taps);
}

void expectScriptPasses(const std::string& script) {
    expectScriptPassesWithPicture(script);
}

engine::Image expectScriptPassesWithPicture(const std::string& script) {
    testing_support::TempDir dir;
    return expectScriptPassesIn(script, dir);
}

namespace {

// Runs `script` as expectScriptPassesIn says; with `log`, the child's output is read into it
// as it comes (so that the child never waits on a full pipe).
engine::Image runScript(const std::string& script, const testing_support::TempDir& dir,
                        const std::string& device, const std::string& app, std::string* log) {
    engine::Image last;
    // Declared before the app's process, so it is destroyed after it and the server outlives the
    // app. Failures here return an empty picture, as ASSERT macros need a void function.
    testing_support::ServerProcess server(dir.file("server"));
    EXPECT_TRUE(server.ok()) << server.error();
    if (!server.ok()) {
        return last;
    }
    auto& files = engine::FileSystem::getInstance();
    const std::string shot = dir.file("last.png");
    // The path completes the script's closing "screenshot ", so nothing may follow that word in
    // `script`.
    EXPECT_TRUE(files.writeStringToFile(script + shot + "\n", dir.file("steps.txt")));
    testing_support::ChildProcess run(
        {app, "--headless", "--data-dir", dir.file("data"), "--server", server.url(), "--device",
         device, "--script", dir.file("steps.txt")},
        log != nullptr ? testing_support::ChildProcess::Stderr::WithStdout
                       : testing_support::ChildProcess::Stderr::Inherit);
    EXPECT_TRUE(run.started());
    if (!run.started()) {
        return last;
    }
    // Stays -1 until an exit code is known, so a run that outlasts the bound fails the check
    // below.
    int code = -1;
    if (log != nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + testing_support::kRunBound;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string line = run.readLine(std::chrono::seconds(5));
            if (!line.empty()) {
                *log += line + "\n";
                continue;
            }
            // Reached only when a read brought no text, so waiting output is taken in before the
            // exit is polled. With -1 and the child still started, reading goes on until the
            // deadline.
            code = run.waitForExit(std::chrono::milliseconds(100));
            if (code != -1 || !run.started()) {
                break;
            }
        }
    } else {
        code = run.waitForExit(testing_support::kRunBound);
    }
    EXPECT_EQ(code, 0) << "the script failed" << (log != nullptr ? ":\n" + *log : " (log above)");
    EXPECT_TRUE(engine::ImageCodec::decodeFile(shot, last));
    EXPECT_EQ(last.width, device == "tablet" ? 1536 : 1080);
    return last;
}

}  // namespace

engine::Image expectScriptPassesIn(const std::string& script, const testing_support::TempDir& dir,
                                   const std::string& device, const std::string& app) {
    return runScript(script, dir, device, app, nullptr);
}

engine::Image expectScriptPassesWithLog(const std::string& script,
                                        const testing_support::TempDir& dir,
                                        const std::string& device, std::string& log) {
    // Lines are added to `log`, which is not cleared first.
    return runScript(script, dir, device, ZINTRA_APP, &log);
}
