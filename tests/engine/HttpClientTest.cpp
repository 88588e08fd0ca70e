/*
 * Exercises engine::HttpClient against a real HTTP server on the loopback interface. The fixture
 * registers routes, starts the server and builds requests whose callbacks copy the result into a
 * shared Reply. Callbacks run as main-thread tasks, so a test sends, pumps the main thread until a
 * reply has arrived, and then inspects it. Gate holds /slow handlers on the server's threads so
 * that overtaking and shutdown can be observed at a known moment, while Arrivals and the in-flight
 * counters record the server's side. Teardown destroys the client before it drops pending tasks
 * and opens the gate.
 */
#include "engine/network/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TestCertificate.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "support/EventBound.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using testing_support::LoopbackHttpServer;
using testing_support::runMainThreadUntil;

// Holds server handlers until the test lets them go.
class Gate {
public:
    // Runs on a server thread. The entry is counted before the wait, so waitUntilEntered can see a
    // handler that is still held. Once the gate is open, later callers pass straight through,
    // because the predicate is checked before sleeping.
    void passThrough() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        // Held handlers and the waiting test share one condition variable, so waking a single
        // waiter could pick a handler and leave the test asleep.
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Returns false if fewer than count handlers have entered within kEventBound. The count is a
    // running total that does not drop when a handler leaves.
    bool waitUntilEntered(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, testing_support::kEventBound,
                                 [&] { return entered_ >= count; });
    }
    // Opens the gate for good: nothing sets open_ back to false, so TearDown may call this again
    // after a test that has already done so.
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

// What the server saw, in arrival order.
class Arrivals {
public:
    // Called on the server's threads while the test may be reading, hence the lock.
    void add(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(what);
    }
    // Returns a copy, so the caller can compare it after the lock is released.
    std::vector<std::string> seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
};

// What a callback leaves for the test. The test and the callback share ownership, so a late
// callback still has somewhere to write after a wait has given up.
struct Reply {
    // A plain bool is enough, since the callback that sets it and the test that polls it run on
    // the same thread.
    bool arrived = false;
    HttpResponse response;  // without its request: that would hold this reply in a cycle
    // Used only to compare identity with the request that was sent. It owns nothing, so it must
    // not be followed once the request may be gone.
    const HttpRequest* request = nullptr;
};

// A port on which nothing listens (bound, then released).
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces leave sin_port zero, which makes bind pick a free port; getsockname then reads
    // back which one, in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A socket that accepts connections into its backlog and never answers.
