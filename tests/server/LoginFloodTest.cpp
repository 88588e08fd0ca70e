#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ServerTestSupport.h"
#include "support/ServerProcess.h"

namespace server_testing {
namespace {

using Clock = std::chrono::steady_clock;

class LoginFloodTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(server_.ok()) << server_.error(); }

    // An e-mail login as the app sends it, from the loopback address `client`.
    HttpReply login(const std::string& client, const std::string& email,
                    const std::string& password) {
        // A new client for each attempt, so no cookie or open connection carries over and the
        // source address is set before it connects.
        HttpClient http;
        http.setSourceAddress(client);
        return http.get(server_.url() + "/api/auth.php" + statsString() + "&email=" +
                        encryptedQueryValue(email) + "&password=" + encryptedQueryValue(password));
    }
    static bool signedIn(const HttpReply& reply) {
        return reply.status == 200 && reply.body == R"({"result":true})";
    }
    static bool refused(const HttpReply& reply) {
        return reply.status == 429 && !reply.header("retry-after").empty() &&
               reply.body.find("\"error_code\":\"too_many_attempts\"") != std::string::npos;
    }

    CourseFixture course_;
    testing_support::TempDir data_;
    // Declared last because it uses both directories: it starts after they exist and is destroyed
    // before they are removed.
    testing_support::ServerProcess server_{data_.path(), {"--content", course_.root()}};
};

TEST_F(LoginFloodTest, WrongPasswordsShutTheAccountOutForTheClientsThatGuessed) {
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(login("127.0.0.2", "demo@example.com", "guess" + std::to_string(i))
                          .body.find("bad_login") != std::string::npos,
                  true);
    }
    // Even the right password waits now from the guessing client...
    EXPECT_TRUE(refused(login("127.0.0.2", "demo@example.com", "demo")));
    EXPECT_TRUE(signedIn(login("127.0.0.2", "staff@example.com", "staff")));
    // ...while the owner, from a client that has not failed, signs in.
    EXPECT_TRUE(signedIn(login("127.0.0.3", "Demo@Example.com", "demo")));
}

TEST_F(LoginFloodTest, PasswordChecksOfTheWholeServerHaveABudget) {
    // One check a second in all, each from a new client address for a new account, as a
    // spraying attack sends them: beyond the budget sign-ins are refused unchecked.
    testing_support::ServerProcess budgeted(
        data_.path() + "budget-",
        {"--content", course_.root(), "--set", "server_password_checks_per_second=1", "--set",
         "server_password_iterations=1"});
    ASSERT_TRUE(budgeted.ok()) << budgeted.error();
    int checked = 0;
    int refusedCount = 0;
    for (int i = 0; i < 20; ++i) {
        HttpClient http;
        http.setSourceAddress("127.0.2." + std::to_string(i + 1));
        const auto reply =
            http.get(budgeted.url() + "/api/auth.php" + statsString() +
                     "&email=" + encryptedQueryValue("spray" + std::to_string(i) + "@example.com") +
                     "&password=" + encryptedQueryValue("x"));
        checked += reply.body.find("bad_login") != std::string::npos ? 1 : 0;
        refusedCount += refused(reply) ? 1 : 0;
    }
    EXPECT_GE(checked, 1);
    EXPECT_GE(refusedCount, 1);
    EXPECT_EQ(checked + refusedCount, 20);
}

TEST_F(LoginFloodTest, OneClientTryingManyAccountsIsShutOut) {
    // Each name is tried once, so no single account collects failures; what adds up is the count
    // for the client's address.
    for (int i = 0; i < 21; ++i) {
        login("127.0.0.4", "probe" + std::to_string(i) + "@example.com", "x");
    }
    EXPECT_TRUE(refused(login("127.0.0.4", "staff@example.com", "staff")));
    EXPECT_TRUE(signedIn(login("127.0.0.5", "staff@example.com", "staff")));
}

// The reply's time must not tell whether an address has an account: medians of alternating
// attempts, compared in one run with a wide margin (without equal work they differ 70-fold).
TEST_F(LoginFloodTest, UnknownAddressesCostAsMuchAsKnownOnes) {
    std::vector<double> known;
    std::vector<double> unknown;
    for (int i = 0; i < 4; ++i) {
        // Known and unknown take turns so that a change in machine load affects both. The unknown
        // name changes with i, and the four failures per kind draw no lockout, as the bad_login
        // check confirms.
        for (const bool isKnown : {true, false}) {
            const auto start = Clock::now();
            const auto reply =
                login("127.0.0.6",
                      isKnown ? "demo@example.com" : "nobody" + std::to_string(i) + "@example.com",
                      "wrong");
            ASSERT_NE(reply.body.find("bad_login"), std::string::npos) << reply.body;
            (isKnown ? known : unknown)
                .push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    std::sort(known.begin(), known.end());
    std::sort(unknown.begin(), unknown.end());
    // Of four sorted samples, [1] and [2] are the two middle ones. If the known address took 100
    // ms, the unknown one would have to take more than 40 ms; a 70-fold gap would leave it near
    // 1.4 ms.
    EXPECT_GT(unknown[2], known[1] * 0.4)
        << "known " << known[1] << " s, unknown " << unknown[2] << " s";
}

}  // namespace
}  // namespace server_testing
