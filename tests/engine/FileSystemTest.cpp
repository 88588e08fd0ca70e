/*
 * Exercises the file system singleton on real files in a temporary folder: lookup, reading,
 * writing, folder operations, and what a write leaves behind when it is cut short. The fixture
 * puts the shared search paths and resource root back after each test, because the singleton
 * outlives them. Two tests fork a child that writes through the same singleton, while the parent
 * judges the file left on disk.
 */
#include "engine/storage/FileSystem.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "support/TempDir.h"

namespace {

using engine::FileSystem;
namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the test body runs, so that search paths set by one test do not decide what
        // a later test finds.
        savedSearchPaths_ = files().getSearchPaths();
        savedRoot_ = files().getResourceRoot();
    }
    void TearDown() override {
        files().setSearchPaths(savedSearchPaths_);
        files().setResourceRoot(savedRoot_);
    }

    static FileSystem& files() { return FileSystem::getInstance(); }

    // Names of the folder's entries other than `except`.
    std::vector<std::string> leftovers(const std::string& except) const {
        // Subfolders are listed but not entered. The iteration order is unspecified, so compare
        // the result with at most one name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            if (entry.path().filename() != except) {
                names.push_back(entry.path().filename());
            }
        }
        return names;
    }

    testing_support::TempDir dir_;
    std::vector<std::string> savedSearchPaths_;
    std::string savedRoot_;
};

// A path without a closing slash gains one and a path that has it gets no second: data/nested
// becomes data/nested/, while other/ stays other/.
TEST_F(FileSystemTest, WritablePathEndsWithSlashAndIsCreated) {
    files().setWritablePath(dir_.file("data/nested"));
    EXPECT_EQ(files().getWritablePath(), dir_.file("data/nested/"));
    EXPECT_TRUE(files().isDirectoryExist(files().getWritablePath()));
    files().setWritablePath(dir_.file("other/"));
    EXPECT_EQ(files().getWritablePath(), dir_.file("other/"));
}

TEST_F(FileSystemTest, TextAndBytesRoundTripExactly) {
    // All 256 byte values are written, so a translation of line ends or a stop at a zero byte
    // would show.
    std::vector<uint8_t> bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<uint8_t>(value));
    }
    const std::string text = "Урок 1\n\0tail";
    ASSERT_TRUE(files().writeDataToFile(bytes, dir_.file("bytes.bin")));
    ASSERT_TRUE(files().writeStringToFile(text, dir_.file("text.txt")));
    EXPECT_EQ(files().getDataFromFile(dir_.file("bytes.bin")), bytes);
    EXPECT_EQ(files().getStringFromFile(dir_.file("text.txt")), text);

    // Overwriting with nothing has to leave an empty file in place. The read alone cannot show
    // that, because a missing file also reads as an empty string.
    ASSERT_TRUE(files().writeStringToFile("", dir_.file("text.txt")));
    EXPECT_TRUE(files().isFileExist(dir_.file("text.txt")));
    EXPECT_EQ(files().getStringFromFile(dir_.file("text.txt")), "");

    EXPECT_EQ(files().getStringFromFile(dir_.file("missing")), "");
    EXPECT_TRUE(files().getDataFromFile(dir_.path()).empty()) << "a folder reads as nothing";
    // Missing parent folders are not created by a write, and a folder cannot be the target of one.
    EXPECT_FALSE(files().writeStringToFile("x", dir_.file("no/such/folder/file")));
    EXPECT_FALSE(files().writeStringToFile("x", dir_.path()));
    EXPECT_EQ(leftovers("bytes.bin"), std::vector<std::string>{"text.txt"})
        << "no temporary file stays behind";
}

TEST_F(FileSystemTest, FolderOperations) {
    const std::string nested = dir_.file("a/b/c/");
    EXPECT_FALSE(files().isDirectoryExist(nested));
    ASSERT_TRUE(files().createDirectory(nested));
    EXPECT_TRUE(files().createDirectory(nested)) << "an existing folder is fine";
    EXPECT_TRUE(files().isDirectoryExist(dir_.file("a/b")));
    EXPECT_FALSE(files().isFileExist(nested));
    ASSERT_TRUE(files().writeStringToFile("inside", nested + "file.txt"));
    EXPECT_TRUE(files().isFileExist(nested + "file.txt"));
    EXPECT_FALSE(files().isDirectoryExist(nested + "file.txt"));

    // A link inside the folder is removed, not followed.
    ASSERT_TRUE(files().writeStringToFile("outside", dir_.file("keep.txt")));
    fs::create_symlink(dir_.file("keep.txt"), dir_.file("a/b/link"));

    EXPECT_FALSE(files().removeDirectory(dir_.file("keep.txt"))) << "not a folder";
    // Removal is recursive: at this point the folder still holds b/c/file.txt and the link.
    EXPECT_TRUE(files().removeDirectory(dir_.file("a")));
    EXPECT_FALSE(files().isDirectoryExist(dir_.file("a")));
    EXPECT_EQ(files().getStringFromFile(dir_.file("keep.txt")), "outside");
    EXPECT_TRUE(files().removeDirectory(dir_.file("a"))) << "already gone";

    ASSERT_TRUE(files().writeStringToFile("new", dir_.file("from.txt")));
    // The target exists already, so the rename has to replace it, and the text "outside" must be
    // gone afterwards.
    EXPECT_TRUE(files().renameFile(dir_.file("from.txt"), dir_.file("keep.txt")));
    EXPECT_EQ(files().getStringFromFile(dir_.file("keep.txt")), "new");
    EXPECT_FALSE(files().isFileExist(dir_.file("from.txt")));
    EXPECT_FALSE(files().renameFile(dir_.file("from.txt"), dir_.file("other.txt")));

    EXPECT_TRUE(files().removeFile(dir_.file("keep.txt")));
    // A second removal fails here, unlike removeDirectory, which accepts a folder that is already
    // gone.
    EXPECT_FALSE(files().removeFile(dir_.file("keep.txt")));
    EXPECT_FALSE(files().removeFile(dir_.path())) << "folders are not removed as files";
}

