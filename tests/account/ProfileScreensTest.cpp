/*
 * Opens the account screens in a running engine, taps what is drawn on them and then checks
 * labels, the current scene, stored settings and the calls recorded by a scripted host. The
 * signed-in user is written straight into the shared ApiManager, and days and settings into their
 * own shared stores, so this state has to be in place before the scene that shows it is opened.
 * Animations and host answers move on only when a test advances the engine by frames or seconds,
 * while replies from the network are waited for. A derived fixture at the end runs a server
 * process for the one case that needs an accepted request.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "AccountScreenEnvironment.h"
#include "account/EmailBlockView.h"
#include "account/ProfileScene.h"
#include "account/ReminderRow.h"
#include "account/ZintraLicense.h"
#include "api/ApiManager.h"
#include "api/BaseUrlHelper.h"
#include "app/SceneManager.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/WallClock.h"
#include "engine/storage/SettingsStore.h"
#include "engine/text/Label.h"
#include "progress/LearnerDays.h"
#include "support/ServerProcess.h"

namespace {

class ProfileScreensTest : public AccountScreenEnvironment {
protected:
    // Fills in the shared user without a login request, so call it before open(). The ID 7 is also
    // the account the tests hand to LearnerDays::useAccount().
    void signIn(bool staff) {
        auto& user = ApiManager::getInstance()->userInfo;
        user.ID = 7;
        user.name = "Анна";
        user.user_email = "anna@example.com";
        user.is_admin = staff;
    }
    // Gives null when another type of scene is current, so it is meant to be used only after
    // open(SceneType::ProfileScene).
    ProfileScene* profile() const {
        return dynamic_cast<ProfileScene*>(SceneManager::getCurrScene());
    }
};

TEST_F(ProfileScreensTest, ShowsTheUserAndTheAppVersion) {
    scripted.setVersions("3.1.0", "12");
    signIn(false);
    open(SceneType::ProfileScene);
    for (const char* text : {"Кабинет", "Анна", "anna@example.com", "Начать заниматься",
                             "Обратная связь", "Версия приложения 3.1.0", "Выход"}) {
        EXPECT_NE(findText(engine().scene(), text), nullptr) << text;
    }
    // Ordinary users have no test-mode switch; no other apps are set.
    EXPECT_EQ(profile()->getTestModeBox(), nullptr);
    EXPECT_EQ(findText(engine().scene(), "тестовый режим"), nullptr);
    EXPECT_EQ(findText(engine().scene(), "Другие приложения"), nullptr);
}

TEST_F(ProfileScreensTest, ShowsTheLearnersOwnProgressAndTheMascotWithoutAPhoto) {
    signIn(false);
    LearnerDays::getInstance()->useAccount(7);
    // Days 3, 2, 1 and 0 ago form a run of four that ends today; day 6 stands alone because 5 and
    // 4 are missing. Counting day 6 last also shows that a day added out of order leaves both the
    // current and the best run at 4. For 3 days ago the clock offset is -259200 seconds.
    for (int ago : {3, 2, 1, 0, 6}) {
        engine::setWallClockOffset(-ago * 86400);
        LearnerDays::getInstance()->countToday();
    }
    // The loop leaves the clock six days back. Without this reset the screen would open on that
    // day, and the run of four would not end on its today.
    engine::setWallClockOffset(0);
    // 185 seconds are 3 minutes and 5 seconds, and the screen is expected to show whole minutes,
    // 3.
    LearnerDays::getInstance()->addVideoSeconds(185);
    open(SceneType::ProfileScene);
    for (const char* text :
         {"4 дня подряд", "Лучшая серия: 4 дня", "Пройдено уроков: 0", "Минут видео: 3"}) {
        EXPECT_NE(findText(engine().scene(), text), nullptr) << text;
    }
    // No photo answers here (no server): the mascot is the learner's face.
    EXPECT_NE(engine().scene().findDescendantByName("default_avatar"), nullptr);
    LearnerDays::destroyInstance();
}

TEST_F(ProfileScreensTest, StaffSwitchStartsInTheStoredStateAndStoresChanges) {
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        // Stored before the scene is opened, because the box takes its starting state from here.
        // The pass with false ends with test mode on after the tap, the pass with true ends with
        // it off.
        BaseUrlHelper::setTestModeEnabled(stored);
        signIn(true);
        open(SceneType::ProfileScene);
        engine::CheckBox* box = profile()->getTestModeBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isSelected(), stored);
        engine().tap(centreOf(*box));
        EXPECT_EQ(BaseUrlHelper::isTestMode(), !stored);
    }
}

TEST_F(ProfileScreensTest, OtherAppsAreListedWhenTheSettingNamesSome) {
    // Entries are divided by semicolons, name and address by a bar. Of these four, the second is
    // dropped for its ftp address and the third for its missing name; the other two keep their
    // order, one with https and one with http.
    engine::BuildSettings::getInstance().set(
        "other_apps",
        "Слова|https://example.com/words;Без ссылки|ftp://x;|https://y;Грамматика|"
        "http://example.com/grammar");
    EXPECT_EQ(ProfileScene::getOtherApps(),
              (std::vector<ProfileScene::OtherApp>{{"Слова", "https://example.com/words"},
                                                   {"Грамматика", "http://example.com/grammar"}}));
    std::vector<std::string> opened;
    // Records the address in place of opening it; returning true reports that it was opened.
    engine::Application::getInstance().setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    signIn(false);
    open(SceneType::ProfileScene);
    EXPECT_NE(findText(engine().scene(), "Другие приложения"), nullptr);
    tapText("Слова");
    // The opener holds a reference to the local vector `opened`, so it is taken out before the
    // vector goes out of scope.
    engine::Application::getInstance().setUrlOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/words"});
}

TEST_F(ProfileScreensTest, SignOutAsksFirst) {
    signIn(false);
    // Serves as a marker for the sign-out: it must survive the refused attempt and be gone after
    // the confirmed one.
    engine::SettingsStore::getInstance().setBool("empty_scene_shown", true);
    open(SceneType::ProfileScene);
    profile()->getScrollView()->jumpToBottom();
    engine().advanceFrames(1);

    // "Нет" (the negative button) leaves everything as it was.
    scripted.setAlertAnswer(-2);
    tapText("Выход");
    engine().advanceFrames(2);
    const auto alerts = scripted.callsNamed("showNativeAlert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].args,
              (std::vector<std::string>{"Выход", "Вы действительно хотите выйти из профиля?", "Нет",
                                        "Да", ""}));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::ProfileScene);
    EXPECT_EQ(ApiManager::getInstance()->userInfo.ID, 7);
    EXPECT_TRUE(engine::SettingsStore::getInstance().getBool("empty_scene_shown", false));

    // "Да" signs out and opens the main login screen.
    scripted.setAlertAnswer(-1);
    tapText("Выход");
    engine().advanceFrames(2);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::MainLoginScene);
    EXPECT_EQ(ApiManager::getInstance()->userInfo.ID, -1);
    // Asks for the key and not its value, as getBool() with a default of false could not tell a
    // removed setting from one stored as false.
    EXPECT_FALSE(engine::SettingsStore::getInstance().hasKey("empty_scene_shown"));
    // The recorded calls are not cleared between the two answers, so this count covers both taps:
    // a refusal that still signed out would make it 2.
    EXPECT_EQ(scripted.callsNamed("clearCookies").size(), 1u);
    EXPECT_EQ(scripted.callsNamed("logout").size(), 2u);
}

// The local calendar day and time of day of `when`.
std::tm localOf(int64_t when) {
    const std::time_t time = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

TEST_F(ProfileScreensTest, TheReminderRowMovesTheTimeSwitchesItOffAndTellsTheHost) {
    signIn(false);
    LearnerDays::getInstance()->useAccount(7);
    open(SceneType::ProfileScene);
    auto* row = dynamic_cast<ReminderRow*>(engine().scene().findDescendantByName("reminder"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getTimeLabel()->getString(), "Напоминание: 19:00");
    EXPECT_TRUE(row->getSwitch()->isSelected());
    // The scheduled reminder: its local time of day and how many days after today.
    auto lastReminder = [this](int hour, int minute, int daysAfterToday) {
        // Looks at the latest call only, so earlier schedules since the last clearCalls() do not
        // disturb it. A failed ASSERT in here leaves just the lambda, and the test goes on after
        // it.
        const auto calls = scripted.callsNamed("scheduleReminder");
        ASSERT_FALSE(calls.empty());
        const auto& args = calls.back().args;
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[1], "Пора заниматься: 5 минут, и серия продолжится");
        // The host gets the moment as decimal text in seconds since the epoch, on the same scale
        // as wallClockSeconds().
        const int64_t when = std::stoll(args[0]);
        const int64_t now = engine::wallClockSeconds();
        EXPECT_GE(when, now);
        const std::tm at = localOf(when);
        EXPECT_EQ(at.tm_hour, hour);
        EXPECT_EQ(at.tm_min, minute);
        std::tm expectedDay = localOf(now);
        // mktime() below carries an overflowing day into the next month: 31 January plus 1 is day
        // 32, which becomes 1 February. Noon with tm_isdst at -1 keeps a daylight saving change
        // from moving the result to a neighbouring day.
        expectedDay.tm_mday += daysAfterToday;
        expectedDay.tm_hour = 12;
        expectedDay.tm_isdst = -1;
        std::mktime(&expectedDay);
        EXPECT_EQ(at.tm_mday, expectedDay.tm_mday);
        EXPECT_EQ(at.tm_mon, expectedDay.tm_mon);
    };
    // 30 minutes later, then 60 earlier: each change stored and scheduled.
    scripted.clearCalls();
    engine().tap(centreOf(*row->getLaterButton()));
    EXPECT_EQ(row->getTimeLabel()->getString(), "Напоминание: 19:30");
    // Works in minutes since midnight, where 19:30 is 1170. At 18:00 the clock stands at 1080 and
    // the reminder is due today; at 20:00 it stands at 1200, so the reminder belongs to tomorrow.
    // Today has not been counted yet, so only the time of day decides.
    const std::tm now = localOf(engine::wallClockSeconds());
    const bool stillToday = now.tm_hour * 60 + now.tm_min <= 19 * 60 + 30;
    lastReminder(19, 30, stillToday ? 0 : 1);
    engine().tap(centreOf(*row->getEarlierButton()));
    engine().tap(centreOf(*row->getEarlierButton()));
    EXPECT_EQ(row->getTimeLabel()->getString(), "Напоминание: 18:30");
    // The time is kept as minutes since midnight, here 1110.
    EXPECT_EQ(engine::SettingsStore::getInstance().getInt("reminder_minute"), 18 * 60 + 30);
    // One tap on later and two on earlier. The call list was cleared after the profile was opened,
    // so a schedule made by opening it is not among the three.
    EXPECT_EQ(scripted.callsNamed("scheduleReminder").size(), 3u);

    // Off: the host drops it, the time buttons go, the stored switch says off.
    scripted.clearCalls();
    engine().tap(centreOf(*row->getSwitch()));
    EXPECT_EQ(scripted.callsNamed("cancelReminder").size(), 1u);
    EXPECT_TRUE(scripted.callsNamed("scheduleReminder").empty());
    EXPECT_EQ(row->getTimeLabel()->getString(), "Напоминание выключено");
    EXPECT_FALSE(row->getLaterButton()->isVisible());
    // The default is true, so false can only come from a value that was really stored.
    EXPECT_FALSE(engine::SettingsStore::getInstance().getBool("reminder_on", true));

    // A day already counted: back on, the reminder is tomorrow's.
    LearnerDays::getInstance()->countToday();
    engine().tap(centreOf(*row->getSwitch()));
    EXPECT_EQ(row->getTimeLabel()->getString(), "Напоминание: 18:30");
    // Needs no look at the clock, unlike stillToday: with today counted, tomorrow is expected even
    // when 18:30 is still ahead.
    lastReminder(18, 30, 1);

    // The switch's text flips it as well.
    scripted.clearCalls();
    tapText("Напоминать каждый день");
    EXPECT_FALSE(row->getSwitch()->isSelected());
    EXPECT_EQ(scripted.callsNamed("cancelReminder").size(), 1u);
    tapText("Напоминать каждый день");
    lastReminder(18, 30, 1);

    // The profile opened again shows what was stored.
    open(SceneType::ProfileScene);
    // `row` belongs to the scene opened earlier, so the text is searched for in the new scene.
    EXPECT_NE(findText(engine().scene(), "Напоминание: 18:30"), nullptr);
    LearnerDays::destroyInstance();
}

TEST_F(ProfileScreensTest, StartLeadsToTheThemes) {
    registerProbeScene(SceneType::CategoryList);
    signIn(false);
    open(SceneType::ProfileScene);
    tapText("Начать заниматься");
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CategoryList);
}

TEST_F(ProfileScreensTest, LicenseSlidesUpShowsTheTextAndClosesByCrossOrBackKey) {
    for (bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey);
        // Opened afresh on each pass, since the first pass ends on the main login screen, where
        // the last back key leads.
        open(SceneType::LoginRegistrationScene);
        tapText("Лицензионное соглашение");
        // Found by its type through the main scene's descendants; the search gives null when the
        // tap opened no sheet.
        auto* sheet = dynamic_cast<ZintraLicense*>(
            SceneManager::getMainScene()->findDescendant([](const engine::Node& n) {
                return dynamic_cast<const ZintraLicense*>(&n) != nullptr;
            }));
        ASSERT_NE(sheet, nullptr);
        // Right after the tap the sheet still lies below the screen, with a negative y. One second
        // is enough for it to slide up to (0, 0).
        EXPECT_LT(sheet->getPositionY(), 0);
        engine().advanceSeconds(1);
        EXPECT_EQ(sheet->getPosition(), engine::Vec2(0, 0));
        EXPECT_NE(findText(*sheet, "ЛИЦЕНЗИОННОЕ СОГЛАШЕНИЕ С ПОЛЬЗОВАТЕЛЕМ"), nullptr);
        // The bar's title keeps its own colour over the bar's.
        auto* title = dynamic_cast<engine::Label*>(sheet->findDescendantByName("title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getDisplayedColor(), engine::Color3B(255, 255, 255));
        // Keeps the sheet alive after its parent lets go of it, so that getParent() can still be
        // read once it has closed.
        engine::RefPtr<ZintraLicense> held(sheet);
        if (byBackKey) {
            engine().pressBack();
        } else {
            engine::Node* close = sheet->findDescendantByName("close");
            ASSERT_NE(close, nullptr);
            engine().tap(centreOf(*close));
        }
        engine().advanceSeconds(1);
        EXPECT_EQ(held->getParent(), nullptr);
        // The key goes to the screen again.
        engine().pressBack();
        EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::MainLoginScene);
    }
}

TEST_F(ProfileScreensTest, ConfirmationPopupThatCannotSendStaysOpen) {
    auto popup = EmailBlockView::create();
    ASSERT_NE(popup, nullptr);
    SceneManager::showPopup(popup);
    engine().advanceSeconds(1);
    tapText("Выслать активационное письмо");
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    // rfind() with position 0 is a test for a beginning, so the rest of the message may vary with
    // the cause of the failure.
    EXPECT_EQ(messages[0].text.rfind("Не удалось отправить письмо", 0), 0u) << messages[0].text;
    EXPECT_FALSE(popup->isClosing());
    EXPECT_EQ(popup->getChildByName("loader"), nullptr);
    // A tap outside the panel closes it.
    engine().tap({10, 10});
    EXPECT_TRUE(popup->isClosing());
}

class ProfileScreensServerTest : public ProfileScreensTest {
protected:
    void SetUp() override {
        ProfileScreensTest::SetUp();
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.ok()) << server.error();
        useServer(server.url());
    }

    // Declared before the server because members are built in this order and the server needs the
    // path. They are destroyed in reverse, so the server goes before its folder does.
    testing_support::TempDir serverDir;
    testing_support::ServerProcess server{serverDir.path()};
};

TEST_F(ProfileScreensServerTest, ConfirmationPopupSaysSentOnlyWhenTheServerAccepted) {
    // Signed out, the server refuses to send.
    auto popup = EmailBlockView::create();
    SceneManager::showPopup(popup);
    engine().advanceSeconds(1);
    tapText("Выслать активационное письмо");
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].text.rfind("Не удалось отправить письмо", 0), 0u);
    // The popup has to stay open here, as the second attempt below taps the same one.
    EXPECT_FALSE(popup->isClosing());

    // Signed in, it sends.
    messages.clear();
    bool signedIn = false;
    // Adapts the login's object and member function pairs to a plain flag. Both pairs lead to the
    // same set(), so whichever is called ends the wait; a login that failed would then show up in
    // the message check.
    struct Done {
        bool* flag;
        void set() { *flag = true; }
    } done{&signedIn};
    ZintraLoginManager::getInstance()->startEmailLogin("demo@example.com", "demo", &done,
                                                       &Done::set, &done, &Done::set);
    ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    tapText("Выслать активационное письмо");
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    // Compares the whole list, so a second message or a leftover failure text would fail as well.
    EXPECT_EQ(messages,
              (std::vector<Message>{{"Мы выслали вам письмо. Пожалуйста, проверьте почту.", ""}}));
    EXPECT_TRUE(popup->isClosing());
}

}  // namespace