class StalledListener {
public:
    // The kernel completes handshakes for a listening socket without any call to accept. A client
    // therefore connects at once and then waits for a reply, which exercises the read timeout and
    // not the connect timeout.
    StalledListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~StalledListener() { ::close(fd_); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_;
    int port_ = 0;
};

// Gives each test its own server and temporary directory. The client is a singleton, so TearDown
// destroys it to keep settings such as a shortened timeout or a CA file from reaching the next
// test.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the test's own thread the main thread, which the isMainThread check in
        // makeRequest's callback relies on.
        engine::setMainThread();
        // Set before a test body can create the client, because the cookie file is expected in
        // this directory.
        engine::FileSystem::getInstance().setWritablePath(dir_.path());
        auto& routes = server_.routes();
        routes.Get("/record", [this](const httplib::Request& request, httplib::Response& reply) {
            // Includes this handler, so a request that overlaps another sees 2 here, while a
            // strictly serial queue keeps the peak at 1.
            const int now = ++inFlight_;
            maxInFlight_ = std::max(maxInFlight_.load(), now);
            arrivals_.add(request.get_param_value("i"));
            reply.set_content(request.get_param_value("i"), "text/plain");
            --inFlight_;
        });
        routes.Get("/slow", [this](const httplib::Request&, httplib::Response& reply) {
            gate_.passThrough();
            reply.set_content("slow", "text/plain");
        });
        routes.Get("/fast", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content("fast", "text/plain");
        });
        routes.Post("/echo", [](const httplib::Request& request, httplib::Response& reply) {
            // A missing custom header turns into a 400, so the upload test checks the request's
            // headers as well as its body.
            if (request.get_header_value("X-Test") != "yes") {
                reply.status = 400;
                return;
            }
            reply.set_content(request.body, "application/octet-stream");
        });
        routes.Get("/bytes", [](const httplib::Request&, httplib::Response& reply) {
            std::string all;
            // The counter is an int because a char cannot reach 256 and the loop would not end.
            // The first byte is NUL, so a client that treated the body as a C string would lose
            // all of it.
            for (int value = 0; value < 256; ++value) {
                all += static_cast<char>(value);
            }
            reply.set_content(all, "application/octet-stream");
        });
        routes.Get(R"(/status/(\d+))",
                   [](const httplib::Request& request, httplib::Response& reply) {
                       // matches[0] is the whole path and matches[1] the digits, so /status/404
                       // answers with status 404.
                       reply.status = std::stoi(request.matches[1]);
                       reply.set_content("status body", "text/plain");
                   });
        routes.Get("/private", [](const httplib::Request& request, httplib::Response& reply) {
            // Any other header, or none, gives 401 and a different body, so the body alone tells
            // whether the client sent the credentials from the URL.
            const bool authorized =
                request.get_header_value("Authorization") == "Basic dXNlcjpzZWNyZXQ=";
            reply.status = authorized ? 200 : 401;
            reply.set_content(authorized ? "ok" : "who?", "text/plain");
        });
        routes.Get("/login", [](const httplib::Request&, httplib::Response& reply) {
            // Without Expires or Max-Age this is a session cookie, which clients normally forget
            // when they end. The restart test therefore shows that such cookies are kept in the
            // file too.
            reply.set_header("Set-Cookie", "session=s3cr3t; Path=/; HttpOnly");
            reply.set_content("welcome", "text/plain");
        });
        routes.Get("/moved", [](const httplib::Request&, httplib::Response& reply) {
            // The target is a bare path, which the client has to resolve against the server's own
            // address.
            reply.set_redirect("/fast");
        });
        routes.Get("/moved-to-file", [](const httplib::Request&, httplib::Response& reply) {
            // Leaves HTTP altogether: a client that followed this would hand a local file to the
            // callback as the reply.
            reply.set_redirect("file:///etc/passwd");
        });
        routes.Get("/big", [](const httplib::Request& request, httplib::Response& reply) {
            const size_t size = std::stoul(request.get_param_value("n"));
            if (request.has_param("chunked")) {
                // No Content-Length is sent this way, so the client can learn the size only by
                // counting what arrives.
                reply.set_chunked_content_provider(
                    "text/plain", [size](size_t offset, httplib::DataSink& sink) {
                        // Called repeatedly with a growing offset. For n=1000 the pieces are 700
                        // and 300 bytes, and the second one reaches the size and ends the body;
                        // n=5000 takes seven full pieces and one of 100.
                        const std::string piece(std::min<size_t>(size - offset, 700), 'b');
                        sink.write(piece.data(), piece.size());
                        if (offset + piece.size() >= size) {
                            sink.done();
                        }
                        return true;
                    });
                return;
            }
            reply.set_content(std::string(size, 'b'), "text/plain");
        });
        routes.Get("/whoami", [](const httplib::Request& request, httplib::Response& reply) {
            // Echoes the Cookie header, so an empty body means the client sent no cookie.
            reply.set_content(request.get_header_value("Cookie"), "text/plain");
        });
        // Started last, so that no server thread reads the route table while it is being filled. A
        // failure here makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(server_.start());
    }

    // The order matters. With the client gone, tasks it had already posted are dropped unrun,
    // since their callbacks may refer to locals of the finished test. The gate opens so that held
    // handlers return and the server's threads can be joined.
    void TearDown() override {
        HttpClient::destroyInstance();
        engine::discardPendingMainThreadTasks();
        gate_.open();
    }

    // Builds a GET-style request whose callback fills the given Reply; callers adjust type,
    // headers, body or limits before sending.
    static std::shared_ptr<HttpRequest> makeRequest(const std::string& url,
                                                    const std::shared_ptr<Reply>& into) {
        auto request = std::make_shared<HttpRequest>();
        request->url = url;
        request->callback = [into](const HttpResponse& response) {
            EXPECT_TRUE(engine::isMainThread());
            into->arrived = true;
            into->response = response;
            // The copy above brought along a reference to the request, so the address is noted
            // before that reference is dropped.
            into->request = response.request.get();
            into->response.request = nullptr;
        };
        return request;
    }

    // The caller gets only the Reply and keeps no reference to the request, so the client has to
    // keep it alive until the callback has run. An immediate request goes beside the queue instead
    // of behind it.
    std::shared_ptr<Reply> send(const std::string& url, bool immediate = false) {
        auto reply = std::make_shared<Reply>();
        auto request = makeRequest(url, reply);
        if (immediate) {
            HttpClient::getInstance().sendImmediate(request);
        } else {
            HttpClient::getInstance().send(request);
        }
        return reply;
    }

    // Merely sleeping would not do: the callback runs on this thread, so its tasks must be pumped
    // here.
    static bool waitFor(const std::shared_ptr<Reply>& reply) {
        return runMainThreadUntil([&] { return reply->arrived; });
    }

    // Built from a range, so NUL bytes in the data do not cut the string short.
    static std::string body(const HttpResponse& response) {
        return std::string(response.data.begin(), response.data.end());
    }

    testing_support::TempDir dir_;
    // What the handlers use comes before the server, which is destroyed (its threads joined)
    // first.
    Gate gate_;
    Arrivals arrivals_;
    // Atomic because the server may run handlers on several threads at once.
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
    LoopbackHttpServer server_;
};