TEST_F(FileSystemTest, ResourcesAreFoundThroughTheSearchPathsInOrder) {
    files().setResourceRoot(dir_.path());
    // both.png is put under two search paths, so the path returned for it tells which one was
    // tried first.
    for (const auto& name :
         {"assets/both.png", "login_res/both.png", "assets/only_assets.png", "root_only.png"}) {
        files().createDirectory(fs::path(dir_.file(name)).parent_path());
        files().writeStringToFile(name, dir_.file(name));
    }
    // The order goes from assets/ to login_res/, assets/ and then to assets/, login_res/. The
    // entry "assets/" counts as the same path as "assets", so it moves instead of appearing twice.
    files().setSearchPaths({"assets"});
    files().addSearchPath("login_res", true);
    files().addSearchPath("assets/", true);  // present already: moves to the front
    EXPECT_EQ(files().getSearchPaths(), (std::vector<std::string>{"assets/", "login_res/"}));
    // Moves login_res/ back to the front, which is why both.png is expected from there below.
    files().addSearchPath("login_res", true);

    struct Case {
        std::string name;
        std::string found;
    };
    // A name found in no search path falls back to the resource root, and an absolute path comes
    // back unchanged if the file exists. Missing files, folders and the empty name give an empty
    // string.
    const std::vector<Case> cases = {
        {"both.png", dir_.file("login_res/both.png")},
        {"only_assets.png", dir_.file("assets/only_assets.png")},
        {"root_only.png", dir_.file("root_only.png")},
        {dir_.file("root_only.png"), dir_.file("root_only.png")},
        {"missing.png", ""},
        {dir_.file("missing.png"), ""},
        {"assets", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files().fullPathForFilename(c.name), c.found);
    }

    files().setSearchPaths({dir_.file("assets")});  // absolute search paths stand as they are
    EXPECT_EQ(files().fullPathForFilename("both.png"), dir_.file("assets/both.png"));
}

// A child rewrites a large file over and over and is killed at random moments: the file is
// always one whole version.
TEST_F(FileSystemTest, KilledWriterLeavesAWholeVersion) {
    // 4 MiB, so that a write takes long enough for the kill to land inside it.
    constexpr size_t kSize = 4 << 20;
    const std::string target = dir_.file("big.bin");
    // Version 0 is the starting content. The child does not write it, so it can survive only if no
    // replacement was completed.
    ASSERT_TRUE(files().writeDataToFile(std::vector<uint8_t>(kSize, 0), target));
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Versions run from 1 to 250 and start again: 250 % 250 + 1 is 1.
            for (uint8_t version = 1;; version = static_cast<uint8_t>(version % 250 + 1)) {
                files().writeDataToFile(std::vector<uint8_t>(kSize, version), target);
                // One byte per finished write tells the parent how far the child has come.
                if (::write(ready[1], "w", 1) != 1) {
                    ::_exit(1);
                }
            }
        }
        ::close(ready[1]);
        // Waiting for 0, 1 or 2 finished writes and then for less than 20 ms more spreads the kill
        // over different stages of the writing.
        const int writes = static_cast<int>(random() % 3);
        char done = 0;
        for (int i = 0; i < writes; ++i) {
            ASSERT_EQ(::read(ready[0], &done, 1), 1);
        }
        const auto killAt =
            std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 20000);
        // Spins instead of sleeping, since a sleep may overrun the chosen moment.
        while (std::chrono::steady_clock::now() < killAt) {
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);

        const auto content = files().getDataFromFile(target);
        ASSERT_EQ(content.size(), kSize);
        // The first byte names the version. A file mixed from two versions would have fewer than
        // kSize bytes equal to it.
        const uint8_t version = content.front();
        EXPECT_EQ(std::count(content.begin(), content.end(), version),
                  static_cast<std::ptrdiff_t>(kSize));
    }
}

// The write fails half-way (the file-size limit is hit): the old content stays and no
// temporary file is left.
TEST_F(FileSystemTest, FailedWriteKeepsTheOldContent) {
    const std::string target = dir_.file("settings.json");
    ASSERT_TRUE(files().writeStringToFile("old content", target));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past 64 KiB returns an error instead of killing the child,
        // so the 1 MiB string below fails part of the way through. The limit is set in the child
        // and does not touch the parent.
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The exit status is inverted: 0 means that the write reported its failure. Leaving
        // through _exit skips the exit handlers inherited from the test process.
        const bool written = files().writeStringToFile(std::string(1 << 20, 'n'), target);
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    EXPECT_EQ(files().getStringFromFile(target), "old content");
    EXPECT_TRUE(leftovers("settings.json").empty());
}

}  // namespace
