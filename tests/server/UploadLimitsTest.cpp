/*
 * Checks where uploaded screenshots are stored, how their total size is capped and how many
 * uploads may be open at once. Each test calls startServer first. Complete messages go through
 * sendFeedback and the stored files are read back with screenshotFiles, while unfinished uploads
 * are held open by RawClient sockets bound to chosen loopback addresses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "RawClient.h"
#include "ServerTestSupport.h"
#include "support/ServerProcess.h"

namespace server_testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class UploadLimitsTest : public ::testing::Test {
protected:
    void startServer(const std::vector<std::string>& settings = {}) {
        std::vector<std::string> args = {"--content", course_.root()};
        for (const auto& setting : settings) {
            args.insert(args.end(), {"--set", setting});
        }
        server_ = std::make_unique<testing_support::ServerProcess>(data_.path(), args);
        ASSERT_TRUE(server_->ok()) << server_->error();
    }

    HttpReply sendFeedback(const std::string& screenshot) {
        HttpClient http;
        return http.postMultipart(server_->url() + "/api/feedback/feedback.php" + statsString(),
                                  {{"file", screenshot, "screen.png", "image/png"},
                                   {"email", base64Encrypted("me@example.com"), "", ""},
                                   {"text", "Не работает звук", "", ""}});
    }

    std::string database() const { return data_.file("server.sqlite"); }
    std::string screenshotFolder() const { return database() + "-screenshots"; }
    // Returns file contents in no fixed order. The iterator throws if the folder does not exist,
    // so a message with a screenshot must have been stored before this is called.
    std::vector<std::string> screenshotFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(screenshotFolder())) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files.push_back(bytes.str());
        }
        return files;
    }

    CourseFixture course_;
    testing_support::TempDir data_;
    std::unique_ptr<testing_support::ServerProcess> server_;
};

TEST_F(UploadLimitsTest, ScreenshotsAreStoredAsFilesNotInTheDatabase) {
    startServer();
    std::string screenshot(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < screenshot.size(); ++i) {
        // 7 and 253 share no factor, so the pattern runs through 253 different byte values, NUL
        // included, before repeating. Text conversion or truncation would show.
        screenshot[i] = static_cast<char>(i * 7 % 253);
    }
    ASSERT_EQ(sendFeedback(screenshot).status, 200);
    ASSERT_TRUE(fs::is_directory(screenshotFolder()));
    const auto files = screenshotFiles();
    ASSERT_EQ(files.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure does not print 4 MiB of binary data.
    EXPECT_TRUE(files[0] == screenshot);
    std::error_code ec;
    // SQLite may hold recent writes in the -wal file, so its size counts too. If the file is
    // absent, ec is set and the returned size is meaningless, hence the 0 below.
    const auto walSize = fs::file_size(database() + "-wal", ec);
    EXPECT_LT(fs::file_size(database()) + (ec ? 0 : walSize), 1024u * 1024u);
}

TEST_F(UploadLimitsTest, MessagesBeyondTheScreenshotCapAreKeptWithoutTheirScreenshot) {
    startServer({"server_screenshot_storage_mb=1"});
    // Three messages of 400 KiB against a cap of 1024 KiB: two fit with 800 KiB, the third would
    // make 1200 KiB. It is still answered as a success.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto reply = sendFeedback(std::string(400 * 1024, static_cast<char>('a' + i)));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, R"({"result":true})");
    }
    uint64_t total = 0;
    for (const auto& file : screenshotFiles()) {
        total += file.size();
    }
    EXPECT_EQ(screenshotFiles().size(), 2u);
    EXPECT_LE(total, 1024u * 1024u);
}

TEST_F(UploadLimitsTest, UploadsInFlightAreBoundedPerClientAndInAll) {
    startServer();
    const int port = portOf(server_->url());
    // A head announcing a 1 MB body; the body then does not come.
    const std::string head =
        "POST /api/feedback/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 1048576\r\n\r\n--b\r\n";
    std::vector<std::unique_ptr<RawClient>> uploads;
    const auto startUpload = [&](const std::string& client) {
        // The second argument is the local address, which makes the server see separate clients.
        uploads.push_back(std::make_unique<RawClient>(port, client));
        EXPECT_TRUE(uploads.back()->send(head));
        return uploads.back().get();
    };
    startUpload("127.0.0.2");
    startUpload("127.0.0.2");
    // Two uploads from this address are already pending, so the third meets the limit per client.
    RawClient* third = startUpload("127.0.0.2");
    ASSERT_TRUE(third->readReplies(1, 10s));
    EXPECT_EQ(replyStatuses(third->received()), "429");

    for (int i = 3; i <= 8; ++i) {
        startUpload("127.0.0.1" + std::to_string(i));
    }
    // The ninth in flight, though the tenth element of uploads; its address is new, so only the
    // overall limit can refuse it.
    RawClient* ninth = startUpload("127.0.0.30");
    ASSERT_TRUE(ninth->readReplies(1, 10s));
    EXPECT_EQ(replyStatuses(ninth->received()), "503");
    for (size_t i = 0; i < uploads.size(); ++i) {
        if (uploads[i].get() != third && uploads[i].get() != ninth) {
            SCOPED_TRACE(i);
            // An accepted upload is neither answered nor closed while its body is awaited.
            EXPECT_FALSE(uploads[i]->pollClosed());
            EXPECT_EQ(uploads[i]->received(), "");
        }
    }

    // Once they go, others upload again (the server notices as their connections close).
    uploads.clear();
    bool sent = false;
    // Closed connections are noticed with some delay, so early attempts may still be refused.
    for (int attempt = 0; attempt < 50 && !sent; ++attempt) {
        sent = sendFeedback(std::string(512 * 1024, 'x')).status == 200;
    }
    EXPECT_TRUE(sent);
}

}  // namespace
}  // namespace server_testing
