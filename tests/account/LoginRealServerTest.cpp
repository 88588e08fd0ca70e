/*
 * Runs the login manager against a server process, so that both ends of the protocol have to
 * agree. A login takes two steps here: a start call ends in an Outcome, which says only how the
 * request went, and completeLogin then refreshes the user and shows whether there is a session.
 * Each fixture starts its own server and points the app at it before the first request. The later
 * fixtures make the server fail or stall and expect one error per request.
 */
#include <gtest/gtest.h>

#include "FaultyServer.h"
#include "LoginTestEnvironment.h"
#include "support/ServerProcess.h"

namespace {

using Reason = ZintraLoginManager::ErrorReason;

// The login protocol against the real reference server and its seeded accounts.
class LoginRealServerTest : public LoginTestEnvironment {
protected:
    void SetUp() override {
        LoginTestEnvironment::SetUp();
        // A fatal failure in SetUp keeps the test's body from running, so no test waits on a
        // server that did not start.
        ASSERT_TRUE(server.ok()) << server.error();
        useServer(server.url());
    }

    // completeLogin to its end: true when it reported a signed-in user.
    bool complete(const std::string& event) {
        // 0 while waiting, 1 for success and -1 for error. The callbacks write to this local by
        // reference, so the function must not return before one of them has run.
        int result = 0;
        ZintraLoginManager::completeLogin(
            event, [&] { result = 1; }, [&] { result = -1; });
        EXPECT_TRUE(testing_support::runMainThreadUntil([&] { return result != 0; }));
        return result == 1;
    }

    Outcome emailLogin(const std::string& email, const std::string& password) {
        Outcome outcome;
        // The manager gets the address of this local, so the wait below has to end before the
        // outcome is returned.
        manager()->startEmailLogin(email, password, &outcome, &Outcome::success, &outcome,
                                   &Outcome::error);
        EXPECT_TRUE(waitFor(outcome));
        return outcome;
    }

    // Declared before the server, because members are built in order and destroyed in reverse: the
    // folder is there when the process starts and is removed only after the process is gone.
    testing_support::TempDir serverDir;
    testing_support::ServerProcess server{serverDir.path()};
};

TEST_F(LoginRealServerTest, EmailLoginWithTheRightPasswordSignsInAndBringsTheUser) {
    const Outcome outcome = emailLogin("demo@example.com", "demo");
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_TRUE(outcome.errors.empty());

    EXPECT_TRUE(complete("analytics_login"));
    auto* api = ApiManager::getInstance();
    // An ID of -1 stands for nobody signed in; the sign-out test expects it back.
    EXPECT_NE(api->userInfo.ID, -1);
    EXPECT_EQ(api->userInfo.user_email, "demo@example.com");
    EXPECT_FALSE(api->getCoursePreviews().empty());
    EXPECT_TRUE(engine::SettingsStore::getInstance().getBool("empty_scene_shown", false));
    // One login flushes the cookies once and reports one event, named by the text given to
    // complete.
    EXPECT_EQ(scripted.callsNamed("flushCookies").size(), 1u);
    ASSERT_EQ(scripted.callsNamed("sendEvent").size(), 1u);
    EXPECT_EQ(scripted.callsNamed("sendEvent")[0].args,
              std::vector<std::string>{"analytics_login"});
}

TEST_F(LoginRealServerTest, RefusedEmailLoginsEndInTheErrorCallback) {
    struct Case {
        const char* email;
        const char* password;
    };
    // A wrong password, an unknown address and an empty password end alike, so the reason does not
    // tell which part was wrong.
    for (const Case& c : {Case{"demo@example.com", "wrong"}, Case{"nobody@example.com", "demo"},
                          Case{"demo@example.com", ""}}) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password);
        const Outcome outcome = emailLogin(c.email, c.password);
        EXPECT_EQ(outcome.successes, 0);
        EXPECT_EQ(outcome.errors, std::vector<int>{Reason::kRefused});
    }
    // No session: the refresh finds nobody.
    EXPECT_FALSE(complete("analytics_login"));
    // Checked after all three attempts, so none of them may have left a user behind.
    EXPECT_EQ(ApiManager::getInstance()->userInfo.ID, -1);
}

