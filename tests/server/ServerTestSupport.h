#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/core/ContentServer.h"
#include "support/TempDir.h"

namespace server_testing {

// A tiny course written into a temporary folder, small enough for exact assertions:
//   course "a1" (theme 1: lesson 12 with knowledges 1021, 1022; lesson 13 with 1031;
//   unpublished lesson 14), course "b1" (lesson 21 with 2101), the word "hello", and media
//   "video/v.mp4" (1000 bytes, byte i = i % 251) and "sounds/hello.m4a". Beside the media
//   folder lies "secret.txt", and "media/escape" is a symbolic link to the folder above.
class CourseFixture {
public:
    CourseFixture();
    const std::string& root() const { return dir_.path(); }
    std::string dbPath() const { return dir_.file("server.sqlite"); }

    static constexpr size_t kVideoSize = 1000;
    static std::string videoBytes();

private:
    testing_support::TempDir dir_;
};

// A self-signed certificate for 127.0.0.1 (PEM files), made with OpenSSL at test time.
bool writeSelfSignedCertificate(const std::string& certPath, const std::string& keyPath);

// The server object serving a course on an ephemeral loopback port, on a thread of its own.
class RunningServer {
public:
    struct Options {
        std::string faults = "";  // fault rules (FaultInjector.h)
        uint64_t seed = 0;
        std::string tlsCert = "";
        std::string tlsKey = "";
        std::string publicUrl = "";
    };
    explicit RunningServer(const CourseFixture& course) : RunningServer(course, Options()) {}
    RunningServer(const CourseFixture& course, const Options& options);
    ~RunningServer();

    const std::string& url() const { return url_; }
    bool started() const { return started_; }

private:
    std::unique_ptr<server::ContentServer> server_;
    std::thread thread_;
    std::string url_;
    bool started_ = false;
};

struct HttpReply {
    int curlCode = 0;  // CURLE_OK when the transfer completed
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // lower-case names

    std::string header(const std::string& lowerName) const;
};

// A libcurl client like the app's: one handle, so cookies (the session) persist between its
// requests; paths are sent as written (no "/../" clean-up), so hostile paths reach the server.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpReply get(const std::string& url, const std::vector<std::string>& headers = {});
    // The bound of each whole transfer (30 s unless set).
    void setTimeout(std::chrono::milliseconds limit);
    // Connect from this local address (e.g. "127.0.0.2": every 127.x address is loopback), so
    // that the server sees another client.
    void setSourceAddress(const std::string& address);
    // Trust this certificate (PEM) for HTTPS; verification stays on.
    void trustCertificate(const std::string& certPath);
    struct Part {
        std::string name;
        std::string data;
        std::string fileName;     // non-empty: sent as a file part
        std::string contentType;  // for a file part
    };
    HttpReply postMultipart(const std::string& url, const std::vector<Part>& parts);
    // application/x-www-form-urlencoded; `body` already encoded ("a=1&b=2").
    HttpReply postForm(const std::string& url, const std::string& body);
    HttpReply post(const std::string& url, const std::string& body, const std::string& contentType);

private:
    HttpReply perform(const std::vector<std::string>& headers);

    void* curl_;
    std::string source_;
};

// The values the app puts in queries, made the way the app makes them (OpenSSL EVP
// AES-256-ECB, standard Base64, libcurl escaping) with the shipped settings.
std::string appKey();
std::string appSalt();
std::string appCaptcha();
std::string base64Encrypted(const std::string& plain);
std::string encryptedQueryValue(const std::string& plain);  // URL-escaped
std::string curlEscaped(const std::string& text);
std::string md5Hex(const std::string& text);
// The app's common query string on a phone with version 1.0.0.
std::string statsString();

}  // namespace server_testing
