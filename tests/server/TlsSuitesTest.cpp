#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ServerBinaryFixture.h"

namespace server_testing {
namespace {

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

}  // namespace
}  // namespace server_testing
