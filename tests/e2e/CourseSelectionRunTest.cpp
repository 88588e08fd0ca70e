#include <gtest/gtest.h>

#include <string>

#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

// A new learner in `zintra --headless` against the reference server: the introduction, swiped
// through its four pages, leads to the login; signed in with the seeded account, the learner
// picks a level, reads the course's details, goes back and opens the course's themes. Texts
// that follow a server reply are waited for; the rest is expected at once.
constexpr const char* kScript = R"(wait "Как заниматься?"
expect "Проходите урок за уроком"
swipe 1200 1500 300 1500
wait 1
expect "Смотрите видео с учителем"
# a short swipe stays on the page
swipe 1000 1500 900 1500
wait 1
expect "Смотрите видео с учителем"
swipe 1200 1500 300 1500
wait 1
expect "Выполняйте тренировки"
swipe 1200 1500 300 1500
wait 1
expect "Сдавайте тесты и экзамены"
tap "Начать заниматься"
wait 1
tap "Вход"
wait 1
tap "E-mail"
type "demo@example.com"
tap "Пароль"
type "demo"
tap "Войти"
wait "Начинающий"
tap "Начинающий"
wait 1
expect "Английский для начинающих"
tap "Подробнее >"
wait 1
expect "Подробнее"
expect "нуля."
back
wait 1
tap "Начать заниматься"
wait "Знакомство"
expect "Глагол to be"
screenshot )";

TEST(CourseSelectionRunTest, IntroductionLoginCourseDetailsAndThemes) {
    testing_support::TempDir dir;
    testing_support::ServerProcess server(dir.file("server"));
    ASSERT_TRUE(server.ok()) << server.error();
    auto& files = engine::FileSystem::getInstance();
    const std::string shot = dir.file("themes.png");
    ASSERT_TRUE(files.writeStringToFile(kScript + shot + "\n", dir.file("steps.txt")));

    testing_support::ChildProcess app({ZINTRA_APP, "--headless", "--data-dir", dir.file("data"),
                                       "--server", server.url(), "--script",
                                       dir.file("steps.txt")});
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.waitForExit(std::chrono::minutes(2)), 0) << "the script failed (log above)";
    engine::Image themes;
    ASSERT_TRUE(engine::ImageCodec::decodeFile(shot, themes));
    EXPECT_EQ(themes.width, 1080);
}

}  // namespace
