/*
 * Checks what the login manager puts on the wire and how it takes unusual answers. A scripted
 * server records each request; received starts one, waits for its end and hands the recorded line
 * to Query, which splits it but keeps the values escaped, so that a test can check the escaping as
 * well as the meaning. The later tests turn this round and script the reply, then look at the
 * outcome. The MD5 cases at the end need no server.
 */
#include <gtest/gtest.h>

#include <map>

#include "LoginTestEnvironment.h"
#include "ScriptedServer.h"
#include "account/MD5.h"
#include "server/core/Crypto.h"

namespace {

// The encrypted values must open with this key; decrypted uses it in the server's place.
const char* const kKey = "Rk4TbW9pLm2QzHs7Vd6NcJx3Ya8Ge5Uq";
// Ends the text that is hashed for the signature of a social login.
const char* const kSalt = "q7Wm2Zt9Lx4Vb8Np1Rc6Hs3Kd5Jf0Gy7Ue2Ta9Mw4Xo6Ei1Sb8Qn3Ld5Pz0Vr7Ck";
// Six parameters, the number that Query::stats puts together again; a change here needs the limit
// there changed too.
const char* const kStats =
    "app_id=teacher&platform=android&app_version=2.5.1&device_type=phone&app=teacher&version=2.5.1";

// One received query: the path, the raw (still escaped) values in order, and the decoder.
struct Query {
    std::string path;
    // A list and not a map, because the tests check the order: the statistics come first and the
    // signature last.
    std::vector<std::pair<std::string, std::string>> raw;

    static std::string unescape(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // Needs two characters after the "%"; a shorter rest is kept as text. "%2F" adds "/"
            // and moves i by 2, and the loop's own step passes the third character. A "+" stays a
            // plus and does not become a space.
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    static Query parse(const std::string& request) {
        Query query;
        // "/p?a=1&b" gives the path "/p" and the pairs a="1" and b="". Without a "?" the whole
        // request is the path and there are no pairs.
        const auto mark = request.find('?');
        query.path = request.substr(0, mark);
        std::string rest = mark == std::string::npos ? "" : request.substr(mark + 1);
        while (!rest.empty()) {
            const auto amp = rest.find('&');
            const std::string pair = rest.substr(0, amp);
            const auto eq = pair.find('=');
            // Splits at the first "=", so "a=b=c" gives the value "b=c".
            query.raw.emplace_back(pair.substr(0, eq),
                                   eq == std::string::npos ? "" : pair.substr(eq + 1));
            // npos + 1 wraps to 0, so without this check the last pair would be read again without
            // end.
            rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
        }
        return query;
    }
    bool has(const std::string& name) const {
        for (const auto& [key, value] : raw) {
            if (key == name) {
                return true;
            }
        }
        return false;
    }
    // Gives the first value of a repeated name, and "" both for a missing name and for an empty
    // value; has tells these two apart.
    std::string rawValue(const std::string& name) const {
        for (const auto& [key, value] : raw) {
            if (key == name) {
                return value;
            }
        }
        return "";
    }
    std::string value(const std::string& name) const { return unescape(rawValue(name)); }
    // The value as the server reads it: Base64 of AES-256-ECB, decrypted.
    std::string decrypted(const std::string& name) const {
        // The escapes are undone first, since the cipher text is Base64. A failure gives a
        // readable text that matches no expected value, so it shows up in the test's message.
        return server::decryptQueryValue(value(name), kKey).value_or("(not decryptable)");
    }
    // The common statistics part, in order, as the query starts.
    std::string stats() const {
        std::string text;
        // Joins the raw values, so an escaped character here would differ from kStats. A shorter
        // query gives a shorter text, which fails the comparison.
        for (size_t i = 0; i < raw.size() && i < 6; ++i) {
            text += (i ? "&" : "") + raw[i].first + "=" + raw[i].second;
        }
        return text;
    }
};

// The exact queries the login protocol sends, as a scripted server receives them.
class LoginQueryTest : public LoginTestEnvironment {
protected:
    void SetUp() override {
        LoginTestEnvironment::SetUp();
        useServer(server.baseUrl());
        // Both paths get a standing answer, so the tests of queries need not care about replies.
        server.setReply("/api/auth.php", R"({"result":true})");
        server.setReply("/api/apps/pass_recovery.php", R"({"result":true})");
    }

    // Runs one request to its end and returns the query the server got.
    Query received(const std::function<void(Outcome&)>& start) {
        // Forgets earlier requests, so that a test can call this several times and still expect
        // exactly one. The manager holds the address of the local outcome, so the wait has to come
        // before the return.
        server.clearRequests();
        Outcome outcome;
        start(outcome);
        EXPECT_TRUE(waitFor(outcome));
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? Query() : Query::parse(requests.back());
    }

