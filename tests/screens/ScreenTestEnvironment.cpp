/*
 * Sets up the shell first, then points the production address at loopback and registers the
 * screens.
 */
#include "ScreenTestEnvironment.h"

#include "engine/base/BuildSettings.h"
#include "screens/ScreenRegistry.h"

void ScreenTestEnvironment::SetUp() {
    ShellTestEnvironment::SetUp();
    engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
    ScreenRegistry::registerAll();
}
