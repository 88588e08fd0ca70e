/*
 * Posts feedback forms to the running server and then looks at what was stored. send() builds the
 * multipart request, while storedFeedback() and screenshotFile() bypass HTTP and read the server's
 * database file and screenshot directory. That lets a test check both the reply and its lasting
 * effect, including that refused messages leave no row behind.
 */
#include "EndpointTest.h"
#include "server/core/Database.h"

#include <fstream>
#include <sstream>

namespace server_testing {
namespace {

class FeedbackEndpointTest : public EndpointTest {
protected:
    HttpReply send(const std::string& screenshot, const std::string& email,
                   const std::string& text) {
        std::vector<HttpClient::Part> parts;
        // An empty screenshot leaves the file part out altogether, whereas an empty text is still
        // sent as a part without content.
        if (!screenshot.empty()) {
            parts.push_back({"file", screenshot, "screen.png", "image/png"});
        }
        parts.push_back({"email", email, "", ""});
        parts.push_back({"text", text, "", ""});
        parts.push_back({"type", "teacher", "", ""});
        parts.push_back({"platform", "Pixel 7\nЮзер не залогинен \n", "", ""});
        return http_.postMultipart(url("/api/feedback/feedback.php" + statsString()), parts);
    }

    // The stored messages; the last column is the screenshot's file name (null without one).
    std::vector<server::Database::Row> storedFeedback() {
        // A second connection to the file the running server uses, so it sees what the server has
        // already committed when the reply is back.
        server::Database db;
        std::string error;
        EXPECT_TRUE(db.open(course_.dbPath(), error)) << error;
        return db.query("SELECT email, text, type, platform, screenshot_file FROM feedback", {})
            .value_or(std::vector<server::Database::Row>());
    }
    std::string screenshotFile(const server::Database::Value& name) {
        // Screenshots lie in a directory named after the database file with "-screenshots" added;
        // the row holds just the file name.
        std::ifstream in(course_.dbPath() + "-screenshots/" + server::Database::asText(name),
                         std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

TEST_F(FeedbackEndpointTest, StoresTheMessageWithItsScreenshot) {
    // The length is given because the bytes include NULs, at which a plain C string would end: 8
    // signature bytes, 2 NULs and 7 letters make 17.
    const std::string png("\x89PNG\r\n\x1a\n\0\0picture", 17);
    const auto reply = send(png, base64Encrypted("me@example.com"), "Не работает звук");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(json(reply).HasMember("result"));
    const auto rows = storedFeedback();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(server::Database::asText(rows[0][0]), "me@example.com");
    EXPECT_EQ(server::Database::asText(rows[0][1]), "Не работает звук");
    EXPECT_EQ(server::Database::asText(rows[0][2]), "teacher");
    // The line breaks and the trailing space must survive unchanged.
    EXPECT_EQ(server::Database::asText(rows[0][3]), "Pixel 7\nЮзер не залогинен \n");
    EXPECT_EQ(screenshotFile(rows[0][4]), png);
}

TEST_F(FeedbackEndpointTest, AMessageWithoutScreenshotIsStoredToo) {
    EXPECT_EQ(send("", base64Encrypted("me@example.com"), "Спасибо").status, 200);
    const auto rows = storedFeedback();
    ASSERT_EQ(rows.size(), 1u);
    // A missing screenshot is stored as SQL NULL, not as an empty name.
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(rows[0][4]));
}

TEST_F(FeedbackEndpointTest, RefusesMissingFieldsAndPlainEmails) {
    // The address must arrive encrypted; sent as plain text it is refused with 400, just like the
    // empty message below.
    EXPECT_EQ(send("", "me@example.com", "Спасибо").status, 400);
    EXPECT_EQ(send("", base64Encrypted("me@example.com"), "").status, 400);
    EXPECT_TRUE(storedFeedback().empty());
}

TEST_F(FeedbackEndpointTest, RefusesUploadsAboveTenMegabytes) {
    const auto reply =
        send(std::string(10 * 1024 * 1024 + 1, 'x'), base64Encrypted("me@example.com"), "big");
    EXPECT_EQ(reply.status, 413);
    EXPECT_TRUE(storedFeedback().empty());
    // Refusing the large body must not stop the server from answering the next request.
    EXPECT_EQ(get("/api/server.php").status, 200);
}

}  // namespace
}  // namespace server_testing
