/*
 * Builds a P-256 key and a certificate signed with that same key through OpenSSL, then writes both
 * as PEM files. The smart pointer aliases free the OpenSSL objects on each return path. Fields and
 * extensions have to be set before signing, because the signature covers them, and the files are
 * written only once signing has succeeded.
 */
#include "TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace testing_support {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

bool addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself. The "hash" key
    // identifier is computed from the subject's public key, so the key must be set before
    // extensions are added.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    ExtPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so the local extension is still freed here; -1 appends it at the
    // end.
    return extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1;
}

template <typename Write>
bool writePem(const std::string& path, Write write) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const bool ok = write(file);
    // The file is closed even when writing failed, and an error on closing also counts as failure.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

TestCertificate makeSelfSignedCertificate(const std::string& folder) {
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr certificate(X509_new());
    if (key == nullptr || certificate == nullptr) {
        return {};
    }
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    const bool extended =
        addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE") &&
        addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") &&
        addExtension(certificate.get(), NID_ext_key_usage, "serverAuth") &&
        addExtension(certificate.get(), NID_subject_key_identifier, "hash") &&
        addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // X509_sign returns the signature's size, or zero on failure.
    if (!extended || X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) {
        return {};
    }
    // The names are simply appended, so folder must end with a separator.
    TestCertificate result{folder + "test-cert.pem", folder + "test-key.pem"};
    const bool written =
        writePem(result.certificatePath,
                 [&](FILE* file) { return PEM_write_X509(file, certificate.get()) == 1; }) &&
        writePem(result.keyPath, [&](FILE* file) {
            return PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) ==
                   1;
        });
    return written ? result : TestCertificate{};
}

}  // namespace testing_support
