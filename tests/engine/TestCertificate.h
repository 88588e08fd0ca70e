#pragma once

#include <string>

namespace testing_support {

struct TestCertificate {
    std::string certificatePath;  // PEM, self-signed, for 127.0.0.1 and localhost
    std::string keyPath;          // PEM, unencrypted
};

// Makes a fresh self-signed certificate (its own CA) with a P-256 key in `folder`; empty
// paths when OpenSSL failed.
TestCertificate makeSelfSignedCertificate(const std::string& folder);

}  // namespace testing_support
