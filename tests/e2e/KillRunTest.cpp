// `zintra` is killed with SIGKILL at random moments of a lesson, over many runs. After each kill
// the app's stored files must all read back, the stored place in the lesson must be one the
// run really reached, and the next start must open where the learner was: the remembered
// lesson list, the lesson's knowledge, and the item and errors of a graded run. At the end
// every knowledge finished in some run must be on the server.
//
// Chains of runs go side by side, each with a data folder and a server of its own. A run
// starts where the last one stopped: its script is made from the place stored by the killed
// run before it. Moments come from a generator of a fixed seed; each is logged as "chain C run
// R: kill ...", so that a failing chain can be replayed.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HttpSession.h"
#include "ScriptedAppRun.h"
#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/ReadBack.h"
#include "engine/storage/SettingValue.h"
#include "engine/storage/SqliteSettingsDatabase.h"
#include "media/LessonDownloader.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "training/LessonTrainingScene.h"

namespace {

constexpr unsigned kSeed = 20261224;
constexpr int kChains = 5;
constexpr int kKillsPerChain = 10;
// A kill lands this long at most after the log line of the step it waits for.
constexpr int kKillWithinMs = 250;
constexpr const char* kCourse = "class1";
// The moment a script's step begins, as zintra logs it.
constexpr const char* kStepLine = "Script: line ";

// The two lessons the chains go through: the first lesson of the beginners' course, then the
// second one, which is repeated from then on. The last knowledge of each is graded.
struct LessonShape {
    int id;
    const char* name;
    const char* title;  // the training screen's title
    std::vector<int> knowledgeIds;
    std::vector<int> items;  // items of each knowledge
};
const LessonShape kFirst = {
    101, "Привет и пока", "Урок 1: Привет и пока", {1011, 1012, 1013, 1014}, {6, 3, 9, 2}};
const LessonShape kSecond = {
    102, "Как тебя зовут?", "Урок 2: Как тебя зовут?", {1021, 1022}, {2, 3}};
// Where the second lesson's results leave the current lesson: the talk lesson after it.
constexpr int kTalkLesson = 103;

const LessonShape& shapeOf(int lessonId) {
    return lessonId == kFirst.id ? kFirst : kSecond;
}

std::mutex outputMutex;

void say(const std::string& line) {
    std::lock_guard<std::mutex> lock(outputMutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// What the app keeps of the learner's place, as the settings store holds it.
struct Place {
    int current = -1;  // the current lesson
    int knowledge[2] = {0, 0};
    int graded[2] = {0, 0};  // the next item of each lesson's graded run
    int errors[2] = {0, 0};
    bool finished[2] = {false, false};
    // The request to rate the app is still to come when a results popup closes; not part of
    // the place.
    bool rateDue = true;

    bool operator==(const Place& o) const {
        return current == o.current && knowledge[0] == o.knowledge[0] &&
               knowledge[1] == o.knowledge[1] && graded[0] == o.graded[0] &&
               graded[1] == o.graded[1] && errors[0] == o.errors[0] && errors[1] == o.errors[1] &&
               finished[0] == o.finished[0] && finished[1] == o.finished[1];
    }
    std::string describe() const {
        std::string text = "current " + std::to_string(current);
        for (int l = 0; l < 2; ++l) {
            text += "; " + std::to_string(l == 0 ? kFirst.id : kSecond.id) + ": knowledge " +
                    std::to_string(knowledge[l]) + ", graded item " + std::to_string(graded[l]) +
                    " with " + std::to_string(errors[l]) + " errors" +
                    (finished[l] ? ", finished" : "");
        }
        return text;
    }
};

int slotOf(int lessonId) {
    return lessonId == kFirst.id ? 0 : 1;
}

// A change of the stored place that a script step brings about: applied at the latest while
// the step after `step` plays, never before `step` begins.
struct Transition {
    Place after;
    int step;
    int knowledgeDone;  // the knowledge this change finishes, 0 for none
};

// One run's steps and the changes they bring about, from a stored place onward.
struct RunPlan {
    std::vector<std::string> steps;
    std::vector<Transition> transitions;

    int add(const std::string& step) {
        steps.push_back(step);
        return static_cast<int>(steps.size()) - 1;
    }
};

// The steps from the lesson list, where every start after the first lands, through the
// current lesson, for `results` results popups at most. Items are skipped by the staff
// account's SKIP, except the first item of the first lesson's graded run, which is answered,
// wrongly first.
RunPlan planFrom(Place place, int results) {
    RunPlan plan;
    const int lessonId = place.current == kFirst.id || place.current < 0 ? kFirst.id : kSecond.id;
    const LessonShape* lesson = &shapeOf(lessonId);
    plan.add("wait \"Выполнено уроков\"");
    plan.add("expect \"" + std::string(lesson->name) + "\"");
    plan.add("tap \"" + std::string(lesson->name) + "\"");
    const int slot = slotOf(lesson->id);
    // A lesson begun reads "Продолжить урок", or "Повторить урок" when its last result reached
    // the server just before a kill that kept its end from being stored: the main button
    // opens the stored place either way, and "ить урок" is in both captions only.
    const std::string caption = place.finished[slot]        ? "Повторить урок"
                                : place.knowledge[slot] > 0 ? "ить урок"
                                                            : "Начать урок";
    plan.add("wait \"" + caption + "\"");
    const int open = plan.add("tap \"" + caption + "\"");
    if (place.current != lesson->id) {
        place.current = lesson->id;
        plan.transitions.push_back({place, open, 0});
    }
    int shown = 0;
    while (shown < results) {
        const int s = slotOf(lesson->id);
        const int k = place.knowledge[s];
        const int count = lesson->items[static_cast<size_t>(k)];
        const bool graded = k + 1 == static_cast<int>(lesson->items.size());
        const std::string button = graded ? "Начать тест" : "Тренироваться";
        plan.add("wait \"" + button + "\"");
        // The video screen takes touches once its loader is gone.
        plan.add("wait 1");
        plan.add("tap \"" + button + "\"");
        const int first = graded ? place.graded[s] : 0;
        if (graded && first > 0) {
            plan.add("wait \"Продолжить тест?\"");
            plan.add("wait 1");  // the popup slides in
            plan.add("tap \"Продолжить\"");
        }
        plan.add("wait \"Вопрос " + std::to_string(first + 1) + " из " + std::to_string(count) +
                 "\"");
        plan.add("expect \"" + std::string(lesson->title) + "\"");
        for (int item = first; item < count; ++item) {
            int step = 0;
            if (graded && lesson->id == kFirst.id && item == 0) {
                plan.add("tap \"Hello!\"");
                plan.add("wait 1");
                step = plan.add("tap \"Sorry!\"");
                ++place.errors[s];
            } else {
                step = plan.add("tap \"SKIP\"");
            }
            int done = 0;
            if (graded) {
                place.graded[s] = item + 1;
            }
            if (item + 1 == count) {
                done = lesson->knowledgeIds[static_cast<size_t>(k)];
                place.knowledge[s] = graded ? 0 : k + 1;
                if (graded) {
                    // A run at its end starts again from its first item.
                    place.graded[s] = 0;
                    place.errors[s] = 0;
                    place.finished[s] = true;
                    place.current = lesson->id == kFirst.id ? kSecond.id : kTalkLesson;
                    place.knowledge[slotOf(kSecond.id)] = 0;
                }
            }
            if (graded || done != 0) {
                plan.transitions.push_back({place, step, done});
            }
            plan.add(item + 1 < count ? "wait \"Вопрос " + std::to_string(item + 2) + " из " +
                                            std::to_string(count) + "\""
                     : graded ? std::string("wait \"Ошибок: \"")
                              : std::string("wait \"Продолжить обучение\""));
        }
        if (!graded) {
            plan.add("tap \"Продолжить обучение\"");
            continue;
        }
        const int errors = lesson->id == kFirst.id ? 1 : 0;
        plan.add("expect \"Ошибок: " + std::to_string(errors) + " из " + std::to_string(count) +
                 "\"");
        plan.add("wait 1");  // the popup's buttons slide in
        if (++shown == results) {
            break;
        }
        if (lesson->id == kFirst.id) {
            plan.add("tap \"Следующий урок\"");
        } else {
            const int repeat = plan.add("tap \"Повторить\"");
            place.current = kSecond.id;
            plan.transitions.push_back({place, repeat, 0});
        }
        if (place.rateDue) {
            // The first results popup that closes asks for a rating; "back" declines.
            plan.add("wait \"Вам нравится наше приложение?\"");
            plan.add("back");
            plan.add("wait 1");
            place.rateDue = false;
        }
        lesson = &kSecond;
    }
    return plan;
}

// The steps of a chain's first run: a fresh install, the staff account's sign-in, the
// beginners' course and its first theme's lesson list.
std::string setupSteps() {
    return std::string("wait \"Как заниматься?\"\n") + kStaffSignInAndPickBeginners +
           "tap \"Начать заниматься\"\nwait \"Знакомство\"\ntap \"Знакомство\"\n"
           "wait \"Выполнено уроков\"\n";
}

// Whether `text` is the synchronisation queue file's format: a space, then whole lines of a
// knowledge id and a rank.
bool isWholeSyncQueue(const std::string& text, std::string& why) {
    if (text.empty() || text[0] != ' ') {
        why = "does not start with a space";
        return false;
    }
    size_t at = 1;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            why = "ends in a line cut short: \"" + text.substr(at) + "\"";
            return false;
        }
        const std::string line = text.substr(at, end - at);
        int id = 0;
        float rank = -1;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%d %f%c", &id, &rank, &rest) != 2 || id <= 0 || rank < 0 ||
            rank > 1) {
            why = "holds the line \"" + line + "\"";
            return false;
        }
        at = end + 1;
    }
    return true;
}

