/*
 * Checks the multipart upload of a feedback message against a small HTTP server inside the test
 * process. The server handles requests on its own thread and hands the received parts over under a
 * lock. postFileSync() blocks and returns the outcome, so its results can be checked at once;
 * postFile() reports through a callback and a message box on the main thread, which the test has
 * to pump until the callback has run.
 */
#include "feedback/PostFileHelper.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/ZintraStringUtils.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

// One part of a received form.
struct Part {
    std::string name;
    std::string contentType;
    std::string content;
};

// A loopback server that answers the feedback path with `status` and keeps the parts of every
// form it received, in the order they came.
class FormServer {
public:
    explicit FormServer(int status) {
        server_.Post("/feedback", [this, status](const httplib::Request&, httplib::Response& res,
                                                 const httplib::ContentReader& reader) {
            std::vector<Part> parts;
            // The reader calls the first function at the start of a part and the second for its
            // bytes. A body may come in several pieces, so each is appended to the part opened
            // last.
            reader(
                [&](const httplib::MultipartFormData& file) {
                    parts.push_back({file.name, file.content_type, ""});
                    return true;
                },
                [&](const char* data, size_t size) {
                    parts.back().content.append(data, size);
                    return true;
                });
            {
                std::lock_guard lock(mutex_);
                // Replaces the parts of the previous form, so parts() gives the latest one only.
                // They are stored before the reply is filled in, so a client that has its answer
                // can rely on finding them.
                parts_ = std::move(parts);
            }
            res.status = status;
            res.set_content(R"({"result":true})", "application/json");
        });
        // The system picks a free port. Binding happens here and not on the thread, so url() is
        // valid as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Connections are queued by the listening socket already; no need to wait for the loop.
    }
    ~FormServer() {
        // The listening loop has to be told to end before the join, which would otherwise wait
        // forever. A thread still joinable at destruction would end the whole program.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/feedback"; }
    std::vector<Part> parts() const {
        // The copy is made under the lock, because the server thread may be storing another form.
        std::lock_guard lock(mutex_);
        return parts_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Mutable so that the const parts() can lock it.
    mutable std::mutex mutex_;
    std::vector<Part> parts_;
};

class PostFileHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the test's thread the main one, the thread on which the result of postFile() is
        // delivered.
        engine::setMainThread();
        engine::BuildSettings::getInstance().set("encryption_key",
                                                 "Rk4TbW9pLm2QzHs7Vd6NcJx3Ya8Ge5Uq");
        engine::Application::getInstance().setMessageBoxHandler(
            [this](const std::string& text, const std::string& title) {
                boxes.push_back(title + ": " + text);
            });
    }
    void TearDown() override {
        engine::Application::getInstance().setMessageBoxHandler(nullptr);
        // The settings are shared by the whole process, so the values set here must not leak into
        // other tests.
        engine::BuildSettings::getInstance().clear();
    }

    testing_support::TempDir dir;
    std::vector<std::string> boxes;
};

TEST_F(PostFileHelperTest, SendsEveryPartInOrderWithTheScreenshotWhenItCanBeRead) {
    FormServer server(200);
    // The length is the 8 bytes of the PNG signature plus the 7 of "picture". The signature has a
    // byte outside ASCII and both kinds of line ending, so any text conversion on the way would
    // show.
    const std::string png("\x89PNG\r\n\x1a\npicture", 15);
    engine::FileSystem::getInstance().writeStringToFile(png, dir.file("screen.png"));
    const auto sent =
        PostFileHelper::postFileSync(server.url(), dir.file("screen.png"), "me@example.com",
                                     "Не работает звук", "Юзер не залогинен \n");
    EXPECT_TRUE(sent.sent) << sent.error;
    EXPECT_EQ(sent.status, 200);
    const auto parts = server.parts();
    ASSERT_EQ(parts.size(), 5u);
    const std::vector<std::string> names = {parts[0].name, parts[1].name, parts[2].name,
                                            parts[3].name, parts[4].name};
    EXPECT_EQ(names, (std::vector<std::string>{"file", "email", "text", "type", "platform"}));
    EXPECT_EQ(parts[0].contentType, "image/png");
    EXPECT_EQ(parts[0].content, png);
    // Only the address travels encrypted; the message below is compared as plain text. The
    // expected value comes from the same helper, so this relies on equal input giving equal
    // output.
    EXPECT_EQ(parts[1].content, ZintraStringUtils::getBase64Encrypted("me@example.com"));
    EXPECT_EQ(parts[2].content, "Не работает звук");
    EXPECT_EQ(parts[3].content, "teacher");
    EXPECT_EQ(parts[4].content, "desktop\nЮзер не залогинен \n");

    // No screenshot, or one that cannot be opened: the form goes without the file part.
    for (const std::string& path : {std::string(), dir.file("missing.png")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(
            PostFileHelper::postFileSync(server.url(), path, "me@example.com", "Спасибо", "").sent);
        const auto without = server.parts();
        // Four and not nine, since the server keeps just the latest form.
        ASSERT_EQ(without.size(), 4u);
        EXPECT_EQ(without[0].name, "email");
    }
}

TEST_F(PostFileHelperTest, AnHttpErrorOrNoAnswerIsAFailureAndSaysSo) {
    struct Case {
        const char* name;
        int status;  // 0: nobody listens
        bool sent;
        const char* box;
    };
    const char* const notSent =
        "Ошибка: Не удалось отправить сообщение. Текст сохранён: проверьте подключение к "
        "интернету и нажмите «отправить» ещё раз.";
    const Case cases[] = {
        {"ok", 200, true,
         "Сообщение отправлено: В случае необходимости, мы свяжемся с вами по указанному e-mail: "
         "me@example.com"},
        {"server error", 500, false, notSent},
        {"bad request", 400, false, notSent},
        {"no server", 0, false, notSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FormServer> server;
        // The default address has no listener and stays in use for the row with status 0. The
        // other rows replace it with their own server's.
        std::string url = "http://127.0.0.1:1/feedback";
        if (c.status != 0) {
            server = std::make_unique<FormServer>(c.status);
            url = server->url();
        }
        boxes.clear();
        // Three states: -1 until the callback has run, then 0 or 1. A failure can thus be told
        // from a callback that never came.
        int outcome = -1;
        // The callback writes to a local of this iteration, so the wait below must see it run
        // before the iteration ends.
        PostFileHelper::postFile(url, "", "me@example.com", "Спасибо", "",
                                 [&](bool sent) { outcome = sent ? 1 : 0; });
        // The transfer runs on its own thread; its end comes back as a main-thread task.
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome != -1; }));
        EXPECT_EQ(outcome == 1, c.sent);
        // There is no further wait after the callback, so the box has to be up by the time the
        // outcome is known, and there must be exactly one.
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    }
}

TEST_F(PostFileHelperTest, OnlyHttpAndHttpsAddressesAreSentTo) {
    // The target really exists, so the failure below comes from the kind of address and not from a
    // missing file.
    engine::FileSystem::getInstance().writeStringToFile("secret", dir.file("target"));
    const auto outcome = PostFileHelper::postFileSync("file://" + dir.file("target"), "",
                                                      "me@example.com", "Спасибо", "");
    EXPECT_FALSE(outcome.sent);
    // A refusal before any transfer must still give a reason, as other failures do.
    EXPECT_FALSE(outcome.error.empty());
}

}  // namespace
