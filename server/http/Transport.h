#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace server {

// One accepted connection's byte stream: a non-blocking socket, plain or TLS. Reads never
// block (the event loop calls them when the socket is readable); writes wait for the socket
// with a bound on the time without progress. Used by one thread at a time.
class Transport {
public:
    enum class Status { Ok, WouldBlock, Closed };

    // Takes the socket; `tls` non-null: a TLS server session over it.
    Transport(int fd, SSL_CTX* tls);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    int fd() const { return fd_; }
    // TLS only: advances the handshake. Ok when done; WouldBlock (see `wantsWrite`) for more.
    Status handshake();
    bool handshakeDone() const { return handshakeDone_; }
    // Whether the pending TLS step waits for the socket to become writable.
    bool wantsWrite() const { return wantsWrite_; }
    // Appends what can be read now to `out`, at most `limit` bytes. Ok when something came.
    Status readAvailable(std::string& out, size_t limit);
    // Writes all of `data`; false when the peer went away or no byte could be written for
    // `stall`.
    bool writeAll(const char* data, size_t size, std::chrono::milliseconds stall);

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool handshakeDone_ = true;
    bool wantsWrite_ = false;
};

}  // namespace server
