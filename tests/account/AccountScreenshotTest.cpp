#include <gtest/gtest.h>

#include "AccountScreenEnvironment.h"
#include "app/SceneManager.h"

namespace {

// Every account screen and popup, drawn headless on a phone and a tablet and saved as PNG in
// the test's working folder ("account_<screen>_<device>.png") for a person to look at.
class AccountScreenshotTest : public AccountScreenEnvironment,
                              public ::testing::WithParamInterface<const char*> {
protected:
    engine::DeviceProfile device() const override {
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
}

INSTANTIATE_TEST_SUITE_P(Devices, AccountScreenshotTest, ::testing::Values("phone", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

}  // namespace
