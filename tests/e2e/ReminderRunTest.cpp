#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "ScriptedAppRun.h"
#include "engine/base/WallClock.h"
#include "support/TempDir.h"

namespace {

// The staff account opens the profile, moves the reminder from 19:00 to 19:30, then finishes
// the first lesson's first knowledge (by SKIP): the day is counted, so the reminder moves to
// the next day.
std::string script() {
    std::string steps = std::string("wait \"Как заниматься?\"\n") + kStaffSignInAndPickBeginners +
                        R"(tap "Кабинет"
wait "Напоминание: 19:00"
expect "Напоминать каждый день"
tap "+30 мин"
wait "Напоминание: 19:30"
tap "Занятия"
wait 1
)" + kOpenFirstLessonDetails +
                        kStartFirstLesson + "wait 2\ntap \"Тренироваться\"\n";
    for (int i = 1; i <= 6; ++i) {
        steps += "wait \"Вопрос " + std::to_string(i) + " из 6\"\nwait 1\ntap \"SKIP\"\n";
    }
    return steps + "wait \"Продолжить обучение\"\nscreenshot ";
}

// "YYYY-MM-DD" of the local day `daysLater` after the one holding `now`.
std::string localDay(int64_t now, int daysLater) {
    const std::time_t time = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&time, &local);
    local.tm_mday += daysLater;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    std::mktime(&local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The log's reminder lines, in order.
std::vector<std::string> reminderLines(const std::string& log) {
    std::vector<std::string> lines;
    const std::string mark = "reminder scheduled for ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        lines.push_back(log.substr(at + mark.size(), log.find('\n', at) - at - mark.size()));
    }
    return lines;
}

class ReminderRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReminderRunTest, TheReminderFollowsTheProfileAndMovesToTomorrowOnceTheDayCounts) {
    testing_support::TempDir dir;
    const int64_t start = engine::wallClockSeconds();
    std::string log;
    expectScriptPassesWithLog(script(), dir, GetParam(), log);
    const int64_t end = engine::wallClockSeconds();
    const std::string text = ": Пора заниматься: 5 минут, и серия продолжится";

    const auto lines = reminderLines(log);
    ASSERT_GE(lines.size(), 3u) << log;
    // At the start 19:00 and then 19:30, today's or (late in the evening) tomorrow's.
    auto todayOrTomorrow = [&](const std::string& line, const std::string& time) {
        return line == localDay(start, 0) + " " + time + text ||
               line == localDay(start, 1) + " " + time + text;
    };
    EXPECT_TRUE(todayOrTomorrow(lines[0], "19:00")) << lines[0];
    EXPECT_TRUE(todayOrTomorrow(lines[lines.size() - 2], "19:30")) << lines[lines.size() - 2];
    // The knowledge finished counts the day: the last one is the next day's.
    EXPECT_EQ(lines.back(), localDay(end, 1) + " 19:30" + text);
    EXPECT_NE(log.find("Script: passed"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Devices, ReminderRunTest, ::testing::Values("phone", "tablet"));

}  // namespace
