#include <gtest/gtest.h>

#include "api/ApiManager.h"
#include "api/ParametersManager.h"
#include "api/ZintraStringUtils.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"

namespace {

TEST(ParametersManagerTest, PicksTheRuleForThisPlatformAndVersion) {
    struct Case {
        std::string text;
        std::string version;
        std::string expected;
    };
    const std::string mixed = "param(ios,all,5);param(android,3.1.0,2);param(all,all,7)";
    const std::vector<Case> cases = {
        {"43200", "3.1.0", "43200"},
        {"", "3.1.0", ""},
        {mixed, "3.1.0", "2"},
        {mixed, "3.1.1", "7"},
        {"param(android,all,0)", "1.0", "0"},
        {"param(android,all,0)", "", "0"},
        {"param(android,1.0)", "1.0", ""},
        {"param(ios,all,5)", "1.0", ""},
        {"param(android,2.0,1)", "1.0", ""},
        {"param(all,1.0,a);param(android,1.0,b)", "1.0", "a"},
        {"param(android,all,x);param(android,1.0,y)", "1.0", "y"},
        {"param(android,all,4,5)", "1.0", ""},
        {"param(android,all,9", "1.0", "9"},
        {";;param(android,all,3);", "1.0", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + c.version);
        EXPECT_EQ(ParametersManager::getParameterValueForVersion(c.text, c.version), c.expected);
    }
}

TEST(ParametersManagerTest, SplitsKeepingInnerAndLeadingEmptyPieces) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(ParametersManager::getPartedStringBy("a;;b;", ';'), (Pieces{"a", "", "b"}));
    EXPECT_EQ(ParametersManager::getPartedStringBy(";a", ';'), (Pieces{"", "a"}));
    EXPECT_EQ(ParametersManager::getPartedStringBy("", ';'), Pieces{});
    EXPECT_EQ(ParametersManager::getPartedStringBy("abc", ';'), Pieces{"abc"});
    EXPECT_EQ(ParametersManager::getPartedStringBy(";", ';'), Pieces{""});
}

TEST(CacheFileKeyTest, OrdinaryKeysStayAndOthersCannotLeaveTheFolder) {
    struct Case {
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a1", "a1"},
        {"Beginner_2-x", "Beginner_2-x"},
        {"", ""},
        {"../x", "%2E%2E%2Fx"},
        {"a/b", "a%2Fb"},
        {"a\\b", "a%5Cb"},
        {std::string("a\0b", 3), "a%00b"},
        {"100%", "100%25"},
        {"ё", "%D1%91"},
        {"a.b~", "a%2Eb%7E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string encoded = ApiManager::cacheFileKey(c.key);
        EXPECT_EQ(encoded, c.expected);
        EXPECT_EQ(encoded.find_first_of(std::string("/\\\0", 3)), std::string::npos);
        EXPECT_EQ(encoded.find(".."), std::string::npos);
    }
}

TEST(UrlEncodingTest, UrlEncodingKeepsUnreservedCharactersOnly) {
    const struct {
        std::string in;
        std::string want;
    } cases[] = {
        {"a b", "a%20b"},
        {"1+1", "1%2B1"},
        {"я", "%D1%8F"},
        {"A-z._~09", "A-z._~09"},
        {"a&b=c/d?", "a%26b%3Dc%2Fd%3F"},
        {"", ""},
        {"%", "%25"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ZintraStringUtils::getURLEncoded(c.in), c.want);
    }
}

class EncryptionTest : public ::testing::Test {
protected:
    void TearDown() override { engine::BuildSettings::getInstance().clear(); }
};

TEST_F(EncryptionTest, MatchesAes256EcbWithTheDefaultKey) {
    engine::BuildSettings::getInstance().clear();
    struct Case {
        std::string plain;
        std::string base64;
    };
    // Made with: printf '%s' PLAIN | openssl enc -aes-256-ecb -K <hex of the key> | base64
    const std::vector<Case> cases = {
        {"", "9CO3SOPM8nQK5POCy/hohQ=="},
        {"demo", "AAqhA6xC3gB3vwSRyd5JoA=="},
        {"demo@example.com", "kmxjtDe6LfU8Sd6ywIz3QvQjt0jjzPJ0CuTzgsv4aIU="},
        {"0123456789abcdef", "mUV00IX0AhpF2K9cZuoCufQjt0jjzPJ0CuTzgsv4aIU="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(ZintraStringUtils::getBase64Encrypted(c.plain), c.base64);
        std::vector<uint8_t> cipher;
        ZintraStringUtils::encrypt(c.plain, cipher);
        EXPECT_EQ(cipher.size(), (c.plain.size() / 16 + 1) * 16);
    }
}

TEST_F(EncryptionTest, KeyIsTheSettingAndNeverLogged) {
    const std::string key = "0123456789ABCDEF0123456789ABCDEF";
    engine::BuildSettings::getInstance().set("encryption_key", key);
    engine::LogCapture log;
    EXPECT_NE(ZintraStringUtils::getBase64Encrypted("demo"), "AAqhA6xC3gB3vwSRyd5JoA==");
    engine::BuildSettings::getInstance().set("encryption_key", "short");
    EXPECT_EQ(ZintraStringUtils::getBase64Encrypted("").size(), 24u);
    EXPECT_FALSE(log.containsFragment(key));
    EXPECT_FALSE(log.containsFragment("short"));
}

TEST(Base64Test, EncodesTheStandardVectors) {
    struct Case {
        std::string plain;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(
            ZintraStringUtils::base64Encode(std::vector<uint8_t>(c.plain.begin(), c.plain.end())),
            c.encoded);
    }
}

}  // namespace
