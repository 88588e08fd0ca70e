#pragma once

#include <memory>
#include <string>

#include "engine/network/HttpRequest.h"

namespace engine {

// The engine's HTTP client, libcurl on its own threads.
//
// `send` queues a request: queued requests run one after another, in the order they were
// sent. `sendImmediate` starts a request at once, in parallel with the queue. Every reply
// reaches the request's callback on the main thread (through runOnMainThread). Certificate
// verification is always on; `setCaFile` adds a CA for a test server. Cookies are kept in a
// file under the writable path ("cookies.txt") across restarts. Callable from the main thread.
//
// A reply is `succeed` only for a completed transfer with a 2xx status (redirects are
// followed, http and https only); otherwise `errorBuffer` says why, and the failure is logged
// with the URL stripped of its user name, password and query. The connect time-out bounds
// opening the connection; the read time-out ends a transfer during which no byte arrived for
// that long. A request keeps the time-outs and CA in force when it was sent.
class HttpClient {
public:
    static HttpClient& getInstance();
    // Cancels what runs and drops what waits, without calling any callback, then frees the
    // instance; the next getInstance() makes a new one. Main thread.
    static void destroyInstance();

    void send(const HttpRequestPtr& request);
    void sendImmediate(const HttpRequestPtr& request);

    // Seconds, at least 1; both 60 by default.
    void setTimeoutForConnect(int seconds);
    void setTimeoutForRead(int seconds);
    int getTimeoutForConnect() const;
    int getTimeoutForRead() const;

    // A PEM file of extra trusted certificates, read now; "" (or a file that cannot be read,
    // which is logged) for the system's only.
    void setCaFile(const std::string& path);

    // Writes the cookie store to its file now.
    void flushCookies();
    // Forgets every cookie, in memory and in the file.
    void clearCookies();
    // The cookie store's file (under the writable path at the time of the call).
    std::string cookieFilePath() const;

private:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
