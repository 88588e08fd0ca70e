#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/image/Image.h"
#include "support/TempDir.h"

// Steps from the login screen to the tap on "Войти" of the e-mail login, with an account's
// e-mail and password.
inline std::string emailSignInSteps(const std::string& email, const std::string& password) {
    return R"(tap "Вход"
wait 1
tap "E-mail"
type ")" + email +
           R"("
tap "Пароль"
type ")" + password +
           R"("
tap "Войти"
)";
}
// The same from the introduction's last page.
inline std::string signInSteps(const std::string& email, const std::string& password) {
    return "tap \"Начать заниматься\"\nwait 1\n" + emailSignInSteps(email, password);
}
// Steps from a sign-in under way to the beginners' level picked.
constexpr const char* kPickBeginners = R"(wait "Начинающий"
tap "Начинающий"
wait 1
)";
// Steps from the introduction's last page: the seeded learner signs in with e-mail and
// password and picks the beginners' level.
inline const std::string kSignInAndPickBeginners =
    signInSteps("demo@example.com", "demo") + kPickBeginners;
// The same for the seeded staff account, whose training screen has SKIP.
inline const std::string kStaffSignInAndPickBeginners =
    signInSteps("staff@example.com", "staff") + kPickBeginners;

// `count` presses of the staff account's SKIP (which leaves no review), each waiting for the
// question it passes: items `from` to `from + count - 1` of `total`.
inline std::string skipItems(int from, int count, int total) {
    std::string steps;
    for (int i = from; i < from + count; ++i) {
        steps += "wait \"Вопрос " + std::to_string(i) + " из " + std::to_string(total) +
                 "\"\nwait 1\ntap \"SKIP\"\n";
    }
    return steps;
}

// Steps from the beginners' level picked to the tap on the first lesson's card, which opens
// its details popup.
constexpr const char* kOpenFirstLessonDetails = R"(tap "Начать заниматься"
wait "Знакомство"
tap "Знакомство"
wait "Привет и пока"
tap "Привет и пока"
)";
// Steps from the first lesson's details popup opening to its video.
constexpr const char* kStartFirstLesson = R"(wait "Начать урок"
tap "Начать урок"
wait "Тренироваться"
)";

// Steps from the start of a fresh install to the video of the first lesson of the beginners'
// course, with the seeded learner signed in.
inline std::string openFirstLessonSteps() {
    return std::string("wait \"Как заниматься?\"\n") + kSignInAndPickBeginners +
           kOpenFirstLessonDetails + kStartFirstLesson;
}

// Where the first lesson's option cards without texts lie on a device ("tap X Y" steps):
// the two sound options of its fourth item and the two pictures of its fifth.
struct FirstLessonTaps {
    std::string choice1, choice2, picture1, picture2;
};
inline FirstLessonTaps phoneTaps() {
    return {"tap 1342 1389", "tap 1342 1635", "tap 300 1298", "tap 845 1298"};
}
inline FirstLessonTaps tabletTaps() {
    return {"tap 1371 936", "tap 1371 736", "tap 298 758", "tap 844 758"};
}

// From the first lesson's video, the trainings of its first two knowledges solved by taps: a
// matching of texts, a text choice, an assembly to a picture, a sound choice, a picture choice
// and a dialogue choice, then a translation choice and two assemblies. Options lie in random
// order: where they have no text, both places are tapped (a wrong first one marks the card, a
// right one ends it, and a tap on the finished card moves on). Ends on the second knowledge's
// "Продолжить обучение".
inline std::string firstTwoKnowledgesSteps(const FirstLessonTaps& first) {
    return R"(wait 2
tap "Тренироваться"
wait "Вопрос 1 из 6"
wait 1
tap "Hello!"
wait 1
tap "Bye!"
wait 1
tap "Goodbye!"
wait "Вопрос 2 из 6"
wait 1
tap "Hi!"
wait "Вопрос 3 из 6"
wait 1
expect "hello"
tap "hello"
wait 1
expect "Hello,"
tap "anna"
wait "Вопрос 4 из 6"
wait 1
expect "выбрать"
)" + first.choice1 +
           R"(
wait 1
)" + first.choice2 +
           R"(
wait "Вопрос 5 из 6"
wait 1
)" + first.picture1 +
           R"(
wait 1
)" + first.picture2 +
           R"(
