#include "ServerTestSupport.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "server/core/ServerSettings.h"
#include "support/EventBound.h"

namespace server_testing {

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

size_t collectBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    // libcurl takes a count other than the one it passed as an error and aborts the transfer.
    return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* out) {
    // libcurl passes one header line per call, without a terminating NUL, so the length has to be
    // given. The status line and the closing blank line have no colon and are skipped. Names are
    // stored in lower case, which is why header() expects them so, and a repeated name keeps its
    // last value.
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) {
            value.erase(0, 1);
        }
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
            value.pop_back();
        }
        (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
    }
    return size * count;
}

// The settings file the app ships, read once.
const server::ServerSettings& shippedSettings() {
    // A function-local static is initialised once, even when threads arrive together. If loading
    // fails, a test failure is recorded and whatever was loaded is still returned.
    static const server::ServerSettings settings = [] {
        server::ServerOptions options;
        options.settingsFile = ZINTRA_SOURCE_DIR "/config/zintra.conf";
        options.settingsFileGiven = true;
        server::ServerSettings loaded;
        std::string error;
        if (!server::loadServerSettings(options, loaded, error)) {
            ADD_FAILURE() << error;
        }
        return loaded;
    }();
    return settings;
}

}  // namespace

CourseFixture::CourseFixture() {
    const fs::path root(dir_.path());
    // The third course has no key, which gives the tests an entry that cannot be opened.
    writeFile(root / "catalog/course_list.json", R"([
        {"key": "a1", "name_ru": "Начальный", "picture": "/media/pictures/a1.png"},
        {"key": "b1", "name_ru": "Средний", "not_show_on_start": true},
        {"name_ru": "без ключа"}
    ])");
    // Lessons 12 and 13 are published and 14 is not, so two lessons count towards progress. The
    // completed_rank in lesson 12 is there to be ignored: ranks have to come from stored results.
    writeFile(root / "catalog/levels/a1.json", R"({"blocks": [
        {"n": 1, "title": "Знакомство", "lessons": [
            {"lesson_id": 12, "published": 1, "is_test": 0, "is_blocked": false,
             "completed_rank": 0.5},
            {"lesson_id": 13, "published": 1, "is_test": 1, "is_blocked": false},
            {"lesson_id": 14, "published": 0, "is_test": 0}
        ]}
    ]})");
    writeFile(root / "catalog/levels/b1.json", R"({"blocks": [
        {"n": 1, "title": "Семья", "lessons": [{"lesson_id": 21, "published": 1}]}
    ]})");
    // Two knowledges, so one result leaves the lesson unfinished. Lessons 13, 14 and 21 have one
    // each. The media links here are relative to the server.
    writeFile(root / "catalog/lessons/12.json", R"({"id": "12", "name_ru": "Привет",
        "knowledges": [
            {"id": "1021", "video_url": "/media/video/v.mp4", "board_text1": "<c1>Hello</c1>"},
            {"id": "1022", "video_url": "/media/video/v.mp4",
             "test": [{"id": "5", "type": "zintras",
                       "data": {"zintras": [{"phrase": ["I", "am"],
                                             "voice_url": "/media/sounds/hello.m4a"}]}}]}
        ]})");
    writeFile(root / "catalog/lessons/13.json", R"({"id": "13", "knowledges": [{"id": "1031"}]})");
    writeFile(root / "catalog/lessons/14.json", R"({"id": "14", "knowledges": [{"id": "1041"}]})");
    writeFile(root / "catalog/lessons/21.json", R"({"id": "21", "knowledges": [{"id": "2101"}]})");
    writeFile(root / "catalog/words.json",
              R"({"Hello": {"word_en": "hello", "word_ru": "привет",
                            "fast": "/media/sounds/hello.m4a", "slow": "/media/sounds/hello.m4a"}})");
    writeFile(root / "media/video/v.mp4", videoBytes());
    // A few letters are enough for the sound and the picture, as the tests look at the type and
    // status of such files, not at playable content.
    writeFile(root / "media/sounds/hello.m4a", "m4a");
    writeFile(root / "media/pictures/a1.png", "png");
    // Lies beside the media folder, so no /media/ path may return it.
    writeFile(root / "secret.txt", "secret");
    // A link inside media that points back to the course root. It makes secret.txt reachable on
    // disk by a path without "..".
    fs::create_directory_symlink(root, root / "media/escape");
}

