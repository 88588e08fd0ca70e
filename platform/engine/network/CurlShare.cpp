/*
 * Holds the libcurl share object that lets separate easy handles use the same cookies, DNS answers
 * and TLS sessions. Handles join through one attach call, and libcurl calls back into the lock
 * functions around each access. A private easy handle is attached as well and serves as the way
 * into the cookie store, for loading from a file, writing out and clearing.
 */
#include "engine/network/CurlShare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"

namespace engine {

namespace {

constexpr const char* kCookieFileHeader = "# Netscape HTTP Cookie File\n";

}  // namespace

CurlShare::CurlShare() : share_(curl_share_init()), cookieHandle_(curl_easy_init()) {
    if (share_ != nullptr) {
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
        // The callbacks receive this pointer back as `self`, so the object must stay at one
        // address while the share exists.
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    attach(cookieHandle_);
}

CurlShare::~CurlShare() {
    // The easy handle goes first because libcurl refuses to free a share that a handle still uses.
    if (cookieHandle_ != nullptr) {
        curl_easy_cleanup(cookieHandle_);
    }
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
}

void CurlShare::attach(CURL* handle) const {
    if (handle != nullptr && share_ != nullptr) {
        curl_easy_setopt(handle, CURLOPT_SHARE, share_);
        // A shared store alone does not switch the handle's cookie engine on; "" (no file to
        // read) does.
        curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    }
}

void CurlShare::loadCookies(const std::string& file) {
    if (cookieHandle_ == nullptr) {
        return;
    }
    std::istringstream lines(FileSystem::getInstance().getStringFromFile(file));
    std::string line;
    while (std::getline(lines, line)) {
        // Comment lines are skipped, except "#HttpOnly_" lines, which are cookies.
        if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) {
            continue;
        }
        curl_easy_setopt(cookieHandle_, CURLOPT_COOKIELIST, line.c_str());
    }
}

bool CurlShare::writeCookies(const std::string& file) {
    if (cookieHandle_ == nullptr) {
        return false;
    }
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(cookieHandle_, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) {
        return false;
    }
    // The header starts with '#', so `loadCookies` passes over it when it reads the file back.
    std::string content = kCookieFileHeader;
    for (const curl_slist* item = cookies; item != nullptr; item = item->next) {
        content += item->data;
        content += '\n';
    }
    curl_slist_free_all(cookies);
    // The atomic write keeps the mode of the file it replaces, so a first, empty file made
    // owner-only keeps the session cookies private from the first write on.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // O_EXCL makes the open fail when the file already exists, so a negative result is normal here
    // and the write goes ahead.
    if (fd >= 0) {
        ::close(fd);
    }
    if (!FileSystem::getInstance().writeStringToFile(content, file)) {
        log("HttpClient: cannot write the cookie file " + file);
        return false;
    }
    return true;
}

void CurlShare::clearCookies() {
    if (cookieHandle_ != nullptr) {
        // Empties the store in memory only; the file keeps its cookies until the next
        // `writeCookies`.
        curl_easy_setopt(cookieHandle_, CURLOPT_COOKIELIST, "ALL");
    }
}

void CurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // There is one mutex for each kind of data, so a DNS lookup does not wait for cookie access.
    // The access type is ignored: readers take the mutex exclusively too.
    static_cast<CurlShare*>(self)->locks_[static_cast<size_t>(data)].lock();
}

void CurlShare::unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CurlShare*>(self)->locks_[static_cast<size_t>(data)].unlock();
}

}  // namespace engine
