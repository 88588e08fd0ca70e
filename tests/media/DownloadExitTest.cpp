// A process that used the download queue ends by simply returning from main: after its
// downloads are done, and while one is still running. Either way it exits with its own code,
// never aborted by a worker thread left behind.
#include <gtest/gtest.h>

#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

TEST(DownloadExitTest, AProcessExitsCleanlyAfterAndDuringDownloads) {
    testing_support::TempDir work;
    auto& files = engine::FileSystem::getInstance();
    const std::string content = work.file("content/");
    files.createDirectory(content + "catalog/levels");
    files.createDirectory(content + "catalog/lessons");
    files.createDirectory(content + "media");
    files.writeStringToFile("[]", content + "catalog/course_list.json");
    files.writeStringToFile("{}", content + "catalog/words.json");
    files.writeStringToFile(std::string(40'000, 'z'), content + "media/one.bin");

    struct Case {
        const char* mode;
        const char* faults;  // a slow server keeps the download running at the exit
        bool downloaded;
    } cases[] = {
        {"--exit-as-app", "", true},
        {"--exit-while-running", "all:delay=3000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        testing_support::TempDir writable;
        std::vector<std::string> serverArgs = {"--content", content};
        if (*c.faults != '\0') {
            serverArgs.insert(serverArgs.end(), {"--faults", c.faults});
        }
        testing_support::ServerProcess server(writable.path(), serverArgs);
        ASSERT_TRUE(server.ok()) << server.error();
        testing_support::ChildProcess child(
            {MEDIA_DOWNLOAD_CHILD, c.mode, writable.path(), server.url(), "one.bin"});
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.waitForExit(testing_support::kEventBound), 0);
        EXPECT_EQ(files.isFileExist(writable.path() + "files/one.bin"), c.downloaded);
    }
}

}  // namespace
