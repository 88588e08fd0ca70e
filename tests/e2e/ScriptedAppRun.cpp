#include "ScriptedAppRun.h"

#include <gtest/gtest.h>

#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

void expectScriptPasses(const std::string& script, std::chrono::milliseconds limit) {
    testing_support::TempDir dir;
    testing_support::ServerProcess server(dir.file("server"));
    ASSERT_TRUE(server.ok()) << server.error();
    auto& files = engine::FileSystem::getInstance();
    const std::string shot = dir.file("last.png");
    ASSERT_TRUE(files.writeStringToFile(script + shot + "\n", dir.file("steps.txt")));

    testing_support::ChildProcess app({ZINTRA_APP, "--headless", "--data-dir", dir.file("data"),
                                       "--server", server.url(), "--script",
                                       dir.file("steps.txt")});
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.waitForExit(limit), 0) << "the script failed (log above)";
    engine::Image last;
    ASSERT_TRUE(engine::ImageCodec::decodeFile(shot, last));
    EXPECT_EQ(last.width, 1080);
}