class Chain {
public:
    Chain(int index, unsigned seed) : index_(index), random_(seed) {}

    void run() {
        testing_support::ServerProcess server(dir_.path());
        ASSERT_TRUE(server.ok()) << server.error();
        url_ = server.url();
        ASSERT_TRUE(session_.signIn(url_, "staff@example.com", "staff"));
        ASSERT_TRUE(readUserId());
        ASSERT_TRUE(setUp());
        for (int run = 1; run <= kKillsPerChain && !stopped_; ++run) {
            killedRun(run);
        }
        if (!stopped_) {
            lastRun();
        }
    }

private:
    std::string name(int run) const {
        return "chain " + std::to_string(index_) + " run " + std::to_string(run);
    }

    bool readUserId() {
        rapidjson::Document level;
        level.Parse(session_.get(url_ + "/api/teacher/get_level.php?level=" + kCourse).c_str());
        if (!level.IsObject() || !level.HasMember("user") || !level["user"].IsObject() ||
            !level["user"].HasMember("ID") || !level["user"]["ID"].IsInt()) {
            return false;
        }
        userId_ = level["user"]["ID"].GetInt();
        return true;
    }

    std::unique_ptr<testing_support::ChildProcess> start(const std::vector<std::string>& steps) {
        std::string text;
        for (const std::string& step : steps) {
            text += step + "\n";
        }
        const std::string script = dir_.file("steps.txt");
        EXPECT_TRUE(engine::FileSystem::getInstance().writeStringToFile(text, script));
        return std::make_unique<testing_support::ChildProcess>(
            std::vector<std::string>{ZINTRA_APP, "--headless", "--data-dir", dir_.file("data"),
                                     "--server", url_, "--device", "phone", "--script", script},
            testing_support::ChildProcess::Stderr::WithStdout);
    }

