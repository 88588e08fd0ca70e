/*
 * Checks the server's crypto helpers, mostly against counterparts in the test support code: text
 * encrypted there must decrypt on the server, and the server's own encryption must give the same
 * Base64. The tests share no state, and those that decrypt take the key from appKey(). The others
 * cover malformed input, URL escaping, hashes, random text and string comparison.
 */
#include "server/core/Crypto.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ServerTestSupport.h"

namespace {

using server_testing::base64Encrypted;

TEST(CryptoTest, DecryptsWhatTheAppEncrypts) {
    const std::string key = server_testing::appKey();
    // The lengths probe the 16-byte block edge: nothing, exactly one block (the address), a part
    // block of multi-byte text, and two blocks plus one byte.
    for (const std::string& plain : {std::string(), std::string("demo@example.com"),
                                     std::string("пароль"), std::string(33, 'x')}) {
        SCOPED_TRACE(plain);
        const auto decrypted = server::decryptQueryValue(base64Encrypted(plain), key);
        ASSERT_TRUE(decrypted.has_value());
        EXPECT_EQ(*decrypted, plain);
        EXPECT_EQ(server::base64Encode(*server::aes256EcbEncrypt(plain, key)),
                  base64Encrypted(plain));
    }
}

TEST(CryptoTest, EmptyTextEncryptsToOneBlock) {
    const std::string text = base64Encrypted("");
    // One 16-byte block is five groups of three bytes, giving 20 characters, and one last byte,
    // giving two characters and "==".
    EXPECT_EQ(text.size(), 24u);
    EXPECT_EQ(text.substr(22), "==");
}

TEST(CryptoTest, RejectsValuesThatAreNotOurCipher) {
    const std::string key = server_testing::appKey();
    // The last value decodes to a whole 16-byte block, so the checks on text and length pass and
    // the padding check has to reject it.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {{"", "empty"},
                 {"abc", "not a multiple of four"},
                 {"!!!!", "outside the alphabet"},
                 {"YWJj", "not a whole block"},
                 {"A=AA", "padding in the middle"},
                 {"AAAAAAAAAAAAAAAAAAAAAA==", "bad padding after decryption"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(server::decryptQueryValue(c.text, key).has_value());
    }
    EXPECT_FALSE(server::aes256EcbEncrypt("x", "short key").has_value());
}

TEST(CryptoTest, ReadsASpaceAsPlusInBase64) {
    const std::string key = server_testing::appKey();
    // Starts empty, so the search loop runs at least once.
    std::string text;
    std::string plain;
    // Find a value whose cipher text holds a "+", as a query decoder may turn it into " ".
    for (int i = 0; text.find('+') == std::string::npos; ++i) {
        plain = "user" + std::to_string(i) + "@example.com";
        text = base64Encrypted(plain);
    }
    std::replace(text.begin(), text.end(), '+', ' ');
    EXPECT_EQ(server::decryptQueryValue(text, key).value_or(""), plain);
}

TEST(CryptoTest, EscapesLikeLibcurl) {
    for (const char* text : {"a/b+c=d", "Привет мир", "-._~AZaz09", "%&?#"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(server::curlEscape(text), server_testing::curlEscaped(text));
    }
}

TEST(CryptoTest, HashesAndSignatures) {
    EXPECT_EQ(server::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(server::md5Hex("abc"), server_testing::md5Hex("abc"));
    const std::string hash = server::pbkdf2Hex("demo", "salt", 1000);
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash, server::pbkdf2Hex("demo", "salt", 1000));
    EXPECT_NE(hash, server::pbkdf2Hex("demo", "other salt", 1000));
    EXPECT_EQ(server::randomHex(16).size(), 32u);
    EXPECT_NE(server::randomHex(16), server::randomHex(16));
    EXPECT_TRUE(server::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(server::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(server::constantTimeEquals("abc", "ab"));
}

}  // namespace
