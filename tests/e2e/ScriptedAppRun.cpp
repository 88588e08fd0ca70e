/*
 * Plays a script in the app against a server started for that run alone, and checks the exit code
 * and the final screenshot. The two shorter entry points end in expectScriptPassesIn, which starts
 * the server first because the app needs its URL on the command line.
 */
#include "ScriptedAppRun.h"

#include <gtest/gtest.h>

#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

void expectScriptPasses(const std::string& script, std::chrono::milliseconds limit) {
    expectScriptPassesWithPicture(script, limit);
}

engine::Image expectScriptPassesWithPicture(const std::string& script,
                                            std::chrono::milliseconds limit) {
    testing_support::TempDir dir;
    return expectScriptPassesIn(script, limit, dir);
}

engine::Image expectScriptPassesIn(const std::string& script, std::chrono::milliseconds limit,
                                   const testing_support::TempDir& dir, const std::string& device) {
    engine::Image last;
    testing_support::ServerProcess server(dir.file("server"));
    EXPECT_TRUE(server.ok()) << server.error();
    // The EXPECT above only records the failure, and ASSERT cannot be used in a function that
    // returns a value, so the early exit with an empty picture is written out.
    if (!server.ok()) {
        return last;
    }
    auto& files = engine::FileSystem::getInstance();
    const std::string shot = dir.file("last.png");
    // Completes the script's open last line, "screenshot ", with the file decoded below.
    EXPECT_TRUE(files.writeStringToFile(script + shot + "\n", dir.file("steps.txt")));
    testing_support::ChildProcess app({ZINTRA_APP, "--headless", "--data-dir", dir.file("data"),
                                       "--server", server.url(), "--device", device, "--script",
                                       dir.file("steps.txt")});
    EXPECT_TRUE(app.started());
    if (!app.started()) {
        return last;
    }
    EXPECT_EQ(app.waitForExit(limit), 0) << "the script failed (log above)";
    EXPECT_TRUE(engine::ImageCodec::decodeFile(shot, last));
    EXPECT_EQ(last.width, device == "tablet" ? 1536 : 1080);
    return last;
}
