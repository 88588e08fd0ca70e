/*
 * Checks the screen metrics that ScreenConfig derives from a device's pixels and density. Each
 * case creates an engine harness for a made-up device, runs initScreenParameters and reads the
 * static getters. The harness has to exist first, since it supplies the device, and the parameters
 * must be computed again for each device because ScreenConfig keeps them statically.
 */
#include <gtest/gtest.h>

#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "support/EngineHarness.h"

namespace {

TEST(ScreenConfigTest, FiveInchPhoneOf1080By1920) {
    testing_support::EngineHarness engine(engine::DeviceProfile::phone());
    ScreenConfig::initScreenParameters();
    EXPECT_FALSE(ScreenConfig::isTablet());
    EXPECT_FLOAT_EQ(ScreenConfig::getScaledpi(), 1.35f);
    // The design width is 1536 and the height keeps the device's proportions: 1920 * 1536 / 1080 =
    // 2730.67.
    EXPECT_FLOAT_EQ(ScreenConfig::getScreenSize().width, 1536);
    EXPECT_NEAR(ScreenConfig::getScreenSize().height, 2730.67f, 0.01f);
    EXPECT_FLOAT_EQ(ScreenConfig::getScaleFactor(), 1080.0f / 1536);
    // The ratio is width over height, about 0.5625, whereas the r values in the table below are
    // height over width.
    EXPECT_NEAR(ScreenConfig::getRatio(), 1536 / 2730.67f, 1e-5);
    EXPECT_TRUE(ScreenConfig::isLowres());
    EXPECT_EQ(ScreenConfig::getScreenAspectRatio(), 4);
    // Initialising also hands the computed size to the application as its design resolution.
    EXPECT_EQ(engine::Application::getInstance().getDesignResolutionSize(),
              ScreenConfig::getScreenSize());
}

TEST(ScreenConfigTest, DeviceClassAndAspectClassByPixelsAndDensity) {
    struct Case {
        engine::DeviceProfile device;
        bool tablet;
        int aspect;
    };
    // The r values sit on either side of each class change, such as 1.69 and 1.71. Tablet or phone
    // depends on the short side in inches: 900 / 200 = 4.5 is a tablet, 899 / 200 = 4.495 is not.
    // The two results are independent, as the 900 x 2000 tablet still has aspect class 4.
    const Case cases[] = {
        {{1536, 2048, 264}, true, 0},   // 9.7-inch tablet, 4:3 (r 1.333)
        {{1000, 1390, 160}, true, 0},   // r 1.39
        {{1000, 1410, 160}, true, 1},   // r 1.41
        {{1000, 1550, 160}, true, 1},   // r 1.55
        {{800, 1280, 160}, true, 2},    // 16:10 tablet (r 1.6)
        {{1000, 1690, 300}, false, 3},  // r 1.69; short side 3.3 in
        {{1000, 1710, 300}, false, 4},  // r 1.71
        {{720, 1280, 320}, false, 4},   // 16:9 phone
        {{900, 2000, 200}, true, 4},    // short side exactly 4.5 in counts as a tablet
        {{899, 2000, 200}, false, 4},   // just below 4.5 in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.device.widthPixels) + "x" +
                     std::to_string(c.device.heightPixels));
        testing_support::EngineHarness engine(c.device);
        ScreenConfig::initScreenParameters();
        EXPECT_EQ(ScreenConfig::isTablet(), c.tablet);
        EXPECT_FLOAT_EQ(ScreenConfig::getScaledpi(), c.tablet ? 1.0f : 1.35f);
        EXPECT_EQ(ScreenConfig::getScreenAspectRatio(), c.aspect);
    }
}

}  // namespace
