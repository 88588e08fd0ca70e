/*
 * Checks sign-in, registration, social login, password recovery and sign-out through HTTP requests
 * to a server. The fixture's client carries the session cookie from one request to the next, so a
 * test performs an account action and then fetches a course document, whose "user" member shows
 * whom the server takes to be signed in. Refusals are told apart by error_code, not by HTTP
 * status.
 */
#include "EndpointTest.h"

namespace server_testing {
namespace {

class AccountEndpointsTest : public EndpointTest {
protected:
    // Gives a null document when the reply has no user, so callers test IsObject() to find out
    // whether anyone is signed in.
    rapidjson::Document userOfCourseDocument() {
        rapidjson::Document level = getJson("/api/teacher/get_level.php?level=a1");
        rapidjson::Document user;
        if (level.IsObject() && level.HasMember("user")) {
            // Copies into the new document's own allocator, because the memory of level is freed
            // when this function returns.
            user.CopyFrom(level["user"], user.GetAllocator());
        }
        return user;
    }

    HttpReply registration(const std::string& email, const std::string& captcha) {
        // statsString() has to supply the "?", since everything after it is joined with "&". The
        // e-mail travels encrypted, the captcha as it is.
        return get("/api/auth.php" + statsString() + "&email=" + encryptedQueryValue(email) +
                   "&captcha=" + captcha);
    }

    // The app's social login request (token escaped; signature over the escaped token, the id,
    // the plain e-mail and the salt).
    HttpReply socialLogin(const std::string& network, const std::string& token,
                          const std::string& socialUserId, const std::string& email,
                          const std::string& salt = appSalt()) {
        const std::string escaped = curlEscaped(token);
        std::string path = "/api/auth.php" + statsString() + "&network=" + network +
                           (network == "google" ? "&code=" : "&access_token=") + escaped;
        // An empty id or e-mail leaves its parameter out, and it adds nothing to the signed text
        // either, so both sides still sign the same string.
        if (!socialUserId.empty()) {
            path += "&soc_user_id=" + socialUserId;
        }
        if (!email.empty()) {
            path += "&email=" + encryptedQueryValue(email);
        }
        return get(path + "&sig=" + md5Hex(escaped + socialUserId + email + salt));
    }

