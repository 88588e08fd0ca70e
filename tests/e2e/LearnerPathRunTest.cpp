#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "HttpSession.h"
#include "ScriptedAppRun.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

// Where the later knowledges' cards need a point on a device ("tap X Y" steps): the answer
// field of the third one's dialogue, the three speakers of its matching of sounds, the two
// pictures of its matching of pictures (rows in random order), and the answer field of the
// last one's translation.
struct LaterKnowledgeTaps {
    std::string answerField;
    std::string speakers[3];
    std::string pictures[2];
    std::string translationField;
    FirstLessonTaps first;
};

const LaterKnowledgeTaps kPhone = {"tap 750 1643",
                                   {"tap 122 1967", "tap 122 1722", "tap 122 1478"},
                                   {"tap 112 1981", "tap 112 1650"},
                                   "tap 750 1831",
                                   phoneTaps()};
const LaterKnowledgeTaps kTablet = {"tap 752 1125",
                                    {"tap 100 1359", "tap 100 1159", "tap 100 959"},
                                    {"tap 129 1322", "tap 129 902"},
                                    "tap 752 1220",
                                    tabletTaps()};

// A matching whose rows lie in random order: each of the first words is tried in every row
// (a row is chosen by its speaker or picture; a tap on a filled row or on a placed word does
// nothing), and the last word goes into the one slot left, so that the card ends on the last
// tap. A picture opens its enlargement too, closed by "back".
std::string matchingSteps(const std::vector<std::string>& rows,
                          const std::vector<std::string>& words, bool pictures) {
    std::string steps;
    for (size_t w = 0; w + 1 < words.size(); ++w) {
        for (const std::string& row : rows) {
            steps += row + "\n" + (pictures ? "wait 1\nback\nwait 1\n" : "") + "tap \"" + words[w] +
                     "\"\nwait 1\n";
        }
    }
    return steps + "tap \"" + words.back() + "\"\n";
}

// A learner's whole first lesson from a fresh install: the introduction, the sign-in, the
// level, the course, theme and lesson lists, the details popup, the video with its board
// texts, the trainings of all four knowledges with every card solved, one wrong answer on
// purpose in the last knowledge, which is graded, the results popup with its grade, and
// "Следующий урок" to the next lesson's video.
std::string pathSteps(const LaterKnowledgeTaps& taps) {
    return openFirstLessonSteps() + R"(wait 4
expect "Hello!"
expect "Hi!"
)" + firstTwoKnowledgesSteps(taps.first) +
           R"(tap "Продолжить обучение"
wait "Тренироваться"
wait 2
tap "Тренироваться"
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
tap "Продолжить обучение"
wait "Начать тест"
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
expect "Плохо"
tap "Следующий урок"
wait "Урок 2: Как тебя зовут?"
wait "Тренироваться"
screenshot )";
}

// The first lesson's completed_rank in the demo learner's lesson document, as a server on
// the run's database reports it; -1 when it has none.
double demoRankOfFirstLesson(const testing_support::TempDir& dir) {
    testing_support::ServerProcess server(dir.file("server"));
    EXPECT_TRUE(server.ok()) << server.error();
    HttpSession session;
    EXPECT_TRUE(session.signIn(server.url(), "demo@example.com", "demo"));
    rapidjson::Document lesson;
    lesson.Parse(session.get(server.url() + "/api/teacher/get_lesson.php?id=101").c_str());
    if (!lesson.IsObject() || !lesson.HasMember("completed_rank") ||
        !lesson["completed_rank"].IsNumber()) {
        return -1;
    }
    return lesson["completed_rank"].GetDouble();
}

class LearnerPathRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LearnerPathRunTest, FromTheIntroductionToTheNextLessonWithTheRankOnTheServer) {
    const std::string device = GetParam();
    testing_support::TempDir dir;
    expectScriptPassesIn(pathSteps(device == "tablet" ? kTablet : kPhone), std::chrono::minutes(3),
                         dir, device);
    // Three knowledges without a counted error and the graded one with one of its two items
    // wrong: (1 + 1 + 1 + 0.5) / 4.
    EXPECT_NEAR(demoRankOfFirstLesson(dir), 0.875, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Devices, LearnerPathRunTest, ::testing::Values("phone", "tablet"));

}  // namespace
