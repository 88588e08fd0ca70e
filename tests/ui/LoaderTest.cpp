/*
 * Checks that the loading spinner animates without being started, changes its picture after a
 * thirtieth of a second and keeps one action running.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "ui/Loader.h"

namespace {

using LoaderTest = ui_testing::UiTest;

TEST_F(LoaderTest, SpinsThroughItsFramesForever) {
    auto loader = Loader::create();
    ASSERT_NE(loader, nullptr);
    EXPECT_FLOAT_EQ(loader->getScale(), 2);
    engine.scene().addChild(loader);
    const auto* first = loader->getSpriteFrame().get();
    ASSERT_NE(first, nullptr);
    engine.advanceSeconds(1.0 / 30 + 0.001);
    EXPECT_NE(loader->getSpriteFrame().get(), first);
    // 36 steps of a thirtieth are 1.2 seconds.
    engine.advanceSeconds(36.0 / 30);  // a whole turn later it still runs
    EXPECT_EQ(loader->getNumberOfRunningActions(), 1u);
}

}  // namespace
