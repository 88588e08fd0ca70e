#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RawClient.h"
#include "ServerBinaryFixture.h"

namespace server_testing {
namespace {

// A TLS keep-alive connection from a loopback `source` address; one request at a time.
class TlsClient {
public:
    TlsClient(int port, const std::string& source) {
        context_ = SSL_CTX_new(TLS_client_method());
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        timeval limit{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            ssl_ = SSL_new(context_);
            SSL_set_fd(ssl_, fd_);
            if (SSL_connect(ssl_) != 1) {
                SSL_free(ssl_);
                ssl_ = nullptr;
            }
        }
    }
    ~TlsClient() {
        if (ssl_) {
            SSL_free(ssl_);
        }
        close(fd_);
        SSL_CTX_free(context_);
    }
    // The status of one GET of the probe on this connection; 0 when it failed.
    int probe() {
        static const std::string kRequest =
            "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (!ssl_ || SSL_write(ssl_, kRequest.data(), static_cast<int>(kRequest.size())) <= 0) {
            return 0;
        }
        std::string reply;
        char buffer[4096];
        while (reply.find("\r\n\r\n") == std::string::npos ||
               reply.size() < reply.find("\r\n\r\n") + 4 + contentLength(reply)) {
            const int n = SSL_read(ssl_, buffer, sizeof buffer);
            if (n <= 0) {
                return 0;
            }
            reply.append(buffer, static_cast<size_t>(n));
        }
        return std::stoi(reply.substr(9, 3));
    }

private:
    static size_t contentLength(const std::string& reply) {
        const size_t at = reply.find("Content-Length: ");
        return at == std::string::npos ? 0 : std::stoul(reply.substr(at + 16));
    }

    SSL_CTX* context_;
    int fd_;
    SSL* ssl_ = nullptr;
};

// The TLS suites the real server binary agrees to, probed with OpenSSL clients that offer one
// suite each (the test certificate has an EC key, so TLS 1.2 suites are ECDSA ones; without
// ECDHE none can be agreed with it at all).
class TlsSuitesTest : public ServerBinaryFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeSelfSignedCertificate(data_.file("cert.pem"), data_.file("key.pem")));
        std::vector<std::string> args = {"--content",  course_.root(),
                                         "--tls-cert", data_.file("cert.pem"),
                                         "--tls-key",  data_.file("key.pem")};
        server_ = std::make_unique<testing_support::ServerProcess>(data_.path(), args);
        ASSERT_TRUE(server_->ok()) << server_->error();
    }

    // Whether a handshake offering only `suite` (TLS 1.2 cipher list, or with `tls13` a TLS 1.3
    // suite) completes.
    bool handshakes(const std::string& suite, bool tls13) {
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_security_level(context, 0);
        if (tls13) {
            SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
            SSL_CTX_set_ciphersuites(context, suite.c_str());
        } else {
            SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
            SSL_CTX_set_cipher_list(context, suite.c_str());
        }
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port()));
        timeval limit{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        bool done = false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            SSL* ssl = SSL_new(context);
            SSL_set_fd(ssl, fd);
            done = SSL_connect(ssl) == 1;
            SSL_free(ssl);
        }
        close(fd);
        SSL_CTX_free(context);
        return done;
    }
};

TEST_F(TlsSuitesTest, OnlyForwardSecretAeadSuitesAreAgreedTo) {
    struct Case {
        const char* suite;
        bool tls13;
        bool agreed;
    };
    const std::vector<Case> cases = {
        {"TLS_AES_128_GCM_SHA256", true, true},
        {"TLS_CHACHA20_POLY1305_SHA256", true, true},
        {"ECDHE-ECDSA-AES128-GCM-SHA256", false, true},
        {"ECDHE-ECDSA-CHACHA20-POLY1305", false, true},
        {"ECDHE-ECDSA-AES128-SHA", false, false},     // CBC
        {"ECDHE-ECDSA-AES256-SHA384", false, false},  // CBC
        {"ECDHE-ECDSA-AES256-SHA", false, false},
        {"ECDHE-ECDSA-AES128-CCM8", false, false},  // AEAD, but not of the modern profile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suite);
        EXPECT_EQ(handshakes(c.suite, c.tls13), c.agreed);
    }
}

TEST_F(TlsSuitesTest, AFloodOfUnfinishedHandshakesClosesNoClientThatWasServed) {
    constexpr int kFlood = 1200;
    if (!allowSockets(kFlood)) {
        GTEST_SKIP() << "this process may not open " << kFlood << " sockets";
    }
    std::vector<std::unique_ptr<TlsClient>> users;
    for (int i = 0; i < 8; ++i) {
        users.push_back(std::make_unique<TlsClient>(port(), "127.0.0." + std::to_string(10 + i)));
        ASSERT_EQ(users.back()->probe(), 200);
    }
    // The first bytes of a ClientHello, and then nothing.
    const std::string partialHello("\x16\x03\x01\x02\x00\x01", 6);
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(
            std::make_unique<RawClient>(port(), "127.0.3." + std::to_string(1 + i % 6)));
        flood.back()->send(partialHello);
    }
    // The server has seen the whole flood once a connection opened after it is served.
    EXPECT_EQ(TlsClient(port(), "127.0.0.6").probe(), 200);
    for (size_t i = 0; i < users.size(); ++i) {
        EXPECT_EQ(users[i]->probe(), 200) << i;
    }
}

}  // namespace
}  // namespace server_testing
