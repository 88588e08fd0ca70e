/*
 * Checks how the server stores and limits feedback uploads: screenshot files, text lengths,
 * messages per address, total storage and uploads in progress. Each test first calls startServer,
 * with settings that make the limit small enough to reach where needed, then posts forms through
 * sendFeedback or holds raw connections open. The results are read behind the server's back, from
 * its database and from the screenshot folder beside it, so a refused message can be shown to have
 * left nothing there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "RawClient.h"
#include "ServerBinaryFixture.h"
#include "support/EventBound.h"

namespace server_testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class UploadLimitsTest : public ServerBinaryFixture {
protected:
    // Posts one form on a new HttpClient. An empty `screenshot` leaves the file part out
    // altogether, and a `source` sets the loopback address the limits per client are counted by.
    HttpReply sendFeedback(const std::string& screenshot,
                           const std::string& text = "Не работает звук",
                           const std::string& platform = "Pixel 7\nЮзер не залогинен \n",
                           const std::string& source = "") {
        HttpClient http;
        if (!source.empty()) {
            http.setSourceAddress(source);
        }
        std::vector<HttpClient::Part> parts = {{"email", base64Encrypted("me@example.com"), "", ""},
                                               {"text", text, "", ""},
                                               {"type", "teacher", "", ""},
                                               {"platform", platform, "", ""}};
        if (!screenshot.empty()) {
            parts.insert(parts.begin(), {"file", screenshot, "screen.png", "image/png"});
        }
        return http.postMultipart(url() + "/api/feedback/feedback.php" + statsString(), parts);
    }
    // The stored messages' texts with their screenshot file names ("" for none), oldest first.
    std::vector<std::pair<std::string, std::string>> storedFeedback() const {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& row :
             queryDatabase("SELECT text, screenshot_file FROM feedback ORDER BY id")) {
            rows.emplace_back(row[0], row[1]);
        }
        return rows;
    }

    std::string screenshotFolder() const { return database() + "-screenshots"; }
    // The whole content of each stored file. Directory order is unspecified, so callers must not
    // rely on it, and the iterator throws when the folder does not exist.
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
};

TEST_F(UploadLimitsTest, ScreenshotsAreStoredAsFilesNotInTheDatabase) {
    startServer();
    std::string screenshot(4 * 1024 * 1024, '\0');
    // The pattern repeats every 253 bytes, which divides no power of two, so blocks of such a size
    // that were lost or swapped would change the content. It also contains zero bytes.
    for (size_t i = 0; i < screenshot.size(); ++i) {
        screenshot[i] = static_cast<char>(i * 7 % 253);
    }
    ASSERT_EQ(sendFeedback(screenshot).status, 200);
    ASSERT_TRUE(fs::is_directory(screenshotFolder()));
    const auto files = screenshotFiles();
    ASSERT_EQ(files.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(files[0] == screenshot);
    // SQLite may still have recent writes in the "-wal" file, so its size counts too. The file may
    // also be absent; the error code then makes it count as 0 instead of throwing.
    std::error_code ec;
    const auto walSize = fs::file_size(database() + "-wal", ec);
    EXPECT_LT(fs::file_size(database()) + (ec ? 0 : walSize), 1024u * 1024u);
}

TEST_F(UploadLimitsTest, AtTheScreenshotCapTheOldestScreenshotsMakeRoom) {
    startServer({"server_screenshot_storage_mb=1"});
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each screenshot is 400 KiB of its own letter. Two take 800 KiB, a third would make 1200
        // of the 1024 allowed, so "a" has to go when "c" comes.
        const auto reply = sendFeedback(std::string(400 * 1024, static_cast<char>('a' + i)),
                                        "Сообщение " + std::to_string(i));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, R"({"result":true})");
    }
    // A screenshot larger than the whole store: its message is kept without it.
    EXPECT_EQ(sendFeedback(std::string(1100 * 1024, 'd'), "Сообщение 3").status, 200);
    uint64_t total = 0;
    std::string kinds;
    for (const auto& file : screenshotFiles()) {
        total += file.size();
        kinds += file.front();
    }
    // Sorted because the files come in no fixed order. "bc" also shows that the oversized "d"
    // pushed nothing out.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, "bc");
    EXPECT_LE(total, 1024u * 1024u);
    // Every message's text stays; the first lost its screenshot, the last never had one.
    const auto stored = storedFeedback();
    ASSERT_EQ(stored.size(), 4u);
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].first, "Сообщение " + std::to_string(i));
        EXPECT_EQ(stored[i].second.empty(), i == 0 || i == 3) << i;
    }
}

TEST_F(UploadLimitsTest, FeedbackIsLimitedPerClientAddressOverTime) {
    startServer({"server_feedback_per_hour=3"});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sendFeedback("", "Сообщение", "Pixel", "127.0.0.2").status, 200) << i;
    }
    const auto refused = sendFeedback("", "Сообщение", "Pixel", "127.0.0.2");
    EXPECT_EQ(refused.status, 429);
    EXPECT_GE(std::stoi(refused.header("retry-after")), 1);
    EXPECT_NE(refused.body.find("\"error_code\":\"too_many_requests\""), std::string::npos);
    // Another address has its own count. With the three accepted before it that makes the four
    // stored messages; the refused one is not among them.
    EXPECT_EQ(sendFeedback("", "Сообщение", "Pixel", "127.0.0.3").status, 200);
    EXPECT_EQ(storedFeedback().size(), 4u);
}

TEST_F(UploadLimitsTest, FeedbackFieldsAreAsLongAsTheFormMakesThem) {
    startServer();
    struct Case {
        const char* name;
        std::string text;
        std::string platform;
        long status;
    };
    const std::vector<Case> cases = {
        {"the longest message", std::string(16 * 1024, 'a'), "Pixel", 200},
        {"a longer message", std::string(16 * 1024 + 1, 'a'), "Pixel", 413},
        {"the longest details", "Сообщение", std::string(4 * 1024, 'p'), 200},
        {"longer details", "Сообщение", std::string(4 * 1024 + 1, 'p'), 413},
    };
    int source = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            sendFeedback("", c.text, c.platform, "127.0.0." + std::to_string(source++)).status,
            c.status);
    }
    // Only the two messages exactly at their limits, 16384 and 4096 bytes, are stored; one byte
    // more is refused, not cut short.
    EXPECT_EQ(storedFeedback().size(), 2u);
}

TEST_F(UploadLimitsTest, StoredMessagesHaveACapAndKeepTheirText) {
    // 1 MiB in all; a message takes 16,026 bytes (address, text, type, details): 65 fit.
    startServer({"server_feedback_storage_mb=1", "server_feedback_per_hour=1000"});
    const std::string text(16000, 't');
    for (int i = 0; i < 68; ++i) {
        const auto reply = sendFeedback("", text, "Pixel");
        ASSERT_EQ(reply.status, i < 65 ? 200 : 507) << i << " " << reply.body;
    }
    EXPECT_EQ(storedFeedback().size(), 65u);
}

TEST_F(UploadLimitsTest, UploadsInFlightAreBoundedPerClientAndInAll) {
    startServer();
    const int port = portOf(server_->url());
    // A head announcing a 1 MB body; the body then does not come.
    const std::string head =
        "POST /api/feedback/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 1048576\r\n\r\n--b\r\n";
    std::vector<std::unique_ptr<RawClient>> uploads;
    // The returned pointer stays valid while the vector grows, since only the unique_ptrs move,
    // but not after uploads.clear().
    const auto startUpload = [&](const std::string& client) {
        uploads.push_back(std::make_unique<RawClient>(port, client));
        EXPECT_TRUE(uploads.back()->send(head));
        return uploads.back().get();
    };
    startUpload("127.0.0.2");
    startUpload("127.0.0.2");
    RawClient* third = startUpload("127.0.0.2");
    ASSERT_TRUE(third->readReplies(1, testing_support::kEventBound));
    EXPECT_EQ(replyStatuses(third->received()), "429");

    for (int i = 3; i <= 8; ++i) {
        startUpload("127.0.0.1" + std::to_string(i));
    }
    // An address with no upload yet, so the bound for all clients refuses it, with 503 rather than
    // the 429 of the bound per client.
    RawClient* ninth = startUpload("127.0.0.30");
    ASSERT_TRUE(ninth->readReplies(1, testing_support::kEventBound));
    EXPECT_EQ(replyStatuses(ninth->received()), "503");
    for (size_t i = 0; i < uploads.size(); ++i) {
        if (uploads[i].get() != third && uploads[i].get() != ninth) {
            SCOPED_TRACE(i);
            // The eight accepted uploads are still waiting for their bodies: refusing the others
            // neither closed nor answered them.
            EXPECT_FALSE(uploads[i]->pollClosed());
            EXPECT_EQ(uploads[i]->received(), "");
        }
    }

    // Once they go, others upload again (the server notices as their connections close).
    uploads.clear();
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + testing_support::kEventBound;
    while (!sent && std::chrono::steady_clock::now() < deadline) {
        // Tries may be refused until the server has seen the closed connections, so only a 200
        // ends the loop early.
        sent = sendFeedback(std::string(512 * 1024, 'x')).status == 200;
    }
    EXPECT_TRUE(sent);
}

}  // namespace
}  // namespace server_testing