std::string CourseFixture::videoBytes() {
    std::string bytes(kVideoSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The pattern repeats every 251 bytes and not every 256, so a slice shifted by a power of
        // two does not match. Byte 300, for example, is 300 - 251 = 49.
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

bool writeSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool written = false;
    if (key && cert) {
        // The stored number is one less than the version: 2 stands for version 3, which extensions
        // require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from a minute ago until a day from now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, and the certificate is signed with its own key,
        // which makes it self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        // For a URL with an IP address, TLS clients look for an IP entry among the alternative
        // names, so the common name alone would not do.
        X509_EXTENSION* san =
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        if (san) {
            // X509_add_ext stores a copy, so the original still has to be freed here.
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        // The signature covers the fields set above, so signing has to come after them.
        X509_sign(cert, key, EVP_sha256());
        FILE* certFile = fopen(certPath.c_str(), "w");
        FILE* keyFile = fopen(keyPath.c_str(), "w");
        // The && chain stops at the first failure, so nothing is written through a null FILE
        // pointer. The key is stored without a passphrase.
        written = certFile && keyFile && PEM_write_X509(certFile, cert) == 1 &&
                  PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (certFile) {
            fclose(certFile);
        }
        if (keyFile) {
            fclose(keyFile);
        }
    }
    // Both free functions accept null, so this also serves the case where one of the objects could
    // not be created.
    X509_free(cert);
    EVP_PKEY_free(key);
    return written;
}

RunningServer::RunningServer(const CourseFixture& course, const Options& serverOptions) {
    server::ServerOptions options;
    // Port 0 lets the system choose a free port, so servers can run side by side.
    options.port = 0;
    options.contentDir = course.root();
    options.dbPath = course.dbPath();
    options.faults = serverOptions.faults;
    options.seed = serverOptions.seed;
    options.tlsCert = serverOptions.tlsCert;
    options.tlsKey = serverOptions.tlsKey;
    options.publicUrl = serverOptions.publicUrl;
    server_ = std::make_unique<server::ContentServer>(options, shippedSettings());
    std::string error;
    // start() runs on the caller's thread, so a failure is reported before the constructor returns
    // and url_ is set before run() begins. After a failure there is no thread.
    started_ = server_->start(error);
    if (!started_) {
        ADD_FAILURE() << error;
        return;
    }
    url_ = server_->url();
    thread_ = std::thread([this] { server_->run(); });
}

RunningServer::~RunningServer() {
    // Not joinable means that the start failed. Otherwise stop() has to come before join(), which
    // waits for run() to return; destroying a std::thread that is still joinable would end the
    // program.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string HttpReply::header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? "" : it->second;
}

HttpClient::HttpClient() : curl_(curl_easy_init()) {
    CURL* curl = static_cast<CURL*>(curl_);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(testing_support::kEventBound.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

HttpClient::~HttpClient() {
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpReply HttpClient::get(const std::string& url, const std::vector<std::string>& headers) {
    CURL* curl = static_cast<CURL*>(curl_);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Puts the handle back to GET in case its last request was a POST.
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    return perform(headers);
}

void HttpClient::setTimeout(std::chrono::milliseconds limit) {
    // Replaces the 30 second limit on a whole transfer for the requests that follow.
    curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_TIMEOUT_MS,
                     static_cast<long>(limit.count()));
}

void HttpClient::setSourceAddress(const std::string& address) {
    // The "host!" prefix tells libcurl to read the rest as an address and not as the name of a
    // network interface.
    source_ = "host!" + address;
    curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_INTERFACE, source_.c_str());
}

void HttpClient::trustCertificate(const std::string& certPath) {
    // Verification stays on; this file becomes the set of issuers the client accepts.
    curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_CAINFO, certPath.c_str());
}

HttpReply HttpClient::postMultipart(const std::string& url, const std::vector<Part>& parts) {
    CURL* curl = static_cast<CURL*>(curl_);
    curl_mime* mime = curl_mime_init(curl);
    for (const Part& part : parts) {
        curl_mimepart* field = curl_mime_addpart(mime);
        curl_mime_name(field, part.name.c_str());
        // The length is passed along, so the data may contain NUL bytes, and libcurl keeps its own
        // copy.
        curl_mime_data(field, part.data.data(), part.data.size());
        // A part with a file name is sent as a file upload, the others as plain form fields.
        if (!part.fileName.empty()) {
            curl_mime_filename(field, part.fileName.c_str());
            curl_mime_type(field, part.contentType.c_str());
        }
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    HttpReply reply = perform({});
    // The handle is reused, so it has to let go of the form before the form is freed.
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_mime_free(mime);
    return reply;
}

HttpReply HttpClient::postForm(const std::string& url, const std::string& body) {
    return post(url, body, "application/x-www-form-urlencoded");
}

HttpReply HttpClient::post(const std::string& url, const std::string& body,
                           const std::string& contentType) {
    CURL* curl = static_cast<CURL*>(curl_);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    HttpReply reply = perform({"Content-Type: " + contentType});
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    return reply;
}

HttpReply HttpClient::perform(const std::vector<std::string>& headers) {
    CURL* curl = static_cast<CURL*>(curl_);
    HttpReply reply;
    curl_slist* list = nullptr;
    for (const auto& header : headers) {
        // The first append creates the list and returns its head. With no headers it stays null,
        // which adds none.
        list = curl_slist_append(list, header.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    // Both targets lie in this call's reply, so they are set anew for each request.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    // Transport errors end up in curlCode and do not throw. Without any response the status is 0.
    reply.curlCode = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The list is detached before it is freed, as the handle lives on.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return reply;
}

// RunningServer is given the same settings, so the server can decrypt what the tests encrypt with
// this key.
std::string appKey() {
    return shippedSettings().encryptionKey;
}

std::string appSalt() {
    return shippedSettings().signatureSalt;
}

std::string appCaptcha() {
    return shippedSettings().captchaAnswer;
}

// Encrypts with AES-256 in ECB mode and returns base64. The key's first 32 bytes are used, so it
// must have at least that many. Equal input gives equal output, which lets tests search for a
// value they sent.
std::string base64Encrypted(const std::string& plain) {
    const std::string key = appKey();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()), nullptr);
    // Padding adds 1 to 16 bytes, so 32 spare bytes are enough: "demo" has 4 and becomes one block
    // of 16.
    std::vector<unsigned char> cipher(plain.size() + 32);
    int length = 0;
    int finalLength = 0;
    EVP_EncryptUpdate(context, cipher.data(), &length,
                      reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context, cipher.data() + length, &finalLength);
    EVP_CIPHER_CTX_free(context);
    // Base64 needs 4 characters per started group of 3 bytes, and EVP_EncodeBlock adds a NUL. 16
    // bytes need 24 + 1; the formula gives (5 + 2) * 4 + 1 = 29.
    std::vector<unsigned char> text(((length + finalLength) / 3 + 2) * 4 + 1);
    const int textLength = EVP_EncodeBlock(text.data(), cipher.data(), length + finalLength);
    return std::string(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(textLength));
}

std::string curlEscaped(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    // Copied first, because the escaped text belongs to libcurl and is released with curl_free.
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

std::string encryptedQueryValue(const std::string& plain) {
    // Base64 may contain "+", "/" and "=", and a bare "+" in a query would be read as a space, so
    // escaping comes last.
    return curlEscaped(base64Encrypted(plain));
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two hex digits and the terminating NUL.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        // The leading zero matters: 10 has to become "0a", so that the 16 bytes of an MD5 digest
        // give 32 characters.
        snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string statsString() {
    // Starts with "?", so it goes straight after the path and further parameters follow with "&".
    return "?app_id=teacher&platform=android&app_version=1.0.0&device_type=phone&app=teacher"
           "&version=1.0.0";
}

}  // namespace server_testing