    // An empty string means that no error code was found, which is also the case for a reply that
    // is not a JSON object. Tests of a successful social login therefore check the user as well.
    static std::string errorCode(const HttpReply& reply) {
        const auto document = json(reply);
        return document.IsObject() && document.HasMember("error_code") &&
                       document["error_code"].IsString()
                   ? document["error_code"].GetString()
                   : "";
    }
};

TEST_F(AccountEndpointsTest, DemoLearnerLogsInAndCourseDocumentsCarryTheUser) {
    const auto reply = login("demo@example.com", "demo");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(json(reply).HasMember("result"));
    EXPECT_NE(reply.header("set-cookie").find("HttpOnly"), std::string::npos);

    const auto user = userOfCourseDocument();
    ASSERT_TRUE(user.IsObject());
    EXPECT_GT(user["ID"].GetInt(), 0);
    EXPECT_STREQ(user["user_email"].GetString(), "demo@example.com");
    EXPECT_FALSE(user["is_admin"].GetBool());
    EXPECT_FALSE(user["not_confirm"].GetBool());
    EXPECT_EQ(std::string(user["autologintoken"].GetString()).size(), 32u);
    // These members have to be present as strings, whatever they contain; only client_ip has its
    // value checked, below.
    for (const char* stat : {"current_language", "client_ip", "source_name_ua", "source_name_crm",
                             "country", "city", "device"}) {
        SCOPED_TRACE(stat);
        EXPECT_TRUE(user[stat].IsString());
    }
    EXPECT_STREQ(user["client_ip"].GetString(), "127.0.0.1");
}

TEST_F(AccountEndpointsTest, StaffAccountIsAdmin) {
    ASSERT_EQ(login("STAFF@example.com", "staff").status, 200);
    EXPECT_TRUE(userOfCourseDocument()["is_admin"].GetBool());
}

TEST_F(AccountEndpointsTest, WrongCredentialsAnswerAnErrorCodeAndNoSession) {
    // An unknown address, a wrong or empty password and quoted SQL text all get the same code, so
    // the reply does not tell which part was wrong.
    const struct {
        const char* email;
        const char* password;
    } cases[] = {{"demo@example.com", "wrong"},  {"demo@example.com", ""},
                 {"nobody@example.com", "demo"}, {"", ""},
                 {"' OR '1'='1", "' OR '1'='1"}, {"demo@example.com' --", "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email + std::string("/") + c.password);
        const auto reply = login(c.email, c.password);
        EXPECT_EQ(errorCode(reply), "bad_login");
        EXPECT_EQ(reply.header("set-cookie"), "");
    }
    // The client went through all six attempts, and none of them left it with a session.
    EXPECT_FALSE(userOfCourseDocument().IsObject());
}

TEST_F(AccountEndpointsTest, RegistrationErrorCodes) {
    const struct {
        const char* email;
        std::string captcha;
        const char* code;
    } cases[] = {{"new@example.com", "wrong", "bad_captcha"},
                 {"new@example.com", "", "bad_captcha"},
                 {"not an address", appCaptcha(), "bad_email"},
                 {"a@b", appCaptcha(), "bad_email"},
                 {"demo@example.com", appCaptcha(), "email_used"},
                 {"Demo@Example.com", appCaptcha(), "email_used"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email + std::string(" ") + c.captcha);
        EXPECT_EQ(errorCode(registration(c.email, c.captcha)), c.code);
    }
}

TEST_F(AccountEndpointsTest, RegistrationSignsTheNewLearnerInUnconfirmed) {
    const auto reply = registration("new@example.com", appCaptcha());
    EXPECT_FALSE(json(reply).HasMember("error_code"));
    const auto user = userOfCourseDocument();
    ASSERT_TRUE(user.IsObject());
    EXPECT_STREQ(user["user_email"].GetString(), "new@example.com");
    EXPECT_TRUE(user["not_confirm"].GetBool());
    EXPECT_EQ(errorCode(registration("new@example.com", appCaptcha())), "email_used");
    // This request needs a session: after a sign-out it answers without a result, as
    // SiteSignOutEndsTheSessionOnTheServer shows. Here it confirms that registering signed the
    // learner in.
    EXPECT_TRUE(json(get("/api/send_email_user.php")).HasMember("result"));
}

TEST_F(AccountEndpointsTest, SocialLoginWithEmailCreatesTheAccountAndKnowsItAgain) {
    EXPECT_EQ(errorCode(socialLogin("vk", "vk-token", "777", "vk@example.com")), "");
    const int id = userOfCourseDocument()["ID"].GetInt();
    EXPECT_GT(id, 0);

    // Ends the first session, so that the user found afterwards can only come from the second
    // login.
    http_.get(url("/signin?action=logout&redirect_to=/mobauth"));
    // The same social id later, without an e-mail, is the same learner.
    EXPECT_EQ(errorCode(socialLogin("vk", "another-token", "777", "")), "");
    EXPECT_EQ(userOfCourseDocument()["ID"].GetInt(), id);
}

TEST_F(AccountEndpointsTest, SocialLoginErrors) {
    EXPECT_EQ(errorCode(socialLogin("fb", "fb-token", "555", "")), "social_email_not_provided");
    const auto message = json(socialLogin("fb", "fb-token", "555", ""));
    EXPECT_TRUE(message["error_message"].IsString());
    // Only the salt differs from a proper request, so the signature is the sole reason for the
    // refusal.
    EXPECT_EQ(errorCode(socialLogin("vk", "t", "1", "a@example.com", "wrong salt")),
              "bad_signature");
    // An address that has an account is not taken over through an unverified token.
    EXPECT_EQ(errorCode(socialLogin("vk", "t", "2", "demo@example.com")), "email_used");
    // None of the refused logins above may leave a session behind.
    EXPECT_FALSE(userOfCourseDocument().IsObject());
}

TEST_F(AccountEndpointsTest, GoogleCodeIsSignedInItsEscapedForm) {
    // "/" travels as "%2F" and the signature covers that form.
    EXPECT_EQ(errorCode(socialLogin("google", "4/0Ab+cd=", "", "g@example.com")), "");
    EXPECT_TRUE(userOfCourseDocument().IsObject());
}

TEST_F(AccountEndpointsTest, PasswordRecoveryKnowsRegisteredAddressesOnly) {
    const auto known = json(get("/api/apps/pass_recovery.php" + statsString() +
                                "&login=" + encryptedQueryValue("demo@example.com")));
    EXPECT_TRUE(known.HasMember("result"));
    EXPECT_FALSE(known.HasMember("error"));
    const auto unknown = json(get("/api/apps/pass_recovery.php" + statsString() +
                                  "&login=" + encryptedQueryValue("nobody@example.com")));
    EXPECT_TRUE(unknown.HasMember("error"));
}

TEST_F(AccountEndpointsTest, SiteSignOutEndsTheSessionOnTheServer) {
    const auto reply = login("demo@example.com", "demo");
    // Keeps the part before the first ";", the name=value pair that a Cookie header takes, and
    // leaves out attributes such as HttpOnly.
    const std::string cookie =
        reply.header("set-cookie").substr(0, reply.header("set-cookie").find(';'));
    ASSERT_FALSE(cookie.empty());

    const auto signOut = get("/signin?action=logout&redirect_to=/mobauth");
    EXPECT_EQ(signOut.status, 302);
    EXPECT_EQ(signOut.header("location"), "/mobauth");
    // Max-Age=0 tells the client to drop its cookie at once.
    EXPECT_NE(signOut.header("set-cookie").find("Max-Age=0"), std::string::npos);
    EXPECT_FALSE(userOfCourseDocument().IsObject());
    // The old cookie no longer signs anyone in.
    HttpClient replay;
    // A separate client sends the saved cookie by hand, because the usual one has been told to
    // drop it. If sign-out only cleared the cookie on the client, this reply would still carry the
    // user.
    const auto level =
        json(replay.get(url("/api/teacher/get_level.php?level=a1"), {"Cookie: " + cookie}));
    EXPECT_FALSE(level.HasMember("user"));
    EXPECT_EQ(json(get("/api/send_email_user.php")).HasMember("result"), false);
}

TEST_F(AccountEndpointsTest, SignOutRedirectsOnlyWithinTheSite) {
    // "//evil.example/" starts with a slash like a local path, but browsers read it as another
    // host. "%0d%0a" decodes to a line break, which would start a new header line if copied into
    // Location. Every one of these targets falls back to /mobauth.
    for (const char* target : {"//evil.example/", "https://evil.example/", "", "%0d%0aX:1"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(
            get(std::string("/signin?action=logout&redirect_to=") + target).header("location"),
            "/mobauth");
    }
}

}  // namespace
}  // namespace server_testing
