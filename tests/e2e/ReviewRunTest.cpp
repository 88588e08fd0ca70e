#include <gtest/gtest.h>

#include <string>

#include "ScriptedAppRun.h"
#include "engine/storage/FileSystem.h"
#include "server/core/Database.h"
#include "support/TempDir.h"

namespace {

// The staff account answers one exercise of the first lesson's first knowledge wrong, then
// right (the others passed by SKIP); a day later, by the device's calendar, the theme list
// says one exercise is due; the review session shows it, the learner solves it, and the next
// review moves out to three days later, on the review's end and on the theme list. The day of
// the lesson and the day of the review make a streak of two days in the profile.
const std::string kScript = std::string("wait \"Как заниматься?\"\n") +
                            kStaffSignInAndPickBeginners + kOpenFirstLessonDetails +
                            kStartFirstLesson + R"(wait 2
tap "Тренироваться"
)" + skipItems(1, 1, 6) + R"(wait "Вопрос 2 из 6"
wait 1
tap "Goodbye!"
wait 1
tap "Hi!"
)" + skipItems(3, 4, 6) + R"(wait "Продолжить обучение"
clock +1
tap "Продолжить обучение"
wait "Тренироваться"
back
wait "Как тебя зовут?"
back
wait "Повторение"
wait 1
expect "К повторению: 1 упражнение"
tap "Повторить"
wait "Повторение: 1 из 1"
wait 1
expect "Вы встретили друга. Что вы скажете?"
tap "Hi!"
wait "Повторение окончено"
expect "Повторено упражнений: 1"
expect "С ошибками: 0"
expect "Следующее повторение: через 3 дня"
tap "Продолжить обучение"
wait "Знакомство"
wait 1
expect "Следующее повторение: через 3 дня"
tap "Кабинет"
wait "2 дня подряд"
expect "Лучшая серия: 2 дня"
wait 1
screenshot )";

class ReviewRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReviewRunTest, AnExerciseAnsweredWrongComesBackADayLaterAndOnceSolvedMovesOut) {
    testing_support::TempDir dir;
    expectScriptPassesIn(kScript, dir, GetParam());

    // Both reviews reached the account: forgotten at the lesson, remembered a day later.
    server::Database db;
    std::string error;
    // The run's server keeps its database under the prefix "server".
    ASSERT_TRUE(db.open(dir.file("serverserver.sqlite"), error)) << error;
    const auto rows = db.query("SELECT item, rating FROM review_events ORDER BY reviewed_at", {})
                          .value_or(std::vector<server::Database::Row>());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(server::Database::asText(rows[0][0]), "101/1011/101102");
    EXPECT_EQ(server::Database::asInt(rows[0][1]), 1);
    EXPECT_EQ(server::Database::asInt(rows[1][1]), 3);
}

INSTANTIATE_TEST_SUITE_P(Devices, ReviewRunTest, ::testing::Values("phone", "tablet"));

}  // namespace