    Query social(host::SocialNetwork network, std::vector<std::string> answer) {
        scripted.setLoginAnswer(network, std::move(answer));
        // Goes by number, so both enums must give a network the same value.
        const auto type = static_cast<SocialHelper::SocialType>(static_cast<int>(network));
        return received([&](Outcome& o) {
            manager()->startSocialLogin(type, &o, &Outcome::success, &o, &Outcome::error);
        });
    }

    ScriptedServer server;
};

TEST_F(LoginQueryTest, EmailLoginSendsEncryptedEmailAndPassword) {
    const Query q = received([&](Outcome& o) {
        // The "+", the space and the Cyrillic letters would not survive a query that skipped the
        // encryption or the escaping.
        manager()->startEmailLogin("demo+1@example.com", "пароль 1", &o, &Outcome::success, &o,
                                   &Outcome::error);
    });
    EXPECT_EQ(q.path, "/api/auth.php");
    EXPECT_EQ(q.stats(), kStats);
    EXPECT_EQ(q.decrypted("email"), "demo+1@example.com");
    EXPECT_EQ(q.decrypted("password"), "пароль 1");
    // Base64's "+", "/" and "=" travel escaped.
    EXPECT_EQ(q.rawValue("email").find_first_of("+/="), std::string::npos);
}

TEST_F(LoginQueryTest, RegistrationAndRecoveryQueries) {
    // A value set by the test shows that the query carries the setting. It is read back with
    // value, because the captcha travels escaped but not encrypted.
    engine::BuildSettings::getInstance().set("captcha_answer", "lynx");
    const Query registration = received([&](Outcome& o) {
        manager()->startRegister("new@example.com", &o, &Outcome::success, &o, &Outcome::error);
    });
    EXPECT_EQ(registration.path, "/api/auth.php");
    EXPECT_EQ(registration.stats(), kStats);
    EXPECT_EQ(registration.decrypted("email"), "new@example.com");
    EXPECT_EQ(registration.value("captcha"), "lynx");
    EXPECT_FALSE(registration.has("password"));

    const Query recovery = received([&](Outcome& o) {
        manager()->rememberPassword("demo@example.com", &o, &Outcome::success, &o, &Outcome::error);
    });
    EXPECT_EQ(recovery.path, "/api/apps/pass_recovery.php");
    EXPECT_EQ(recovery.stats(), kStats);
    // Recovery sends the address as "login", where the other two requests call it "email".
    EXPECT_EQ(recovery.decrypted("login"), "demo@example.com");
}

TEST_F(LoginQueryTest, SocialQueriesAndTheirSignatures) {
    struct Case {
        host::SocialNetwork network;
        std::vector<std::string> answer;
        const char* name;
        const char* tokenParameter;
        // What the query should carry; an empty userId or email means that the parameter must be
        // absent.
        std::string token, userId, email;
    };
    const Case cases[] = {
        {host::SocialNetwork::Facebook,
         {"fb token", "1001"},
         "fb",
         "access_token",
         "fb token",
         "1001",
         ""},
        // Without an e-mail neither "&email=" nor an address in the signature.
        {host::SocialNetwork::VK, {"vk-token", "7"}, "vk", "access_token", "vk-token", "7", ""},
        {host::SocialNetwork::VK,
         {"vk-token", "id&x=1", "vk@example.com"},
         "vk",
         "access_token",
         "vk-token",
         "id&x=1",
         "vk@example.com"},
        // A code with "/" travels as "%2F"; the signature covers the escaped form.
        {host::SocialNetwork::Google, {"4/0Ab+c"}, "google", "code", "4/0Ab+c", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.token);
        const Query q = social(c.network, c.answer);
        EXPECT_EQ(q.path, "/api/auth.php");
        EXPECT_EQ(q.stats(), kStats);
        EXPECT_EQ(q.value("network"), c.name);
        const std::string escaped = server::curlEscape(c.token);
        EXPECT_EQ(q.rawValue(c.tokenParameter), escaped);
        // Checked apart from the value, because value gives "" for a missing parameter too.
        EXPECT_EQ(q.has("soc_user_id"), !c.userId.empty());
        // The id is escaped in the URL, so "&" cannot add a parameter; the server reads it raw.
        EXPECT_EQ(q.value("soc_user_id"), c.userId);
        // Sent unescaped, "id&x=1" would be split into soc_user_id=id and x=1, and this would find
        // the x.
        EXPECT_FALSE(q.has("x"));
        EXPECT_EQ(q.has("email"), !c.email.empty());
        if (!c.email.empty()) {
            EXPECT_EQ(q.decrypted("email"), c.email);
        }
        // Only the token goes in escaped; the id and the address go in as they are. For the Google
        // case the hashed text is "4%2F0Ab%2Bc" followed by the salt, as its id and address are
        // empty.
        EXPECT_EQ(q.value("sig"), server::md5Hex(escaped + c.userId + c.email + kSalt));
        EXPECT_EQ(q.raw.back().first, "sig");
    }
    // Written out by hand, so that the escaped form does not rest on curlEscape alone, which gave
    // the expected value in the loop.
    const Query google = social(host::SocialNetwork::Google, {"4/0Ab+c"});
    EXPECT_EQ(google.rawValue("code"), "4%2F0Ab%2Bc");
}

// Replies the reference server never sends, and how each ends.
TEST_F(LoginQueryTest, RepliesOutsideTheProtocol) {
    using Reason = ZintraLoginManager::ErrorReason;
    struct Case {
        const char* what;
        const char* path;
        ScriptedServer::Reply reply;
        int reason;  // -1: success
    };
    // An error key counts by being there, whatever its value: error_code 0 and a null error are
    // both refusals. Valid JSON that is no object has no such key and passes as success. An empty
    // or broken body is no answer, and so is a 400, even though its body names an error.
    // Registration reports a code it does not know as kUnknownError.
    const Case cases[] = {
        {"e-mail", "/api/auth.php", {200, R"({"error_code": 0})"}, Reason::kRefused},
        {"e-mail", "/api/auth.php", {200, R"(["not an object"])"}, -1},
        {"e-mail", "/api/auth.php", {200, ""}, Reason::kNoAnswer},
        {"registration",
         "/api/auth.php",
         {200, R"({"error_code":"banned"})"},
         Reason::kUnknownError},
        {"registration", "/api/auth.php", {200, R"({"error_code":7})"}, Reason::kUnknownError},
        {"registration",
         "/api/auth.php",
         {400, R"({"error_code":"bad_request"})"},
         Reason::kNoAnswer},
        {"recovery", "/api/apps/pass_recovery.php", {200, R"({"error":null})"}, Reason::kRefused},
        {"recovery", "/api/apps/pass_recovery.php", {200, "{broken"}, Reason::kNoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.reply.body);
        // Put in the queue before the request starts, so that this request takes it and not the
        // standing answer from SetUp.
        server.queueReply(c.path, c.reply);
        const std::string what = c.what;
        Outcome outcome;
        if (what == "e-mail") {
            manager()->startEmailLogin("a@b.cd", "p", &outcome, &Outcome::success, &outcome,
                                       &Outcome::error);
        } else if (what == "registration") {
            manager()->startRegister("a@b.cd", &outcome, &Outcome::success, &outcome,
                                     &Outcome::error);
        } else {
            manager()->rememberPassword("a@b.cd", &outcome, &Outcome::success, &outcome,
                                        &Outcome::error);
        }
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.successes, c.reason == -1 ? 1 : 0);
        // Comparing the whole list also catches an error that is reported twice.
        EXPECT_EQ(outcome.errors, c.reason == -1 ? std::vector<int>{} : std::vector<int>{c.reason});
    }
}

TEST_F(LoginQueryTest, ALateReplyReachesNoEmptiedSlot) {
    Outcome outcome;
    manager()->startEmailLogin("a@b.cd", "p", &outcome, &Outcome::success, &outcome,
                               &Outcome::error);
    // Empties the slots while the request is still on its way, so its reply finds no one to call.
    manager()->resetAllCallbacks();
    // The first request must have reached the server before the second starts, or their order
    // would not be certain.
    EXPECT_TRUE(testing_support::runMainThreadUntil([&] { return server.requestCount() == 1; }));
    // The reply is delivered and handled; nothing may reach the outcome. A second request's
    // reply tells when the first one has been handled (the queue runs them in order).
    Outcome second;
    manager()->rememberPassword("a@b.cd", &second, &Outcome::success, &second, &Outcome::error);
    ASSERT_TRUE(waitFor(second));
    // Neither callback has run, though the first reply has been handled by now.
    EXPECT_FALSE(outcome.done());
}

TEST(MD5Test, DigestsOfRfc1321) {
    const std::map<std::string, std::string> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The 80 digits are longer than MD5's block of 64 bytes, so that case also covers input that
    // spans blocks.
    for (const auto& [text, digest] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(md5(text), digest);
    }
    MD5 parts;
    // There is no digest before finalize, and after it update changes nothing: "more" leaves the
    // digest as it was. The two pieces must hash like the whole "message digest" in the table.
    EXPECT_EQ(parts.hexdigest(), "");
    parts.update("message ");
    parts.update("digest");
    EXPECT_EQ(parts.finalize().hexdigest(), "f96b697d7cb7938d525a2f31aaf161d0");
    parts.update("more");
    EXPECT_EQ(parts.hexdigest(), "f96b697d7cb7938d525a2f31aaf161d0");
}

}  // namespace