    // Reads zintra's output until the step of index `step` begins (-1: none), keeping the
    // index of the last step begun; false when the script failed or ended first.
    bool readUntilStep(testing_support::ChildProcess& app, int step, std::string& log,
                       int& lastStep) {
        while (lastStep < step) {
            if (!noteLine(app.readLine(testing_support::kEventBound), log, lastStep)) {
                return false;
            }
        }
        return true;
    }

    // Notes one line of zintra's output; false at its end or a failed step.
    bool noteLine(const std::string& line, std::string& log, int& lastStep) {
        log += line + "\n";
        if (line.rfind(kStepLine, 0) == 0) {
            const int number = std::atoi(line.c_str() + std::string(kStepLine).size());
            if (line.find(" failed: ") != std::string::npos) {
                return false;
            }
            lastStep = std::max(lastStep, number - 1);
        }
        if (line.rfind("SceneManager: first screen ", 0) == 0) {
            firstScreens_.push_back(std::atoi(line.c_str() + 27));
        }
        return !line.empty() && line != "Script: passed";
    }

    void drain(testing_support::ChildProcess& app, std::string& log, int& lastStep) {
        for (std::string line = app.readLine(std::chrono::seconds(5)); !line.empty();
             line = app.readLine(std::chrono::seconds(5))) {
            noteLine(line, log, lastStep);
        }
    }

