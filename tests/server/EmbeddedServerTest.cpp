#include "server/launcher/EmbeddedServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RawClient.h"
#include "ServerTestSupport.h"
#include "engine/base/BuildSettings.h"
#include "support/EventBound.h"

namespace server_testing {
namespace {

// A loopback socket bound to a port the system picked; `release` frees the port for the
// launcher, `listen` keeps it taken by a program that is not our server.
class LoopbackPort {
public:
    // The zeroed address leaves the port at 0, which makes bind() choose a free one; getsockname()
    // then reads back the number chosen.
    LoopbackPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackPort() { release(); }
    int port() const { return port_; }
    // The system completes incoming connections from the backlog although accept() is never
    // called, so a client can connect but gets no reply.
    void listenWithoutAnswering() { ::listen(fd_, 4); }
    // Can be called more than once: the -1 keeps the destructor from closing a descriptor number
    // that may by then belong to something else.
    void release() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
    int port_ = 0;
};

class EmbeddedServerTest : public ::testing::Test {
protected:
    server::EmbeddedServer::Config config(int port) {
        server::EmbeddedServer::Config c;
        c.port = port;
        c.dataDir = data_.file("app-data");
        c.contentDir = course_.root();
        return c;
    }

    // As fixture members, both directories outlive the servers, which are locals of the test
    // bodies.
    CourseFixture course_;
    testing_support::TempDir data_;
};

TEST_F(EmbeddedServerTest, StartsTheServerOnItsPortAndStopsItWhenDestroyed) {
    LoopbackPort port;
    port.release();
    {
        server::EmbeddedServer embedded(config(port.port()));
        std::string error;
        ASSERT_TRUE(embedded.start(error)) << error;
        EXPECT_TRUE(embedded.ownsProcess());
        EXPECT_EQ(embedded.url(), "http://127.0.0.1:" + std::to_string(port.port()));
        HttpClient http;
        EXPECT_EQ(http.get(embedded.url() + "/api/teacher/get_lesson.php?id=12").status, 200);
        EXPECT_TRUE(std::filesystem::exists(data_.file("app-data/zintra-server.sqlite")));
    }
    // The inner block has ended, so the destructor has run and nothing may answer on the port.
    EXPECT_FALSE(server::EmbeddedServer::probe(port.port(), std::chrono::milliseconds(300)));
}

TEST_F(EmbeddedServerTest, PortZeroTakesAFreePortNamedByTheServersReadyLine) {
    // Two at once: each gets a port of its own, never the other's.
    server::EmbeddedServer first(config(0));
    auto other = config(0);
    other.dataDir = data_.file("other-app-data");
    server::EmbeddedServer second(other);
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;
    ASSERT_TRUE(second.start(error)) << error;
    EXPECT_TRUE(first.ownsProcess());
    EXPECT_TRUE(second.ownsProcess());
    EXPECT_NE(first.url(), "http://127.0.0.1:0");
    EXPECT_NE(first.url(), second.url());
    HttpClient http;
    EXPECT_EQ(http.get(first.url() + "/api/teacher/get_lesson.php?id=12").status, 200);
    EXPECT_EQ(http.get(second.url() + "/api/teacher/get_lesson.php?id=12").status, 200);
}

TEST_F(EmbeddedServerTest, ReusesAServerThatAlreadyRunsOnThePort) {
    LoopbackPort port;
    port.release();
    server::EmbeddedServer first(config(port.port()));
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;

    server::EmbeddedServer second(config(port.port()));
    ASSERT_TRUE(second.start(error)) << error;
    EXPECT_FALSE(second.ownsProcess());
    second.stop();
    EXPECT_TRUE(server::EmbeddedServer::probe(port.port(), testing_support::kEventBound));
}

TEST_F(EmbeddedServerTest, HandsTheAppsSharedSettingsToTheServer) {
    // appCaptcha() loads the shipped settings into the store first.
    const std::string previous = appCaptcha();
    auto& settings = engine::BuildSettings::getInstance();
    settings.set("captcha_answer", "lynx");
    LoopbackPort port;
    port.release();
    server::EmbeddedServer embedded(config(port.port()));
    std::string error;
    const bool started = embedded.start(error);
    // Restored before the assertion, because a failed ASSERT leaves the test at once and the
    // shared settings would keep "lynx" for later tests in this process. The server was started
    // with the changed value, so it still expects "lynx" below.
    settings.set("captcha_answer", previous);
    ASSERT_TRUE(started) << error;
    HttpClient http;
    const auto reply = http.get(embedded.url() + "/api/auth.php" + statsString() + "&email=" +
                                encryptedQueryValue("new@example.com") + "&captcha=lynx");
    EXPECT_EQ(reply.body, R"({"result":true})");
}

TEST_F(EmbeddedServerTest, StopDoesNotWaitForIdleKeepAliveConnections) {
    LoopbackPort port;
    port.release();
    auto c = config(port.port());
    // Far longer than the stop's grace before SIGKILL: only a stop that closes idle
    // connections at once ends the server by itself.
    c.extraArgs = {"--set", "server_keep_alive_timeout=600"};
    server::EmbeddedServer embedded(c);
    std::string error;
    ASSERT_TRUE(embedded.start(error)) << error;
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<RawClient>(port.port()));
        ASSERT_TRUE(idle.back()->send("GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        ASSERT_TRUE(idle.back()->readReplies(1, testing_support::kEventBound));
    }
    embedded.stop();
    std::ifstream log(c.dataDir + "/zintra-server.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("zintra-server: stopped"), std::string::npos) << text.str();
}

TEST_F(EmbeddedServerTest, FailsWhenAnotherProgramHoldsThePort) {
    LoopbackPort port;
    port.listenWithoutAnswering();
    server::EmbeddedServer embedded(config(port.port()));
    std::string error;
    EXPECT_FALSE(embedded.start(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(embedded.ownsProcess());
}

TEST_F(EmbeddedServerTest, FailsWhenTheExecutableCannotServe) {
    LoopbackPort port;
    port.release();
    auto c = config(port.port());
    // This program exits at once without opening a port, so start() has to notice that the child
    // has ended.
    c.executable = "/bin/false";
    server::EmbeddedServer embedded(c);
    std::string error;
    EXPECT_FALSE(embedded.start(error));
    EXPECT_NE(error.find("stopped before it was ready"), std::string::npos) << error;
}

}  // namespace
}  // namespace server_testing
