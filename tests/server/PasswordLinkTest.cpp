/*
 * Follows one-time password links from the mail to the login. The tests trigger a mail through
 * registration or recovery, read the token from the server's outbox table, post a new password
 * with it and then sign in to see which password holds. The mail has to be requested before
 * mailedToken() is called, and a token is used up by the first password it sets.
 */
#include "EndpointTest.h"
#include "server/core/Database.h"

namespace server_testing {
namespace {

class PasswordLinkTest : public EndpointTest {
protected:
    // The one-time token of the newest mail to `email` ("" when none).
    std::string mailedToken(const std::string& email) {
        // Opens the running server's database file through a second handle, so no mail has to
        // leave the machine.
        server::Database db;
        std::string error;
        EXPECT_TRUE(db.open(course_.dbPath(), error)) << error;
        const auto rows =
            db.query("SELECT body FROM outbox WHERE email = ? ORDER BY id DESC LIMIT 1", {email});
        if (!rows || rows->empty()) {
            return "";
        }
        const std::string body = server::Database::asText(rows->front()[0]);
        const std::string marker = url("/api/apps/set_password.php?token=");
        const auto at = body.find(marker);
        // The token is the 64 characters straight after the marker. A shorter mail would give a
        // shorter string, which the size check in the registration test notices.
        return at == std::string::npos ? "" : body.substr(at + marker.size(), 64);
    }

    HttpReply choosePassword(const std::string& token, const std::string& password) {
        // A new client carries no session cookie, so the token alone has to identify the account.
        // The password is escaped because it can hold spaces and non-ASCII letters.
        HttpClient browser;
        return browser.postForm(url("/api/apps/set_password.php"),
                                "token=" + token + "&password=" + curlEscaped(password));
    }
};

TEST_F(PasswordLinkTest, RegistrationMailsALinkThatSetsThePasswordAndConfirms) {
    ASSERT_EQ(get("/api/auth.php" + statsString() +
                  "&email=" + encryptedQueryValue("new@example.com") + "&captcha=" + appCaptcha())
                  .status,
              200);
    const std::string token = mailedToken("new@example.com");
    ASSERT_EQ(token.size(), 64u);
    const auto form = get("/api/apps/set_password.php?token=" + token);
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("type=\"password\""), std::string::npos);

    EXPECT_EQ(choosePassword(token, "новый пароль").status, 200);
    // Login and level request share this client, because the session travels in its cookies.
    HttpClient app;
    const auto login = app.get(url("/api/auth.php" + statsString() +
                                   "&email=" + encryptedQueryValue("new@example.com") +
                                   "&password=" + encryptedQueryValue("новый пароль")));
    EXPECT_TRUE(json(login).HasMember("result"));
    const auto level = json(app.get(url("/api/teacher/get_level.php?level=a1")));
    // Using the mailed link also confirms the address.
    EXPECT_FALSE(level["user"]["not_confirm"].GetBool());
    // The link works once.
    EXPECT_EQ(choosePassword(token, "другой").status, 410);
}

TEST_F(PasswordLinkTest, RecoveryLinkReplacesTheOldPassword) {
    ASSERT_TRUE(json(get("/api/apps/pass_recovery.php" + statsString() +
                         "&login=" + encryptedQueryValue("demo@example.com")))
                    .HasMember("result"));
    EXPECT_EQ(choosePassword(mailedToken("demo@example.com"), "fresh").status, 200);
    // The old password has to stop working, not just the new one start.
    EXPECT_EQ(json(login("demo@example.com", "demo"))["error_code"], "bad_login");
    EXPECT_TRUE(json(login("demo@example.com", "fresh")).HasMember("result"));
}

TEST_F(PasswordLinkTest, RefusesForeignTokensAndShortPasswords) {
    // A malformed token answers 400, while one of the right length that was not issued answers
    // 410.
    EXPECT_EQ(get("/api/apps/set_password.php?token=%3Cscript%3E").status, 400);
    EXPECT_EQ(choosePassword(std::string(64, 'a'), "secret").status, 410);
    ASSERT_TRUE(json(get("/api/apps/pass_recovery.php" + statsString() +
                         "&login=" + encryptedQueryValue("demo@example.com")))
                    .HasMember("result"));
    // The token is fresh here, so the refusal is due to the three-character password, and the old
    // password has to survive it.
    EXPECT_EQ(choosePassword(mailedToken("demo@example.com"), "abc").status, 400);
    EXPECT_TRUE(json(login("demo@example.com", "demo")).HasMember("result"));
}

}  // namespace
}  // namespace server_testing
