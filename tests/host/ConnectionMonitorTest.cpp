#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "RecordingCallbacks.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "host/desktop/DesktopHost.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

// The probe's server on loopback; it can go away and come back on the same port.
class ProbeServer {
public:
    ~ProbeServer() { stop(); }

    // Port 0 picks an ephemeral port; returns the port or -1.
    int start(int port = 0) {
        server_ = std::make_unique<httplib::Server>();
        server_->Get("/api/server.php", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content("ok", "text/plain");
        });
        server_->Get("/broken",
                     [](const httplib::Request&, httplib::Response& reply) { reply.status = 500; });
        const int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                                    : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
        if (bound > 0) {
            thread_ = std::thread([this] { server_->listen_after_bind(); });
            // stop() only ends a server that already listens.
            while (!server_->is_running()) {
                std::this_thread::yield();
            }
        }
        return bound;
    }

    void stop() {
        if (server_) {
            server_->stop();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        server_.reset();
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

class ConnectionMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setMainThread();
        engine::Director::getInstance().reset();
        engine::Director::getInstance().setClock(clock_);
        engine::FileSystem::getInstance().setWritablePath(dir_.path());
        engine::BuildSettings::getInstance().clear();
        engine::BuildSettings::getInstance().set("connection_probe_period", "5");
        host_ = std::make_unique<host::DesktopHost>(host::DesktopHost::Options{
            .tablet = false, .headless = true, .minimizeWindow = nullptr});
        host_->setCallbacks(&core_);
        port_ = server_.start();
        ASSERT_GT(port_, 0);
    }

    void TearDown() override {
        host_.reset();
        engine::Director::getInstance().reset();
        engine::BuildSettings::getInstance().clear();
        engine::FileSystem::getInstance().setWritablePath("");
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Engine time passes; the frame that follows runs the monitor's timer.
    void passEngineTime(double seconds) {
        clock_->advance(seconds);
        engine::Director::getInstance().mainLoop();
    }

    bool waitForEvents(size_t count) {
        return testing_support::runMainThreadUntil([&] { return core_.received.size() >= count; });
    }

    testing_support::TempDir dir_;
    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    ProbeServer server_;
    int port_ = 0;
    host_testing::RecordingCallbacks core_;
    std::unique_ptr<host::DesktopHost> host_;
};

TEST_F(ConnectionMonitorTest, ReportsConnectAtStartThenDisconnectAndConnectAsServerComesAndGoes) {
    host_->startConnectionMonitor(url("/api/server.php"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(core_.received, (std::vector<std::string>{"connectEvent(true)"}));

    server_.stop();
    passEngineTime(4.9);  // the timer fires once the whole period has passed
    passEngineTime(0.1);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(core_.received.back(), "disconnectEvent()");

    // Still away: no new event. A probe result is known to have come when the next one
    // reports the server's return.
    passEngineTime(5);
    ASSERT_EQ(server_.start(port_), port_);
    passEngineTime(5);
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(core_.received, (std::vector<std::string>{"connectEvent(true)", "disconnectEvent()",
                                                        "connectEvent(true)"}));

    host_->stopConnectionMonitor();
    server_.stop();
    passEngineTime(10);
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(core_.received.size(), 3u);
}

TEST_F(ConnectionMonitorTest, ProbeReportsOnlySuccessAndLogsFailuresWithoutCredentials) {
    engine::LogCapture log;
    host_->checkConnection(url("/api/server.php"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(core_.received, (std::vector<std::string>{"connectEventInner()"}));

    const std::string broken =
        "http://tester:secret@127.0.0.1:" + std::to_string(port_) + "/broken";
    host_->checkConnection(broken);
    EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
        return log.contains("host: connection probe of http://127.0.0.1:" + std::to_string(port_) +
                            "/broken failed: HTTP status 500");
    }));

    server_.stop();
    host_->checkConnection(url("/api/server.php"));
    EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
        return log.containsFragment("host: connection probe of " + url("/api/server.php") +
                                    " failed: ");
    }));
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(core_.received.size(), 1u);
    EXPECT_FALSE(log.containsFragment("secret"));
}

}  // namespace
