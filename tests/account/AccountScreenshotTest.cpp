/*
 * Walks through the account screens and saves a picture of each, once per device. Each test opens
 * a screen, advances the clock by hand until it has settled or is midway, and calls shoot; nothing
 * compares the pictures, so a test fails only when a screen cannot be opened or a file cannot be
 * saved.
 */
#include <gtest/gtest.h>

#include "AccountScreenEnvironment.h"
#include "account/EmailBlockView.h"
#include "account/ProfileScene.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/base/BuildSettings.h"

namespace {

// Every account screen and popup, drawn headless on a phone and a tablet and saved as PNG in
// the test's working folder ("account_<screen>_<device>.png") for a person to look at.
class AccountScreenshotTest : public AccountScreenEnvironment,
                              public ::testing::WithParamInterface<const char*> {
protected:
    engine::DeviceProfile device() const override {
        // The parameter is a C string, so it is made a std::string to compare the characters and
        // not the pointers.
        return std::string(GetParam()) == "tablet" ? engine::DeviceProfile::tablet()
                                                   : engine::DeviceProfile::phone();
    }
    void shootScreen(SceneType type, const std::string& name) {
        open(type);
        engine().advanceSeconds(1);
        shoot("account_" + name + "_" + GetParam() + ".png");
    }
};

TEST_P(AccountScreenshotTest, SignInScreens) {
    shootScreen(SceneType::MainLoginScene, "main_login");
    shootScreen(SceneType::LoginEmailScene, "email_login");
    shootScreen(SceneType::LoginRegistrationScene, "registration");
    shootScreen(SceneType::LoginRememberPasswordScene, "remember_password");
}

TEST_P(AccountScreenshotTest, ProfileOfALearnerAndOfStaff) {
    auto& user = ApiManager::getInstance()->userInfo;
    user.ID = 7;
    user.name = "Анна Петрова";
    user.user_email = "demo@example.com";
    shootScreen(SceneType::ProfileScene, "profile");
    // Changed only after the learner's shot; the screen is then opened again so that it is built
    // from the new values.
    user.is_admin = true;
    engine::BuildSettings::getInstance().set(
        "other_apps",
        "Zintra Слова|https://example.com/words;Zintra Грамматика|https://example.com/grammar");
    shootScreen(SceneType::ProfileScene, "profile_staff");
    auto* scroll = dynamic_cast<ProfileScene*>(SceneManager::getCurrScene())->getScrollView();
    // No wait is needed after the jump, as shoot advances one frame before it draws.
    scroll->jumpToBottom();
    shoot(std::string("account_profile_staff_bottom_") + GetParam() + ".png");
}

TEST_P(AccountScreenshotTest, LicenseOverTheRegistration) {
    open(SceneType::LoginRegistrationScene);
    SceneManager::showSceneFromBottom(SceneType::ZintraLicense);
    // 0.2 s catches the licence on its way up; the next shot comes 1.2 s after the start.
    engine().advanceSeconds(0.2);
    shoot(std::string("account_license_sliding_") + GetParam() + ".png");
    engine().advanceSeconds(1);
    shoot(std::string("account_license_") + GetParam() + ".png");
}

TEST_P(AccountScreenshotTest, EmailConfirmationPopup) {
    // Registered before open, which switches to this type and fails without a scene.
    registerProbeScene(SceneType::LessonList);
    open(SceneType::LessonList);
    SceneManager::getCurrScene()->initTopPanel({5, 170, 239}, "Уроки", {255, 255, 255});
    auto popup = EmailBlockView::create();
    ASSERT_NE(popup, nullptr);
    SceneManager::showPopup(popup);
    engine().advanceSeconds(1);
    shoot(std::string("account_email_block_") + GetParam() + ".png");
}

INSTANTIATE_TEST_SUITE_P(Devices, AccountScreenshotTest, ::testing::Values("phone", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // Ends the test's name, as in SignInScreens/phone.
                             return std::string(param.param);
                         });

}  // namespace