    bool setUp() {
        std::vector<std::string> steps;
        const std::string text = setupSteps();
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            steps.push_back(text.substr(at, end - at));
        }
        auto app = start(steps);
        EXPECT_EQ(app->waitForExit(testing_support::kRunBound), 0);
        std::string log;
        int lastStep = -1;
        drain(*app, log, lastStep);
        if (lastStep + 1 != static_cast<int>(steps.size()) ||
            log.find("Script: passed") == std::string::npos) {
            ADD_FAILURE() << name(0) << ": the sign-in did not pass:\n" << log;
            return false;
        }
        const auto stored = readPlace();
        if (!stored) {
            return false;
        }
        place_ = *stored;
        say(name(0) + ": signed in; " + place_.describe());
        return true;
    }

    void killedRun(int run) {
        const RunPlan plan = planFrom(place_, 2);
        const int steps = static_cast<int>(plan.steps.size());
        // -1: a moment of the start-up, before the first step.
        const int step = static_cast<int>(random_() % static_cast<unsigned>(steps + 1)) - 1;
        const int delay = static_cast<int>(random_() % kKillWithinMs);
        say(name(run) + ": kill " + std::to_string(delay) + " ms after " +
            (step < 0 ? std::string("the start")
                      : "step " + std::to_string(step + 1) + " (" +
                            plan.steps[static_cast<size_t>(step)] + ")") +
            "; from " + place_.describe());
        firstScreens_.clear();
        auto app = start(plan.steps);
        std::string log;
        int lastStep = -1;
        const bool reached = readUntilStep(*app, step, log, lastStep);
        if (reached) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        } else {
            app->waitForExit(testing_support::kEventBound);  // for the lines of a failed step
        }
        app->kill();
        drain(*app, log, lastStep);
        if (!reached && log.find("Script: passed") == std::string::npos) {
            ADD_FAILURE() << name(run) << ": the script stopped before the kill:\n" << log;
            stopped_ = true;
            return;
        }
        afterRun(run, plan, lastStep, log);
    }

    // The checks after a run ended by a kill: the first screen was the remembered one, every
    // file reads back, and the stored place is one the run reached by `lastStep`.
    void afterRun(int run, const RunPlan& plan, int lastStep, const std::string& log) {
        for (int screen : firstScreens_) {
            EXPECT_EQ(screen, 9) << name(run) << ": the start did not open the lesson list";
        }
        checkFiles(name(run));
        const auto stored = readPlace();
        if (!stored) {
            ADD_FAILURE() << name(run) << ": the settings do not read back";
            stopped_ = true;
            return;
        }
        // Changes of steps before the last one begun are in; those of later steps are not.
        size_t least = 0;
        size_t most = 0;
        for (const Transition& t : plan.transitions) {
            least += t.step + 1 < lastStep;
            most += t.step <= lastStep;
        }
        for (const Transition& t : plan.transitions) {
            if (t.knowledgeDone != 0 && t.step <= lastStep) {
                mayBeQueued_.insert(t.knowledgeDone);
            }
        }
        std::optional<size_t> applied;
        for (size_t m = least; m <= most && !applied; ++m) {
            if (sameUpToServerMirror(m == 0 ? place_ : plan.transitions[m - 1].after, *stored)) {
                applied = m;
            }
        }
        if (!applied) {
            std::string reachable;
            for (size_t m = least; m <= most; ++m) {
                reachable += "\n  " + (m == 0 ? place_ : plan.transitions[m - 1].after).describe();
            }
            ADD_FAILURE() << name(run) << ": stored place " << stored->describe() << " after step "
                          << lastStep + 1 << "; the run had reached one of:" << reachable << "\n"
                          << log;
            stopped_ = true;
            return;
        }
        for (size_t m = 0; m < *applied; ++m) {
            if (plan.transitions[m].knowledgeDone != 0) {
                finished_.insert(plan.transitions[m].knowledgeDone);
            }
        }
        place_ = *stored;
        say(name(run) + ": stopped in step " + std::to_string(lastStep + 1) + "; stored " +
            place_.describe());
    }

    // Whether `stored` is `reached`, but for lessons marked finished because the server
    // reports them completed: a kill after a knowledge's result was queued and before its end
    // was stored repeats the knowledge, while the result may already have completed the lesson.
    bool sameUpToServerMirror(Place reached, const Place& stored) const {
        for (const LessonShape* lesson : {&kFirst, &kSecond}) {
            bool queued = true;
            for (int knowledge : lesson->knowledgeIds) {
                queued = queued && mayBeQueued_.count(knowledge) != 0;
            }
            const int s = slotOf(lesson->id);
            reached.finished[s] = reached.finished[s] || (queued && stored.finished[s]);
        }
        return reached == stored;
    }

    // A last run that is not killed finishes the lesson in progress and waits until the
    // synchronisation queue is empty; then the server must hold every finished knowledge. The
    // app holds at "wait offline" (the server stays up) until the test has seen the queue
    // empty: a count of frames would end at a speed of its own, before or after the sends.
    void lastRun() {
        const int run = kKillsPerChain + 1;
        RunPlan plan = planFrom(place_, 1);
        const int waiting = plan.add("wait offline");
        say(name(run) + ": to the results, from " + place_.describe());
        firstScreens_.clear();
        auto app = start(plan.steps);
        std::string log;
        int lastStep = -1;
        if (!readUntilStep(*app, waiting, log, lastStep)) {
            app->kill();
            drain(*app, log, lastStep);
            ADD_FAILURE() << name(run) << ": the script did not reach the results:\n" << log;
            return;
        }
        auto& files = engine::FileSystem::getInstance();
        const std::string queue = dir_.file("data/synch_queue");
        const auto limit = std::chrono::steady_clock::now() + testing_support::kEventBound;
        while (files.getStringFromFile(queue) != " " && app->started() &&
               std::chrono::steady_clock::now() < limit) {
            // Read as it comes, so that the app never waits on a full pipe.
            const std::string line = app->readLine(std::chrono::milliseconds(50));
            if (line.empty()) {
                app->waitForExit(std::chrono::milliseconds(0));
            } else {
                noteLine(line, log, lastStep);
            }
        }
        const bool held = app->started();
        app->kill();
        drain(*app, log, lastStep);
        EXPECT_TRUE(held) << name(run) << ": the app ended before the queue was empty:\n" << log;
        EXPECT_EQ(files.getStringFromFile(queue), " ") << name(run) << ": results left unsent:\n"
                                                       << log;
        afterRun(run, plan, lastStep, log);
        for (int knowledge : finished_) {
            say(name(run) + ": finished knowledge " + std::to_string(knowledge));
        }
        // A lesson's rank appears once every one of its knowledges has a result: the first
        // lesson's graded knowledge has one error in two items, everything else was skipped.
        for (const LessonShape* lesson : {&kFirst, &kSecond}) {
            bool whole = true;
            for (int knowledge : lesson->knowledgeIds) {
                whole = whole && finished_.count(knowledge) != 0;
            }
            if (!whole) {
                continue;
            }
            rapidjson::Document doc;
            doc.Parse(
                session_.get(url_ + "/api/teacher/get_lesson.php?id=" + std::to_string(lesson->id))
                    .c_str());
            ASSERT_TRUE(doc.IsObject());
            ASSERT_TRUE(doc.HasMember("completed_rank") && doc["completed_rank"].IsNumber())
                << name(run) << ": lesson " << lesson->id << " has no rank on the server";
            EXPECT_NEAR(doc["completed_rank"].GetDouble(), lesson == &kFirst ? 0.875 : 1.0, 1e-6)
                << name(run) << ": lesson " << lesson->id;
        }
        EXPECT_TRUE(finished_.count(kFirst.knowledgeIds.back()) != 0)
            << name(run) << ": the first lesson was never finished";
    }

    // The stored place, read as the next start reads it; nothing when the settings file does
    // not open.
    std::optional<Place> readPlace() {
        engine::SqliteSettingsDatabase database;
        engine::SettingMap values;
        if (!database.open(dir_.file("data/settings.sqlite")) || !database.loadInto(values)) {
            return std::nullopt;
        }
        auto integer = [&](const std::string& key, int otherwise) {
            const auto it = values.find(key);
            return it == values.end() ? otherwise
                                      : engine::settingAsInt(it->second).value_or(otherwise);
        };
        const std::string course = kCourse;
        Place place;
        place.current = integer(course + "_currentlesson_id", -1);
        place.rateDue = integer("RTA_time", 0) == 0;
        for (const LessonShape* lesson : {&kFirst, &kSecond}) {
            const int s = slotOf(lesson->id);
            const std::string id = std::to_string(lesson->id);
            place.knowledge[s] = integer(course + "_currentknowledge_index_for_lesson_id_" + id, 0);
            place.finished[s] = integer(course + "_finished_lesson_id_" + id, 0) != 0;
            const int last = static_cast<int>(lesson->items.size()) - 1;
            const std::string base =
                LessonTrainingScene::storageKey(course, lesson->id, last, userId_);
            place.graded[s] = integer(base + "_index", 0);
            place.errors[s] = integer(base + "_errors", 0);
            // An index at the end of the list starts the run again from its first item.
            if (place.graded[s] >= lesson->items.back()) {
                place.graded[s] = 0;
                place.errors[s] = 0;
            }
        }
        return place;
    }

    // Every file the app keeps reads back whole, and none was set aside.
    void checkFiles(const std::string& run) {
        SCOPED_TRACE(run);
        namespace fs = std::filesystem;
        auto& files = engine::FileSystem::getInstance();
        const std::string data = dir_.file("data/");
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(data, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            const std::string path = it->path().string();
            EXPECT_EQ(path.find(engine::kSetAsideSuffix), std::string::npos)
                << "a file was set aside: " << path;
        }
        const std::string queue = data + "synch_queue";
        if (files.isFileExist(queue)) {
            std::string why;
            EXPECT_TRUE(isWholeSyncQueue(files.getStringFromFile(queue), why))
                << "the sync queue " << why;
        }
        const std::string downloads = data + "unfinishedCache/queue";
        if (files.isFileExist(downloads)) {
            rapidjson::Document doc;
            const bool parses =
                engine::parseBoundedJson(files.getStringFromFile(downloads), doc) && doc.IsArray();
            EXPECT_TRUE(parses) << "the download queue does not parse";
            for (const auto& entry : parses ? doc.GetArray() : empty_.GetArray()) {
                EXPECT_TRUE(entry.IsObject() && entry.HasMember("url") && entry.HasMember("file"))
                    << "a download queue entry without its url and file";
            }
        }
        for (const char* folder : {"current_user_data_cache", "pics_cache"}) {
            if (!fs::is_directory(data + folder)) {
                continue;
            }
            for (const auto& entry : fs::directory_iterator(data + folder)) {
                const std::string file = entry.path().filename().string();
                if (file[0] == '.') {
                    continue;  // a temporary file of a write that the kill cut short
                }
                if (std::string(folder) == "pics_cache") {
                    engine::Image picture;
                    EXPECT_TRUE(engine::ImageCodec::decodeFile(entry.path().string(), picture))
                        << "a cached picture does not decode: " << file;
                } else {
                    rapidjson::Document doc;
                    EXPECT_TRUE(engine::parseBoundedJson(
                        files.getStringFromFile(entry.path().string()), doc))
                        << "a cached document does not parse: " << file;
                }
            }
        }
        for (const LessonShape* lesson : {&kFirst, &kSecond}) {
            const std::string folder = data + "lessons_content/" + std::to_string(lesson->id);
            if (!fs::is_directory(folder)) {
                continue;
            }
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string file = entry.path().filename().string();
                if (file[0] == '.') {
                    continue;
                }
                const std::string* served = mediaFor(lesson->id, file);
                ASSERT_NE(served, nullptr) << "a stored medium of no URL: " << file;
                EXPECT_TRUE(files.getStringFromFile(entry.path().string()) == *served)
                    << "the stored medium " << file << " differs from what the server sends";
            }
        }
    }

    // What the server sends for the medium that `lessonId` stores as `file`; null when no
    // media URL of the lesson's document has that name.
    const std::string* mediaFor(int lessonId, const std::string& file) {
        if (media_.count(lessonId) == 0) {
            rapidjson::Document doc;
            doc.Parse(
                session_.get(url_ + "/api/teacher/get_lesson.php?id=" + std::to_string(lessonId))
                    .c_str());
            std::vector<const rapidjson::Value*> open = {&doc};
            auto& names = media_[lessonId];
            while (!open.empty()) {
                const rapidjson::Value* value = open.back();
                open.pop_back();
                if (value->IsString() && value->GetString()[0] != '\0' &&
                    std::string(value->GetString()).rfind(url_ + "/media/", 0) == 0) {
                    names[LessonDownloader::getHashedFilename(value->GetString())] =
                        value->GetString();
                } else if (value->IsArray()) {
                    for (const auto& element : value->GetArray()) {
                        open.push_back(&element);
                    }
                } else if (value->IsObject()) {
                    for (const auto& member : value->GetObject()) {
                        open.push_back(&member.value);
                    }
                }
            }
        }
        const auto& names = media_[lessonId];
        const auto found = names.find(file);
        if (found == names.end()) {
            return nullptr;
        }
        auto& body = bodies_[found->second];
        if (body.empty()) {
            body = session_.get(found->second);
        }
        return &body;
    }

    const int index_;
    std::mt19937 random_;
    testing_support::TempDir dir_;
    HttpSession session_;
    std::string url_;
    int userId_ = 0;
    Place place_;
    std::set<int> finished_;
    std::set<int> mayBeQueued_;  // knowledges whose result a run may have queued
    std::vector<int> firstScreens_;
    bool stopped_ = false;
    rapidjson::Value empty_{rapidjson::kArrayType};
    std::map<int, std::map<std::string, std::string>> media_;  // hashed name -> URL
    std::map<std::string, std::string> bodies_;                // URL -> what the server sends
};

TEST(KillRunTest, EveryRestartOpensWhereTheLearnerWasWithEveryFileWhole) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    say("kill moments from seed " + std::to_string(kSeed));
    std::mt19937 seeds(kSeed);
    std::vector<std::unique_ptr<Chain>> chains;
    for (int c = 0; c < kChains; ++c) {
        chains.push_back(std::make_unique<Chain>(c, seeds()));
    }
    std::vector<std::thread> threads;
    for (auto& chain : chains) {
        threads.emplace_back([&chain] { chain->run(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

}  // namespace
