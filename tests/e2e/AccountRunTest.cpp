#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <string>
#include <vector>

#include "HttpSession.h"
#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

// A learner's whole account session in `zintra --headless` against a real server on its own
// port: the introduction, the login screen, a wrong password and its message, the right one,
// the course screens with the progress the server holds, the profile, "Выход" answered "Нет"
// (nothing changes), then "Да" (signed out, back on the login screen).
class AccountRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error(); }

    // The demo learner has finished the first lesson of the first course on the server;
    // returns that course's progress as the server reports it (whole percent).
    int giveDemoProgress() {
        HttpSession session;
        EXPECT_TRUE(session.signIn(server.url(), "demo@example.com", "demo"));
        rapidjson::Document course;
        course.Parse(session.get(server.url() + "/api/teacher/get_level.php?level=class1").c_str());
        if (!course.IsObject() || !course.HasMember("blocks")) {
            ADD_FAILURE() << "no course class1";
            return -1;
        }
        const int lessonId = course["blocks"][0]["lessons"][0]["lesson_id"].GetInt();
        rapidjson::Document lesson;
        lesson.Parse(
            session.get(server.url() + "/api/teacher/get_lesson.php?id=" + std::to_string(lessonId))
                .c_str());
        if (!lesson.IsObject() || !lesson.HasMember("knowledges")) {
            ADD_FAILURE() << "no lesson " << lessonId;
            return -1;
        }
        for (const auto& knowledge : lesson["knowledges"].GetArray()) {
            const std::string id = knowledge["id"].GetString();
            EXPECT_NE(
                session
                    .get(server.url() + "/api/teacher/sync.php?atom_id=" + id + "&completed_rank=1")
                    .find("true"),
                std::string::npos);
        }
        rapidjson::Document list;
        list.Parse(session.get(server.url() + "/api/teacher/get_level_list.php").c_str());
        for (const auto& preview : list.GetArray()) {
            if (std::string(preview["key"].GetString()) == "class1") {
                return preview["progress"].GetInt();
            }
        }
        ADD_FAILURE() << "class1 is not listed";
        return -1;
    }

    // Plays `steps` in zintra against the server; its exit code, its output in `log`.
    int run(const std::string& steps) {
        engine::FileSystem::getInstance().writeStringToFile(steps, dir.file("steps.txt"));
        testing_support::ChildProcess app(
            {ZINTRA_APP, "--headless", "--data-dir", dataDir(), "--server", server.url(),
             "--script", dir.file("steps.txt"), "--shots", dir.path()},
            testing_support::ChildProcess::Stderr::WithStdout);
        if (!app.started()) {
            return -1;
        }
        // The output is read as it comes, so that the child never waits on a full pipe.
        const auto deadline = std::chrono::steady_clock::now() + testing_support::kRunBound;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string line = app.readLine(std::chrono::seconds(5));
            if (!line.empty()) {
                log += line + "\n";
                continue;
            }
            const int code = app.waitForExit(std::chrono::milliseconds(100));
            if (code != -1 || !app.started()) {
                return code;  // ended (-1: by a signal)
            }
        }
        return -1;
    }
    std::string dataDir() const { return dir.file("data"); }

    std::string log;
    testing_support::TempDir dir;
    testing_support::TempDir serverDir;
    testing_support::ServerProcess server{serverDir.path()};
};

TEST_F(AccountRunTest, SignInWithAWrongThenTheRightPasswordAndSignOut) {
    const int progress = giveDemoProgress();
    ASSERT_GT(progress, 0);
    const int code =
        run("# the introduction leads to the login screen\n"
            "wait \"Начать заниматься\"\n"
            "tap \"Начать заниматься\"\n"
            "wait \"Авторизация\"\n"
            "screenshot \"1-login.png\"\n"
            "tap \"Вход\"\n"
            "wait \"Войдите, используя свой e-mail и пароль\"\n"
            "tap \" E-mail\"\n"
            "type \"demo@example.com\"\n"
            "tap \" Пароль\"\n"
            "type \"dem\"\n"
            "tap \"Войти\"\n"
            "message \"Пользователь с такими данными не найден\"\n"
            "# the form keeps its input: one more letter makes the right password\n"
            "tap \"•••\"\n"
            "type \"o\"\n"
            "tap \"Войти\"\n"
            "wait \"Выберите ваш уровень знаний\"\n"
            "tap \"Начать обучение >\"\n"
            "wait \"Продолжить занятия\"\n"
            "expect \"" +
            std::to_string(progress) +
            " %\"\n"
            "screenshot \"2-courses.png\"\n"
            "tap \"Кабинет\"\n"
            "wait \"Обратная связь\"\n"
            "expect \"demo@example.com\"\n"
            "# the reminder's block puts the version and \"Выход\" below the fold\n"
            "swipe 540 300 540 1500\n"
            "wait 1\n"
            "wait \"Версия приложения\"\n"
            "# \"Нет\" changes nothing\n"
            "alert 1\n"
            "tap \"Выход\"\n"
            "wait 0.5\n"
            "swipe 540 1500 540 300\n"
            "wait 1\n"
            "expect \"demo@example.com\"\n"
            "screenshot \"3-profile.png\"\n"
            "swipe 540 300 540 1500\n"
            "wait 1\n"
            "alert 2\n"
            "tap \"Выход\"\n"
            "wait \"Авторизация\"\n"
            "expect \"Войти через Вконтакте\"\n"
            "screenshot \"4-signed-out.png\"\n");
    ASSERT_EQ(code, 0) << log;
    const std::string& text = log;
    EXPECT_NE(text.find("Script: passed"), std::string::npos);
    EXPECT_NE(text.find("message box \"Ошибка входа\": Пользователь с такими данными не найден."),
              std::string::npos);
    EXPECT_NE(text.find("alert \"Выход\" answered \"Нет\""), std::string::npos);
    EXPECT_NE(text.find("alert \"Выход\" answered \"Да\""), std::string::npos);
    // Neither the password nor the encrypted query reached the log.
    EXPECT_EQ(text.find("password="), std::string::npos);
    EXPECT_EQ(text.find("&email="), std::string::npos);
    // Signed out: the documents of the user are gone.
    EXPECT_FALSE(engine::FileSystem::getInstance().isDirectoryExist(dataDir() +
                                                                    "/current_user_data_cache/"));
}

}  // namespace
