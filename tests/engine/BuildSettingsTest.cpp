#include "engine/base/BuildSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(BuildSettingsTest, ParsesKeyValueLinesAndRejectsMalformedTextWhole) {
    engine::BuildSettings settings;
    ASSERT_TRUE(settings.loadText("# comment\n\n a = 1 \nurl = https://x/y?a=b\n"));
    EXPECT_EQ(settings.get("a"), "1");
    EXPECT_EQ(settings.getInt("a", 0), 1);
    EXPECT_EQ(settings.get("url"), "https://x/y?a=b");
    EXPECT_FALSE(settings.loadText("b = 2\nno equals sign\n"));
    EXPECT_FALSE(settings.has("b"));
    EXPECT_EQ(settings.getInt("url", 7), 7);
    EXPECT_EQ(settings.get("missing", "d"), "d");
}

TEST(BuildSettingsTest, EnvironmentOverridesKnownKeys) {
    engine::BuildSettings settings;
    settings.set("probe_period", "5");
    setenv("ZINTRA_PROBE_PERIOD", "9", 1);
    settings.applyEnvironment();
    unsetenv("ZINTRA_PROBE_PERIOD");
    EXPECT_EQ(settings.getInt("probe_period", 0), 9);
}

}  // namespace
