#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "RawClient.h"
#include "ServerBinaryFixture.h"
#include "support/EventBound.h"

namespace server_testing {
namespace {

using namespace std::chrono_literals;

// Clients that ask for much and read little, against the real server binary: the small course
// with one media file larger than any socket buffer.
class SlowReadersTest : public ServerBinaryFixture {
protected:
    static constexpr size_t kBigFile = 8 * 1024 * 1024;

    SlowReadersTest() {
        std::ofstream(course_.root() + "/media/video/big.mp4", std::ios::binary)
            << std::string(kBigFile, 'v');
    }

    // A connection from `source` that pipelines `count` requests for the big file and reads
    // nothing until told to.
    std::unique_ptr<RawClient> slowReader(const std::string& source, int count) {
        auto client = std::make_unique<RawClient>(port(), source, 4096);
        std::string requests;
        for (int i = 0; i < count; ++i) {
            requests += "GET /media/video/big.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        }
        client->send(requests);
        return client;
    }
};

TEST_F(SlowReadersTest, ClientsThatDoNotReadTheirRepliesHoldNoWorker) {
    // More readers than any machine has workers, each from an address of its own so that the
    // connection limit per address plays no part.
    startServer({});
    std::vector<std::unique_ptr<RawClient>> readers;
    for (int i = 0; i < 64; ++i) {
        readers.push_back(slowReader("127.0.1." + std::to_string(i + 1), 1000));
    }
    // Replies have begun: the readers' requests are with the server.
    size_t answered = 0;
    const auto deadline = std::chrono::steady_clock::now() + testing_support::kEventBound;
    while (answered < 8 && std::chrono::steady_clock::now() < deadline) {
        answered = 0;
        for (auto& reader : readers) {
            answered += reader->waitForData(0ms) ? 1 : 0;
        }
        readers.front()->waitForData(10ms);
    }
    ASSERT_GE(answered, 8u);
    HttpClient http;
    http.setSourceAddress("127.0.0.2");
    http.setTimeout(testing_support::kEventBound);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(http.get(server_->url() + "/api/teacher/get_level.php?level=a1").status, 200);
    }
}

TEST_F(SlowReadersTest, AReplyTakenBelowTheLeastRateClosesItsConnection) {
    // 64 KiB a second over windows of one second; the reader takes 1 KiB every 100 ms, a
    // steady trickle that never stalls.
    startServer({"server_send_window=1", "server_min_send_rate=65536"});
    auto reader = slowReader("127.0.0.3", 1);
    bool open = true;
    for (int step = 0; step < 600 && open; ++step) {
        open = reader->readAtMost(1024, 100ms);
        std::this_thread::sleep_for(100ms);  // the reader's pace, not a wait for the server
    }
    EXPECT_FALSE(open) << "the connection was still open after a minute";
    // A reader that keeps up gets the whole file.
    RawClient fast(port(), "127.0.0.4");
    ASSERT_TRUE(fast.send("GET /media/video/big.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(fast.readReplies(1, testing_support::kEventBound));
    EXPECT_EQ(fast.received().size() - fast.received().find("\r\n\r\n") - 4, kBigFile);
}

}  // namespace
}  // namespace server_testing