TEST_F(LoginRealServerTest, RegistrationOutcomes) {
    struct Case {
        const char* email;
        const char* captcha;  // the setting; null keeps the shipped default
        int reason;           // -1: success
    };
    // The first case makes the account that the end of the test looks for. The refused ones after
    // it must not disturb its session, so a second successful case would change what the last
    // check finds.
    const Case cases[] = {
        {"new.learner@example.com", nullptr, -1},
        {"demo@example.com", nullptr, Reason::kEmailUsed},
        {"other.learner@example.com", "lynx", Reason::kBadCaptcha},
        {"no-dot@example", nullptr, Reason::kBadEmail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        if (c.captcha != nullptr) {
            engine::BuildSettings::getInstance().set("captcha_answer", c.captcha);
        }
        Outcome outcome;
        manager()->startRegister(c.email, &outcome, &Outcome::success, &outcome, &Outcome::error);
        ASSERT_TRUE(waitFor(outcome));
        if (c.reason == -1) {
            EXPECT_EQ(outcome.successes, 1);
            EXPECT_TRUE(outcome.errors.empty());
        } else {
            EXPECT_EQ(outcome.errors, std::vector<int>{c.reason});
        }
        // Undoes the wrong answer of the third case, so that the fourth is refused for its address
        // and not for the captcha. The value has to stay the same as the shipped default.
        engine::BuildSettings::getInstance().set("captcha_answer", "zebra");
    }
    // The registration gave a session: the new learner is signed in.
    EXPECT_TRUE(complete("analytics_registration"));
    EXPECT_EQ(ApiManager::getInstance()->userInfo.user_email, "new.learner@example.com");
}

TEST_F(LoginRealServerTest, PasswordRecoveryForAKnownAndAnUnknownAddress) {
    struct Case {
        const char* email;
        bool known;
    };
    for (const Case& c : {Case{"demo@example.com", true}, Case{"nobody@example.com", false}}) {
        SCOPED_TRACE(c.email);
        Outcome outcome;
        manager()->rememberPassword(c.email, &outcome, &Outcome::success, &outcome,
                                    &Outcome::error);
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.successes, c.known ? 1 : 0);
        // An unknown address is reported as a refusal, so the caller can tell it from a server
        // that gave no answer.
        EXPECT_EQ(outcome.errors,
                  c.known ? std::vector<int>{} : std::vector<int>{Reason::kRefused});
    }
}

// Each network through the scripted host's sign-in, then the server: a signature the server
// checks, an identity it knows or creates.
TEST_F(LoginRealServerTest, SocialSignInForEachNetwork) {
    struct Case {
        host::SocialNetwork network;
        SocialHelper::SocialType type;
        std::vector<std::string> answer;
        bool signedIn;          // the server gave a session
        bool emailNotProvided;  // the server's message was shown
    };
    // The tokens and the id hold "/", "+", "=" and spaces, so app and server have to escape them
    // in the same way for the signatures to match.
    const Case cases[] = {
        // New identities without an e-mail: no session, the server says why.
        {host::SocialNetwork::Facebook, SocialHelper::Facebook, {"fb/token", "1001"}, false, true},
        {host::SocialNetwork::Google, SocialHelper::Google, {"4/0Ab code"}, false, true},
        // A new identity with an e-mail: a new account and its session (last: it stays).
        {host::SocialNetwork::VK,
         SocialHelper::VK,
         {"vk token+/=", "vk id 7", "vk@example.com"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Drops the messages of the case before, so that the count of one below belongs to this
        // case.
        messages.clear();
        scripted.setLoginAnswer(c.network, c.answer);
        Outcome outcome;
        manager()->startSocialLogin(c.type, &outcome, &Outcome::success, &outcome, &Outcome::error);
        ASSERT_TRUE(waitFor(outcome));
        // Whatever the server said, a reply that arrived counts as the protocol's success.
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_TRUE(outcome.errors.empty());
        if (c.emailNotProvided) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, "Ошибка");
            // Only a part of the server's text is checked, which leaves its wording free to
            // change.
            EXPECT_NE(messages[0].text.find("e-mail"), std::string::npos);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // This is the real test of the login: the outcome is a success in all three cases, but
        // only the one with an address gives a session.
        EXPECT_EQ(complete("analytics_login_social"), c.signedIn);
        EXPECT_EQ(ApiManager::getInstance()->userInfo.ID != -1, c.signedIn);
    }
}

TEST_F(LoginRealServerTest, HostSignInFailureEndsInTheSocialErrorCallback) {
    // Without a scripted answer the host's sign-in fails, and the failure arrives as kRefused,
    // like a refusal by the server.
    scripted.clearLoginAnswer(host::SocialNetwork::VK);
    Outcome outcome;
    manager()->startSocialLogin(SocialHelper::VK, &outcome, &Outcome::success, &outcome,
                                &Outcome::error);
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.errors, std::vector<int>{Reason::kRefused});
    // Apple has no helper here: it fails at once.
    Outcome apple;
    manager()->startSocialLogin(SocialHelper::Apple, &apple, &Outcome::success, &apple,
                                &Outcome::error);
    // There is no wait before this check: the error must already be recorded when startSocialLogin
    // returns.
    EXPECT_EQ(apple.errors, std::vector<int>{Reason::kRefused});
}

