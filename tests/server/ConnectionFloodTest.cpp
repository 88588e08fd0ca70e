#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <vector>

#include "RawClient.h"
#include "ServerBinaryFixture.h"
#include "support/EventBound.h"

namespace server_testing {
namespace {

using namespace std::chrono_literals;

const std::string kRequest = "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kHalfHead = "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// Floods of connections that never finish a request, against the real server binary.
class ConnectionFloodTest : public ServerBinaryFixture {
protected:
    // A keep-alive connection from `source` that has been answered once.
    std::unique_ptr<RawClient> servedClient(const std::string& source) {
        auto client = std::make_unique<RawClient>(port(), source);
        EXPECT_TRUE(client->send(kRequest));
        EXPECT_TRUE(client->readReplies(1, testing_support::kEventBound)) << client->received();
        return client;
    }
    // Whether a kept connection is still served: its next request is answered 200.
    static void expectStillServed(RawClient& client, size_t answered) {
        ASSERT_TRUE(client.send(kRequest));
        ASSERT_TRUE(client.readReplies(answered + 1, testing_support::kEventBound))
            << client.received();
        EXPECT_EQ(replyStatuses(client.received()).substr(4 * answered, 3), "200");
    }
};

TEST_F(ConnectionFloodTest, AFloodOfHalfHeadsClosesNoClientThatWasServed) {
    // More connections than the server holds in all, from a few addresses.
    constexpr int kFlood = 1200;
    if (!allowSockets(kFlood)) {
        GTEST_SKIP() << "this process may not open " << kFlood << " sockets";
    }
    startServer();
    std::vector<std::unique_ptr<RawClient>> users;
    for (int i = 0; i < 8; ++i) {
        users.push_back(servedClient("127.0.0." + std::to_string(10 + i)));
    }
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(
            std::make_unique<RawClient>(port(), "127.0.3." + std::to_string(1 + i % 6)));
        flood.back()->send(kHalfHead);
    }
    // The server has seen the whole flood once a connection opened after it is served.
    servedClient("127.0.0.6");
    for (auto& user : users) {
        expectStillServed(*user, 1);
    }
}

TEST_F(ConnectionFloodTest, AnAddressAtItsLimitGetsNoMoreConnections) {
    startServer({"server_connections_per_client=4"});
    auto served = servedClient("127.0.0.7");
    std::vector<std::unique_ptr<RawClient>> unfinished;
    for (int i = 0; i < 3; ++i) {
        unfinished.push_back(std::make_unique<RawClient>(port(), "127.0.0.7"));
        ASSERT_TRUE(unfinished.back()->send(kHalfHead));
    }
    // The fifth connection of the address is closed at once; the others stay.
    RawClient fifth(port(), "127.0.0.7");
    fifth.send(kRequest);
    EXPECT_TRUE(fifth.readUntilClosed(10s));
    EXPECT_EQ(fifth.received(), "");
    expectStillServed(*served, 1);
    for (auto& client : unfinished) {
        EXPECT_FALSE(client->pollClosed());
    }
    servedClient("127.0.0.8");
}

}  // namespace
}  // namespace server_testing
