#pragma once

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <string>

namespace engine {

// What every transfer of the HTTP client shares: the cookie store, DNS answers and TLS
// sessions, each behind its own lock (libcurl locks and unlocks from whichever thread runs a
// transfer). Also reads and writes the cookie store's file. Internal to HttpClient; the share
// must outlive every handle attached to it.
class CurlShare {
public:
    CurlShare();
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;

    void attach(CURL* handle) const;

    // Adds the cookies of a file in the Netscape cookie format (as `writeCookies` makes it);
    // a missing file adds nothing.
    void loadCookies(const std::string& file);
    // Replaces the file atomically with every cookie held, session cookies included, readable
    // by the owner only. False when it could not be written.
    bool writeCookies(const std::string& file);
    void clearCookies();

private:
    static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void unlock(CURL* handle, curl_lock_data data, void* self);

    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
    CURLSH* share_ = nullptr;
    CURL* cookieHandle_ = nullptr;  // talks to the shared cookie store; never transfers
};

}  // namespace engine
