/*
 * Wraps OpenSSL's EVP digest calls. The constructor prepares the context, update feeds it,
 * finalize fills digest_ and hexdigest prints it. One failed step clears ok for good, after which
 * hexdigest gives an empty string.
 */
#include "account/MD5.h"

#include <openssl/evp.h>

#include <cstdio>

#include "engine/base/Log.h"

struct MD5::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    bool ok = false;
    ~Context() { EVP_MD_CTX_free(digest); }
};

MD5::MD5() : context_(std::make_unique<Context>()) {
    context_->ok =
        context_->digest != nullptr && EVP_DigestInit_ex(context_->digest, EVP_md5(), nullptr) == 1;
    if (!context_->ok) {
        engine::log("MD5: EVP_DigestInit_ex failed");
    }
}

MD5::MD5(const std::string& text) : MD5() {
    update(text);
    finalize();
}

// Defined here because unique_ptr needs the complete Context to delete it.
MD5::~MD5() = default;

void MD5::update(const std::string& text) {
    if (finalized_ || !context_->ok) {
        return;
    }
    if (EVP_DigestUpdate(context_->digest, text.data(), text.size()) != 1) {
        engine::log("MD5: EVP_DigestUpdate failed");
        context_->ok = false;
    }
}

MD5& MD5::finalize() {
    if (finalized_) {
        return *this;
    }
    // Set before the final call, so a context is never finalized twice, even after a failure.
    finalized_ = true;
    unsigned int length = 0;
    if (!context_->ok || EVP_DigestFinal_ex(context_->digest, digest_.data(), &length) != 1 ||
        length != digest_.size()) {
        engine::log("MD5: EVP_DigestFinal_ex failed");
        context_->ok = false;
    }
    return *this;
}

std::string MD5::hexdigest() const {
    if (!finalized_ || !context_->ok) {
        return "";
    }
    std::string text;
    text.reserve(digest_.size() * 2);
    for (uint8_t byte : digest_) {
        char pair[3];
        // The zero padding keeps two characters per byte: 10 becomes "0a", not "a".
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::string md5(const std::string& text) {
    return MD5(text).hexdigest();
}
