#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "ServerBinaryFixture.h"
#include "support/EventBound.h"

namespace server_testing {
namespace {

using namespace std::chrono_literals;

// The real server binary over the small course, with settings.
class SlowClientsTest : public ServerBinaryFixture {
protected:
    // Requests of a well-behaved client, each bounded: all must succeed. The bound is generous
    // for a busy machine and still well under the keep-alive timeout of the idle connections'
    // test, after which a server that held a worker per connection would answer too.
    void expectOthersServed(int requests) {
        HttpClient http;
        http.setTimeout(30s);
        for (int i = 0; i < requests; ++i) {
            SCOPED_TRACE(i);
            const auto reply = http.get(url() + "/api/teacher/get_level.php?level=a1");
            ASSERT_EQ(reply.status, 200);
        }
    }
};

// Connections that send a request head one byte every 50 ms and never finish it.
class Drippers {
public:
    Drippers(int port, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            clients_.push_back(std::make_unique<RawClient>(port));
        }
        // Started in the constructor body, when stop_ and rounds_ are initialised although they
        // are declared after thread_. All connections exist by now and clients_ no longer changes,
        // so the loop needs no lock.
        thread_ = std::thread([this] {
            const std::string head = "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            for (size_t at = 0; !stop_; ++at) {
                const char byte = at < head.size() ? head[at] : "X-Slow: 1\r\n"[at % 11];
                for (auto& client : clients_) {
                    client->send(std::string(1, byte));
                }
                ++rounds_;
                std::this_thread::sleep_for(50ms);  // the client's pace, not a wait for the server
            }
        });
    }
    ~Drippers() {
        // Must come before join, or the loop would never end.
        stop_ = true;
        thread_.join();
    }
    int rounds() const { return rounds_; }

private:
    std::vector<std::unique_ptr<RawClient>> clients_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
};

TEST_F(SlowClientsTest, DrippingClientsLeaveOthersServed) {
    startServer({});
    // More slow connections than the server has cores or worker threads.
    Drippers drippers(portOf(url()), 48);
    // Three rounds mean three send calls on every connection, so the slow heads are under way
    // before the others are timed.
    while (drippers.rounds() < 3) {
        std::this_thread::yield();
    }
    expectOthersServed(20);
}

TEST_F(SlowClientsTest, ARequestNotWholeInTimeIsAnswered408AndClosed) {
    startServer({"server_request_timeout=1"});
    struct Case {
        const char* name;
        std::string sentAtOnce;
        std::string dripped;
    };
    const std::vector<Case> cases = {
        {"head", "GET /api/server.php HTTP/1.1\r\n", std::string(400, 'a')},
        {"body",
         "POST /api/feedback/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n"
         "Content-Type: text/plain\r\n\r\n",
         std::string(400, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(portOf(url()));
        ASSERT_TRUE(client.send(c.sentAtOnce));
        bool closed = false;
        for (size_t i = 0; i < c.dripped.size() && !closed; ++i) {
            client.send(c.dripped.substr(i, 1));
            closed = client.readUntilClosed(50ms);
        }
        EXPECT_TRUE(closed || client.readUntilClosed(testing_support::kEventBound));
        EXPECT_EQ(client.received().rfind("HTTP/1.1 408 ", 0), 0u) << client.received();
    }
    expectOthersServed(3);
}

TEST_F(SlowClientsTest, IdleKeepAliveConnectionsHoldNoWorker) {
    startServer({"server_keep_alive_timeout=60"});
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<RawClient>(portOf(url())));
        ASSERT_TRUE(idle.back()->send("GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    for (auto& client : idle) {
        ASSERT_TRUE(client->readReplies(1, testing_support::kEventBound)) << client->received();
    }
    expectOthersServed(20);
    for (auto& client : idle) {
        EXPECT_FALSE(client->pollClosed());
    }
}

}  // namespace
}  // namespace server_testing
