/*
 * Runs the server with a fresh self-signed certificate and checks that HTTPS works, that cookies
 * are marked Secure and that media links carry the HTTPS address.
 */
#include <gtest/gtest.h>

#include "ServerTestSupport.h"

namespace server_testing {
namespace {

TEST(TlsTest, ServesHttpsWithItsCertificateAndSecureSessionCookies) {
    CourseFixture course;
    const std::string cert = course.root() + "cert.pem";
    const std::string key = course.root() + "key.pem";
    ASSERT_TRUE(writeSelfSignedCertificate(cert, key));
    RunningServer server(course, {.tlsCert = cert, .tlsKey = key});
    ASSERT_TRUE(server.started());
    EXPECT_EQ(server.url().rfind("https://127.0.0.1:", 0), 0u);

    HttpClient untrusting;
    // Nothing in the default trust store vouches for a self-signed certificate, so the transfer
    // must fail before any reply.
    EXPECT_NE(untrusting.get(server.url() + "/api/server.php").curlCode, 0);

    HttpClient http;
    http.trustCertificate(cert);
    EXPECT_EQ(http.get(server.url() + "/api/server.php").status, 200);
    // Made on the same handle as the lesson request below, which therefore carries this login's
    // session cookie.
    const auto login = http.get(server.url() + "/api/auth.php" + statsString() +
                                "&email=" + encryptedQueryValue("demo@example.com") +
                                "&password=" + encryptedQueryValue("demo"));
    EXPECT_NE(login.header("set-cookie").find("; Secure"), std::string::npos);
    const auto lesson = http.get(server.url() + "/api/teacher/get_lesson.php?id=12");
    EXPECT_NE(lesson.body.find(server.url() + "/media/video/v.mp4"), std::string::npos);
}

}  // namespace
}  // namespace server_testing
