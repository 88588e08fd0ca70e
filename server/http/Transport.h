#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace server {

// One accepted connection's byte stream: a non-blocking socket, plain or TLS. Reads and
// `writeAvailable` never block (the event loop calls them when the socket is ready);
// `waitWritable` waits for the socket with a bound. Used by one thread at a time.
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
    // Writes what the socket takes now of `data`, adding the count to `written`: Ok when all
    // of it went, WouldBlock when the socket is full, Closed when the peer went away.
    Status writeAvailable(const char* data, size_t size, size_t& written);
    // Waits at most `limit` for the socket to take more (after WouldBlock); false when the
    // connection failed or hung up. True also when the time ran out.
    bool waitWritable(std::chrono::milliseconds limit);
    // Reply bytes the kernel holds that the client has not yet received.
    size_t unsentBytes() const;
    // Makes the coming close a reset: what the kernel still holds for the client is dropped
    // (a reply given up on a client too slow to take it).
    void discardUnsent();
    // Writes what the socket takes now of a short reply; false unless all of it went.
    bool writeNow(const char* data, size_t size);

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool handshakeDone_ = true;
    bool wantsWrite_ = false;
    bool writeWantsRead_ = false;  // the pending TLS write waits for the socket to be readable
};

}  // namespace server
