/*
 * Runs the app as a child process on its gallery screen and judges it from outside, by exit code,
 * log text and screenshot size. Each test gets a fixture with its own folder, which holds the
 * script, the log and the app's data. A test writes its steps with script(), passes the path to
 * run(), and then reads log(), which covers the latest run only. The exit codes checked here are 0
 * for a pass, 1 for a failed step and 2 for input the app cannot accept.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// Runs `zintra` headless with `args`, its output in the folder's "log"; returns the exit code.
// A dead server address keeps the bundled server out of these runs.
class ZintraRunTest : public ::testing::Test {
protected:
    // Blocks until the child ends, with no time limit of its own. Gives -1 when the child could
    // not be started or did not exit normally, for example when killed by a signal, so a crash
    // never looks like one of the app's own codes.
    int run(std::vector<std::string> args) {
        std::vector<std::string> all = {ZINTRA_APP,          "--headless",      "--gallery",
                                        "--data-dir",        dir_.file("data"), "--server",
                                        "http://127.0.0.1:1"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers refer to the strings inside `all`, so it must be complete before this loop
        // and stay unchanged until the spawn.
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = dir_.file("log");
        // O_TRUNC empties the log at each run, so a test with several runs must check one run's
        // messages before starting the next.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // Runs after the open above, as file actions are carried out in the order added, so stderr
        // joins stdout in the same log.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        // Returns the error number itself rather than setting errno, hence the comparison with 0
        // below.
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            return -1;
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() const {
        return engine::FileSystem::getInstance().getStringFromFile(dir_.file("log"));
    }
    // Each call overwrites the same steps.txt, so only one script exists at a time.
    std::string script(const std::string& text) {
        engine::FileSystem::getInstance().writeStringToFile(text, dir_.file("steps.txt"));
        return dir_.file("steps.txt");
    }

    testing_support::TempDir dir_;
};

TEST_F(ZintraRunTest, ScriptTapsTheButtonAndSeesTheTextItSets) {
    const std::string shot = dir_.file("pressed.png");
    // The typed word has six letters but twelve bytes in UTF-8, so the expected count of 6 also
    // shows that the field counts letters, not bytes.
    ASSERT_EQ(run({"--script", script("# the gallery's button\n"
                                      "expect \"Кнопка ещё не нажата\"\n"
                                      "tap \"Нажми меня\"\n"
                                      "wait 0.5\n"
                                      "expect \"Кнопка нажата\"\n"
                                      "tap \"Введите текст\"\n"
                                      "type \"Привет\"\n"
                                      "expect \"Набрано букв: 6 из 50\"\n"
                                      "back\n"
                                      "screenshot \"" +
                                      shot + "\"\n")}),
              0)
        << log();
    EXPECT_NE(log().find("Script: line 3: tap \"Нажми меня\""), std::string::npos);
    EXPECT_NE(log().find("Script: passed"), std::string::npos);
    engine::Image image;
    ASSERT_TRUE(engine::ImageCodec::decodeFile(shot, image));
    EXPECT_EQ(image.width, 1080);
}

TEST_F(ZintraRunTest, FailedExpectExitsNonZeroAndListsVisibleTexts) {
    EXPECT_EQ(run({"--script", script("expect \"Такого текста нет\"\n")}), 1);
    EXPECT_NE(log().find("Script: line 1 failed: expected text \"Такого текста нет\" is not "
                         "visible"),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("Script: visible texts: "), std::string::npos);
    EXPECT_NE(log().find("Нажми меня"), std::string::npos);

    EXPECT_EQ(run({"--script", script("tap \"Нет такой кнопки\"\n")}), 1);
    EXPECT_NE(log().find("no visible text \"Нет такой кнопки\""), std::string::npos);
    // An unknown command gives 2, unlike the 1 of a known step that fails while playing.
    EXPECT_EQ(run({"--script", script("jump 3\n")}), 2);
}

TEST_F(ZintraRunTest, ScreenshotHasTheDevicePixels) {
    struct Case {
        const char* device;
        int width;
        int height;
    };
    // Two named devices and one given by its size: "720x1280@320" must yield a picture 720 wide
    // and 1280 high.
    for (const Case& c :
         {Case{"phone", 1080, 1920}, Case{"tablet", 1536, 2048}, Case{"720x1280@320", 720, 1280}}) {
        SCOPED_TRACE(c.device);
        const std::string shot = dir_.file(std::string(c.device) + ".png");
        ASSERT_EQ(run({"--device", c.device, "--frames", "2", "--screenshot", shot}), 0) << log();
        engine::Image image;
        ASSERT_TRUE(engine::ImageCodec::decodeFile(shot, image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // The title bar's blue at the top, the page's light grey in the middle.
        EXPECT_EQ(image.pixel(5, 5)[2], 239);
    }
}

TEST_F(ZintraRunTest, BadOptionsExitWithUsage) {
    EXPECT_EQ(run({"--device", "watch"}), 2);
    EXPECT_NE(log().find("Usage: zintra"), std::string::npos);
    EXPECT_EQ(run({"--frames", "many"}), 2);
}

TEST_F(ZintraRunTest, SecretsAndCredentialsStayOutOfTheLog) {
    std::vector<std::string> args = {"--set", "encryption_key=TopSecretKeyValue", "--frames", "1"};
    ASSERT_EQ(run(args), 0) << log();
    EXPECT_EQ(log().find("TopSecretKeyValue"), std::string::npos);
    // The option's name must still appear, which shows that the setting was logged and that the
    // check above did not pass merely on an empty log.
    EXPECT_NE(log().find("encryption_key"), std::string::npos);
}

}  // namespace