TEST_F(HttpClientTest, QueuedRequestsRunOneAfterAnotherInSendingOrder) {
    constexpr int kCount = 30;
    std::vector<std::string> callbackOrder;
    for (int i = 0; i < kCount; ++i) {
        auto request = std::make_shared<HttpRequest>();
        request->url = server_.url("/record?i=" + std::to_string(i));
        // Captures a local by reference. If the wait below fails, the vector is gone while
        // callbacks may still be pending, and TearDown discards those without running them.
        request->callback = [&callbackOrder](const HttpResponse& response) {
            EXPECT_TRUE(response.succeed);
            callbackOrder.push_back(body(response));
        };
        HttpClient::getInstance().send(request);
    }
    // All requests are sent before the first task is pumped, so the queue really fills up.
    // Matching both the server's list and the callbacks' list to the sending order then rules out
    // reordering at either end.
    ASSERT_TRUE(runMainThreadUntil([&] { return callbackOrder.size() == kCount; }));
    std::vector<std::string> expected;
    for (int i = 0; i < kCount; ++i) {
        expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(callbackOrder, expected);
    EXPECT_EQ(arrivals_.seen(), expected);
    EXPECT_EQ(maxInFlight_.load(), 1);
}

TEST_F(HttpClientTest, ImmediateRequestOvertakesASlowQueuedOne) {
    const auto slow = send(server_.url("/slow"));
    const auto afterSlow = send(server_.url("/record?i=after"));
    // Overtaking means something only once /slow is known to be held; otherwise /fast might simply
    // have been handled first.
    ASSERT_TRUE(gate_.waitUntilEntered(1));

    const auto fast = send(server_.url("/fast"), true);
    ASSERT_TRUE(waitFor(fast));
    EXPECT_TRUE(fast->response.succeed);
    EXPECT_EQ(body(fast->response), "fast");
    EXPECT_FALSE(slow->arrived);
    EXPECT_TRUE(arrivals_.seen().empty()) << "the queue must wait for its slow head";

    gate_.open();
    // Waiting for the later request is enough, since the queue delivers the slow one before it.
    ASSERT_TRUE(waitFor(afterSlow));
    EXPECT_TRUE(slow->arrived);
    EXPECT_EQ(body(slow->response), "slow");
    EXPECT_EQ(body(afterSlow->response), "after");
}

TEST_F(HttpClientTest, BinaryBodiesArriveByteExactBothWays) {
    std::vector<char> upload;
    for (int round = 0; round < 4096; ++round) {  // 1 MiB of every byte value
        for (int value = 0; value < 256; ++value) {
            // The XOR gives neighbouring blocks different orders: round 0 is 0, 1, 2, 3 and round
            // 1 is 1, 0, 3, 2. The pattern repeats only after 256 blocks, so a lost or swapped
            // block shows up in the comparison.
            upload.push_back(static_cast<char>(value ^ (round & 0xff)));
        }
    }
    auto echoed = std::make_shared<Reply>();
    auto post = makeRequest(server_.url("/echo"), echoed);
    post->type = HttpRequest::Type::Post;
    post->headers = {"X-Test: yes", "Content-Type: application/octet-stream"};
    post->body = upload;
    HttpClient::getInstance().send(post);

    // Sent beside the queue, so the download can run while the upload is still under way.
    const auto downloaded = send(server_.url("/bytes"), true);
    ASSERT_TRUE(waitFor(echoed));
    ASSERT_TRUE(waitFor(downloaded));

    EXPECT_TRUE(echoed->response.succeed) << echoed->response.errorBuffer;
    EXPECT_EQ(echoed->response.responseCode, 200);
    EXPECT_EQ(echoed->response.contentType, "application/octet-stream");
    EXPECT_TRUE(echoed->response.data == upload);
    EXPECT_EQ(echoed->request, post.get());
    ASSERT_EQ(downloaded->response.data.size(), 256u);
    for (int value = 0; value < 256; ++value) {
        // char may be signed, in which case byte 200 would compare as -56 without the cast.
        EXPECT_EQ(static_cast<unsigned char>(downloaded->response.data[value]), value);
    }
}

TEST_F(HttpClientTest, FailuresAndHttpErrorsEndInTheErrorPath) {
    struct Case {
        std::string name;
        std::string url;
        // Zero means that no HTTP status was received, as with a refused connection or a URL the
        // client does not accept.
        long code;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/x", 0, ""},
        {"not found", server_.url("/status/404"), 404, "status body"},
        {"server error", server_.url("/status/500"), 500, "status body"},
        {"no route", server_.url("/nothing-here"), 404, ""},
        {"bad url", "not a url at all", 0, ""},
        {"other scheme", "file:///etc/passwd", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One case goes through sendImmediate, so both ways of sending reach the error path.
        const auto reply = send(c.url, c.name == "refused");
        ASSERT_TRUE(waitFor(reply));
        EXPECT_FALSE(reply->response.succeed);
        EXPECT_EQ(reply->response.responseCode, c.code);
        EXPECT_EQ(body(reply->response), c.body);
        // Holds for 404 and 500 too, where the transfer itself worked and the client has to supply
        // the error text.
        EXPECT_FALSE(reply->response.errorBuffer.empty());
    }
}

TEST_F(HttpClientTest, RepliesLongerThanTheRequestsLimitFailAndAreDropped) {
    const struct {
        const char* path;
        bool succeed;
    } cases[] = {
        {"/big?n=1000", true},
        {"/big?n=1001", false},
        {"/big?n=1000&chunked=1", true},
        {"/big?n=5000&chunked=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto reply = std::make_shared<Reply>();
        auto request = makeRequest(server_.url(c.path), reply);
        // The limit is inclusive: 1000 bytes pass and 1001 fail. The chunked cases repeat this
        // without an announced size, so 5000 bytes must be stopped while they arrive.
        request->maxReplyBytes = 1000;
        // Created anew for each case, so a message from an earlier one cannot satisfy the check.
        engine::LogCapture log;
        HttpClient::getInstance().send(request);
        ASSERT_TRUE(waitFor(reply));
        EXPECT_EQ(reply->response.succeed, c.succeed);
        // A failed reply carries no data at all, not even the bytes that arrived before the limit
        // was passed.
        EXPECT_EQ(reply->response.data.size(), c.succeed ? 1000u : 0u);
        if (!c.succeed) {
            EXPECT_EQ(reply->response.errorBuffer, "reply larger than 1000 bytes");
            EXPECT_TRUE(log.containsFragment("failed: reply larger than 1000 bytes"));
        }
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedOverHttpOnly) {
    const auto moved = send(server_.url("/moved"));
    const auto toFile = send(server_.url("/moved-to-file"));
    // The queue is serial, so once the second reply is here the first one is as well.
    ASSERT_TRUE(waitFor(toFile));
    EXPECT_TRUE(moved->response.succeed);
    EXPECT_EQ(body(moved->response), "fast");
    EXPECT_FALSE(toFile->response.succeed);
    EXPECT_TRUE(toFile->response.data.empty());
}

TEST_F(HttpClientTest, StalledReplyTimesOutAndTheQueueMovesOn) {
    EXPECT_EQ(HttpClient::getInstance().getTimeoutForConnect(), 60);
    EXPECT_EQ(HttpClient::getInstance().getTimeoutForRead(), 60);
    StalledListener stalled;
    // Only the read timeout is shortened, because the listener's backlog lets the connection
    // itself succeed.
    HttpClient::getInstance().setTimeoutForRead(1);
    const auto stuck = send(stalled.url("/never"));
    const auto next = send(server_.url("/record?i=next"));
    ASSERT_TRUE(waitFor(next));
    EXPECT_TRUE(stuck->arrived);
    EXPECT_FALSE(stuck->response.succeed);
    // A connection was made but no status line came, so the code stays 0.
    EXPECT_EQ(stuck->response.responseCode, 0);
    EXPECT_FALSE(stuck->response.errorBuffer.empty());
    EXPECT_TRUE(next->response.succeed);
}

TEST_F(HttpClientTest, SelfSignedCertificateIsRefusedUnlessItsCaIsConfigured) {
    const auto certificate = testing_support::makeSelfSignedCertificate(dir_.path());
    ASSERT_FALSE(certificate.certificatePath.empty());
    // Local to the test and so destroyed before TearDown runs, which is why the client is
    // destroyed explicitly at the end.
    LoopbackHttpServer tls(certificate.certificatePath, certificate.keyPath);
    tls.routes().Get("/hello", [](const httplib::Request&, httplib::Response& reply) {
        reply.set_content("hello over tls", "text/plain");
    });
    ASSERT_TRUE(tls.start());
    auto& client = HttpClient::getInstance();

    const auto untrusted = send(tls.url("/hello"));
    ASSERT_TRUE(waitFor(untrusted));
    EXPECT_FALSE(untrusted->response.succeed);
    // The TLS handshake fails before any HTTP is exchanged, so there is no status.
    EXPECT_EQ(untrusted->response.responseCode, 0);

    // A self-signed certificate is its own issuer, so the same file can serve as the CA file.
    client.setCaFile(certificate.certificatePath);
    const auto trusted = send(tls.url("/hello"));
    ASSERT_TRUE(waitFor(trusted));
    EXPECT_TRUE(trusted->response.succeed) << trusted->response.errorBuffer;
    EXPECT_EQ(body(trusted->response), "hello over tls");

    // An open connection made under the test CA is not reused once that CA is gone.
    client.setCaFile("");
    const auto untrustedAgain = send(tls.url("/hello"));
    ASSERT_TRUE(waitFor(untrustedAgain));
    EXPECT_FALSE(untrustedAgain->response.succeed);
    HttpClient::destroyInstance();  // closes the kept-alive connection the server would wait on
}

TEST_F(HttpClientTest, CookiesSurviveAClientRestartUntilCleared) {
    const auto login = send(server_.url("/login"));
    ASSERT_TRUE(waitFor(login));
    // The file is inspected while the client is still alive, so the cookies have to be on disk by
    // now.
    HttpClient::getInstance().flushCookies();
    const std::string file = HttpClient::getInstance().cookieFilePath();
    EXPECT_EQ(file, dir_.file("cookies.txt"));
    EXPECT_NE(engine::FileSystem::getInstance().getStringFromFile(file).find("s3cr3t"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Masks the permission bits of group and others: mode 0600 gives 0, while 0644 would give 044.
    EXPECT_EQ(info.st_mode & 077, 0u) << "the cookie file holds the session";

    // The next send creates a new client, which can know the cookie only from the file.
    HttpClient::destroyInstance();
    const auto afterRestart = send(server_.url("/whoami"));
    ASSERT_TRUE(waitFor(afterRestart));
    EXPECT_EQ(body(afterRestart->response), "session=s3cr3t");

    HttpClient::getInstance().clearCookies();
    const auto afterClear = send(server_.url("/whoami"));
    ASSERT_TRUE(waitFor(afterClear));
    EXPECT_EQ(body(afterClear->response), "");
    // A second restart shows that clearing also reached the file and not just the client's memory.
    HttpClient::destroyInstance();
    const auto afterClearAndRestart = send(server_.url("/whoami"));
    ASSERT_TRUE(waitFor(afterClearAndRestart));
    EXPECT_EQ(body(afterClearAndRestart->response), "");
}

TEST_F(HttpClientTest, NoCallbackRunsAfterDestroyInstance) {
    auto held = std::make_shared<int>(0);  // stands for a popup a callback keeps alive
    int callbacks = 0;
    auto track = [&](const std::string& url) {
        auto request = std::make_shared<HttpRequest>();
        request->url = url;
        // Each callback holds its own copy of held, so the use count returns to 1 only when all
        // four requests have been released.
        request->callback = [&callbacks, held](const HttpResponse&) { ++callbacks; };
        return request;
    };
    auto& client = HttpClient::getInstance();
    client.send(track(server_.url("/fast")));           // its reply is posted once /slow is entered
    client.send(track(server_.url("/slow")));           // in flight
    client.send(track(server_.url("/fast")));           // waiting in the queue
    client.sendImmediate(track(server_.url("/slow")));  // in flight beside the queue
    // Two entries are the queued /slow and the immediate one. No task has been pumped yet, so the
    // first /fast callback is still pending.
    ASSERT_TRUE(gate_.waitUntilEntered(2));

    // The gate is still shut, so this has to abandon both running transfers instead of waiting for
    // their replies.
    HttpClient::destroyInstance();
    // Runs whatever is still posted, so a callback that outlived the client would be counted.
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(held.use_count(), 1) << "every request was released";
}

TEST_F(HttpClientTest, UrlCredentialsAreUsedButNeverLogged) {
    const std::string authority = "user:secret@127.0.0.1:" + std::to_string(server_.port());
    engine::LogCapture log;
    const auto allowed = send("http://" + authority + "/private");
    const auto failed = send("http://" + authority + "/status/404?token=abc");
    ASSERT_TRUE(waitFor(failed));
    EXPECT_TRUE(allowed->response.succeed);
    EXPECT_EQ(body(allowed->response), "ok");
    // The logged URL has lost both the user information and the query string, while host, port and
    // path remain for diagnosis.
    EXPECT_TRUE(log.contains("HttpClient: GET http://127.0.0.1:" + std::to_string(server_.port()) +
                             "/status/404 failed: HTTP status 404"));
    EXPECT_FALSE(log.containsFragment("secret"));
    EXPECT_FALSE(log.containsFragment("token=abc"));
}

}  // namespace