wait "Вопрос 6 из 6"
wait 1
tap "Hi! I am fine."
wait "Продолжить обучение"
tap "Продолжить обучение"
wait "Тренироваться"
wait 2
tap "Тренироваться"
wait "Вопрос 1 из 3"
wait 1
tap "Good evening!"
wait "Вопрос 2 из 3"
wait 1
tap "good"
wait 1
tap "morning"
wait 1
tap "anna"
wait "Вопрос 3 из 3"
wait 1
tap "goodbye"
wait 1
tap "tom"
wait "Продолжить обучение"
)";
}

// From the start of the first lesson's third knowledge, its first five cards solved by taps:
// a typed dialogue answer (its field at `answerField`, a "tap X Y" step), an assembly, a gap
// filling of two gaps, listening with "Далее" and listening by right words.
inline std::string thirdKnowledgeFirstCardsSteps(const std::string& answerField) {
    return R"(wait "Вопрос 1 из 9"
wait 1
)" + answerField +
           R"(
type "i'm FINE, thank you"
tap "Продолжить"
wait "Вопрос 2 из 9"
wait 1
tap "how"
wait 1
tap "are"
wait 1
tap "you"
wait "Вопрос 3 из 9"
wait 1
tap "fine"
wait 1
tap "you."
wait "Вопрос 4 из 9"
wait 1
expect "How"
tap "Далее"
wait "Вопрос 5 из 9"
wait 1
tap "thank"
wait 1
tap "fine"
)";
}

// Where the first lesson's later knowledges' cards need a point on a device ("tap X Y" steps):
// the answer field of the third one's dialogue, the three speakers of its matching of sounds,
// the two pictures of its matching of pictures (rows in random order), and the answer field of
// the last one's translation; and the taps of its first two knowledges.
struct LaterKnowledgeTaps {
    std::string answerField;
    std::string speakers[3];
    std::string pictures[2];
    std::string translationField;
    FirstLessonTaps first;
};
// For "phone" or "tablet".
LaterKnowledgeTaps laterKnowledgeTaps(const std::string& device);

// From the first lesson's third video (its trainings' button shown) to the end of its
// trainings, every card solved: ends on "Продолжить обучение".
std::string thirdKnowledgeTrainingSteps(const LaterKnowledgeTaps& taps);
// From the first lesson's last video being opened to its results: its graded test with one
// wrong answer on purpose, and the results popup with the lesson's grade (the mean of its four
// knowledges, 0.875: "Хорошо").
std::string lastKnowledgeTestSteps(const LaterKnowledgeTaps& taps);

// From the first lesson's video (its first knowledge's board texts seen) to its results: the
// trainings of all four knowledges with every card solved, one wrong answer on purpose in the
// last knowledge, which is graded, and the results popup with the lesson's grade (the mean of
// its four knowledges, 0.875: "Хорошо"). `onThirdVideo` is
// played on the third knowledge's video once its first board text has come. Ends on the
// results popup.
std::string firstLessonToResultsSteps(const LaterKnowledgeTaps& taps,
                                      const std::string& onThirdVideo = "");

// Whether a screenshot's pixel (RGBA) has the slide colour of the sample course's teacher
// videos (content/make_course.py): a decoded video picture is on screen there.
bool isSlideColour(const uint8_t* rgba);

// Plays `script` in `zintra --headless` (phone) against a fresh reference server on loopback,
// with a fresh data folder, and expects it to pass. The script's last line is "screenshot "
// without its file: the run appends a file of its own and expects a phone-sized picture there.
// zintra's log goes to this test's output. Each of the script's waits has its own bound; the run
// as a whole has testing_support::kRunBound.
void expectScriptPasses(const std::string& script);
// The same, and the picture of the last screenshot (empty when there is none).
engine::Image expectScriptPassesWithPicture(const std::string& script);
// The same in `dir` (the server's database in "server", the app's data folder in "data"), so
// that the test can look at what the run left there, on `device` ("phone" or "tablet"), with
// the program `app` (the built one unless given).
engine::Image expectScriptPassesIn(const std::string& script, const testing_support::TempDir& dir,
                                   const std::string& device = "phone",
                                   const std::string& app = ZINTRA_APP);
// The same, with zintra's log (standard output and error) collected into `log` instead.
engine::Image expectScriptPassesWithLog(const std::string& script,
                                        const testing_support::TempDir& dir,
                                        const std::string& device, std::string& log);