TEST_F(LoginRealServerTest, SignOutClearsTheUserTheCachesAndTheSocialSessions) {
    // These are ASSERTs because the checks after the logout would prove nothing if nobody had been
    // signed in. The same holds for the cache folder, which has to exist before its removal can be
    // seen.
    ASSERT_EQ(emailLogin("demo@example.com", "demo").successes, 1);
    ASSERT_TRUE(complete("analytics_login"));
    auto* api = ApiManager::getInstance();
    ASSERT_TRUE(engine::FileSystem::getInstance().isDirectoryExist(api->getCacheDirectory()));
    // Forgets the calls made by the login, so that the counts below are those of the logout alone.
    scripted.clearCalls();

    api->logout();
    EXPECT_EQ(api->userInfo.ID, -1);
    EXPECT_TRUE(api->getCoursePreviews().empty());
    EXPECT_FALSE(engine::FileSystem::getInstance().isDirectoryExist(api->getCacheDirectory()));
    EXPECT_FALSE(engine::SettingsStore::getInstance().hasKey("empty_scene_shown"));
    const auto logouts = scripted.callsNamed("logout");
    // Exactly two networks are signed out, Facebook before VK; a change in number or order fails
    // here.
    ASSERT_EQ(logouts.size(), 2u);
    EXPECT_EQ(logouts[0].args, std::vector<std::string>{"facebook"});
    EXPECT_EQ(logouts[1].args, std::vector<std::string>{"vk"});
    EXPECT_EQ(scripted.callsNamed("clearCookies").size(), 1u);
}

// The server misbehaves on every sign-in path: each request still ends in its error callback.
class LoginFaultTest : public LoginTestEnvironment,
                       public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        LoginTestEnvironment::SetUp();
        ASSERT_TRUE(faulty.server.ok()) << faulty.server.error();
        useServer(faulty.server.url());
    }

    // Built from the test's parameter: "drop=1" becomes
    // "auth.php:drop=1;pass_recovery.php:drop=1", which covers the paths of all four requests
    // below.
    FaultyServer faulty{GetParam()};
};

TEST_P(LoginFaultTest, EveryRequestEndsInItsErrorCallback) {
    // The host's own sign-in succeeds, so the social request gets as far as the server and fails
    // there.
    scripted.setLoginAnswer(host::SocialNetwork::VK, {"token", "42", "vk@example.com"});
    using Start = std::function<void(Outcome&)>;
    const std::pair<const char*, Start> requests[] = {
        {"e-mail",
         [&](Outcome& o) {
             manager()->startEmailLogin("demo@example.com", "demo", &o, &Outcome::success, &o,
                                        &Outcome::error);
         }},
        {"registration",
         [&](Outcome& o) {
             manager()->startRegister("fault@example.com", &o, &Outcome::success, &o,
                                      &Outcome::error);
         }},
        {"recovery",
         [&](Outcome& o) {
             manager()->rememberPassword("demo@example.com", &o, &Outcome::success, &o,
                                         &Outcome::error);
         }},
        {"social",
         [&](Outcome& o) {
             manager()->startSocialLogin(SocialHelper::VK, &o, &Outcome::success, &o,
                                         &Outcome::error);
         }},
    };
    for (const auto& [name, start] : requests) {
        SCOPED_TRACE(name);
        // A new outcome for each request, so the counts below start from zero.
        Outcome outcome;
        start(outcome);
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.successes, 0);
        // All four faults give the same reason, since none of them leaves a reply that can be
        // read. A refusal would need a well-formed answer from the server.
        EXPECT_EQ(outcome.errors, std::vector<int>{ZintraLoginManager::kNoAnswer});
    }
}

// A server that does not answer: the HTTP client's read time-out ends the request.
class LoginTimeoutTest : public LoginTestEnvironment {
protected:
    testing_support::TempDir serverDir;
    // The delay has to be longer than the read time-out set in the test, or the reply would still
    // arrive in time.
    testing_support::ServerProcess server{serverDir.path(), {"--faults", "auth.php:delay=5000"}};
};

TEST_F(LoginTimeoutTest, ARequestWithoutAnAnswerEndsAtTheReadTimeout) {
    ASSERT_TRUE(server.ok()) << server.error();
    useServer(server.url());
    // Set on the shared client before the request starts, so that the request runs under the short
    // limit.
    engine::HttpClient::getInstance().setTimeoutForRead(1);
    Outcome outcome;
    manager()->startEmailLogin("demo@example.com", "demo", &outcome, &Outcome::success, &outcome,
                               &Outcome::error);
    ASSERT_TRUE(waitFor(outcome));
    // A time-out gives the same reason as a broken reply, so callers need no case of their own for
    // it.
    EXPECT_EQ(outcome.errors, std::vector<int>{ZintraLoginManager::kNoAnswer});
}

// Test names may hold only letters, digits and underscores, so faultName cuts "error=1" to
// "error".
INSTANTIATE_TEST_SUITE_P(Faults, LoginFaultTest, signInFaults(), faultName);

}  // namespace
