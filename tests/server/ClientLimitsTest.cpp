#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerBinaryFixture.h"

namespace server_testing {
namespace {

// What one client address (or e-mail address) may ask the real server binary for: recovery
// mails, registrations, signed-out writes; the replies the app reads stay as they are.
class ClientLimitsTest : public ServerBinaryFixture {
protected:
    HttpReply recover(const std::string& email, const std::string& source = "127.0.0.2") {
        HttpClient http;
        http.setSourceAddress(source);
        return http.get(url() + "/api/apps/pass_recovery.php" + statsString() +
                        "&login=" + encryptedQueryValue(email));
    }
    HttpReply registerAccount(const std::string& email, const std::string& source) {
        HttpClient http;
        http.setSourceAddress(source);
        return http.get(url() + "/api/auth.php" + statsString() +
                        "&email=" + encryptedQueryValue(email) + "&captcha=" + appCaptcha());
    }
    size_t mailsTo(const std::string& email) const {
        return queryDatabase(
                   "SELECT id FROM outbox WHERE kind = 'password_recovery' AND email = '" + email +
                   "'")
            .size();
    }
};

TEST_F(ClientLimitsTest, OneRecoveryMailAMinuteToAnAddressKnownOrNot) {
    startServer();
    // The first request of each keeps the reply the app reads; the second is refused alike.
    EXPECT_EQ(recover("demo@example.com").body, R"({"result":true})");
    EXPECT_NE(recover("nobody@example.com").body.find("\"error\":\"unknown_email\""),
              std::string::npos);
    for (const std::string email : {"demo@example.com", "nobody@example.com", "DEMO@example.com"}) {
        SCOPED_TRACE(email);
        const auto again = recover(email, "127.0.0.3");
        EXPECT_EQ(again.status, 429);
        EXPECT_GE(std::stoi(again.header("retry-after")), 1);
        EXPECT_NE(again.body.find("\"error\":\"too_many_requests\""), std::string::npos);
    }
    EXPECT_EQ(mailsTo("demo@example.com"), 1u);
    EXPECT_EQ(recover("staff@example.com").body, R"({"result":true})");
}

TEST_F(ClientLimitsTest, RecoveryAndRegistrationAttemptsAreLimitedPerClientAddress) {
    startServer({"server_account_requests_per_hour=3"});
    EXPECT_EQ(recover("a@example.com").status, 200);
    EXPECT_EQ(recover("b@example.com").status, 200);
    EXPECT_EQ(registerAccount("new1@example.com", "127.0.0.2").body, R"({"result":true})");
    EXPECT_EQ(registerAccount("new2@example.com", "127.0.0.2").status, 429);
    EXPECT_EQ(recover("c@example.com").status, 429);
    // Another client is not held back.
    EXPECT_EQ(registerAccount("new2@example.com", "127.0.0.4").body, R"({"result":true})");
    EXPECT_EQ(queryDatabase("SELECT id FROM users WHERE email LIKE 'new%'").size(), 2u);
}

TEST_F(ClientLimitsTest, WhatASignedOutClientStoresIsLimitedPerAddress) {
    startServer({"server_signed_out_writes_per_minute=4"});
    HttpClient anonymous;
    anonymous.setSourceAddress("127.0.0.5");
    const std::string sync = url() + "/api/teacher/sync.php?atom_id=1021&completed_rank=1";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(anonymous.get(sync).body, R"({"result":true})") << i;
    }
    EXPECT_EQ(anonymous.get(url() + "/api/teacher/talk_skip.php?lesson=12").status, 200);
    const auto refused = anonymous.get(sync);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body.find("\"result\""), std::string::npos);  // the app sends it again
    EXPECT_EQ(anonymous.get(url() + "/api/teacher/talk_skip.php?lesson=12").status, 429);
    // A signed-in learner on the same address is not held back.
    HttpClient learner;
    learner.setSourceAddress("127.0.0.5");
    ASSERT_EQ(learner
                  .get(url() + "/api/auth.php" + statsString() +
                       "&email=" + encryptedQueryValue("demo@example.com") +
                       "&password=" + encryptedQueryValue("demo"))
                  .body,
              R"({"result":true})");
    EXPECT_EQ(learner.get(sync).body, R"({"result":true})");
    EXPECT_EQ(queryDatabase("SELECT id FROM results WHERE user_id IS NULL").size(), 3u);
    EXPECT_EQ(queryDatabase("SELECT id FROM talk_skips WHERE user_id IS NULL").size(), 1u);
}

}  // namespace
}  // namespace server_testing
