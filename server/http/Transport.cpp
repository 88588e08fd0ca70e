/*
 * Moves bytes over one non-blocking socket, directly or through an OpenSSL session, and reduces
 * both cases to Ok, WouldBlock and Closed. With TLS, `handshake` must return Ok before data flows;
 * a plain connection counts as done from the start. Each step that cannot go on notes which
 * direction it waits for, and `waitWritable` polls accordingly. The destructor ends the session
 * and closes the socket.
 */
#include "server/http/Transport.h"

#include <linux/sockios.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace server {

Transport::Transport(int fd, SSL_CTX* tls) : fd_(fd) {
    if (tls) {
        ssl_ = SSL_new(tls);
        if (ssl_) {
            SSL_set_fd(ssl_, fd_);
            SSL_set_accept_state(ssl_);
            // A write may stop part way, and its retry may pass the same bytes from another
            // address, as when a buffer has moved; by default OpenSSL refuses such a retry.
            SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }
        // Also set when SSL_new failed: `handshake` then finds no session and returns Closed
        // instead of falling back to plain text.
        handshakeDone_ = false;
    }
}

Transport::~Transport() {
    if (ssl_) {
        if (handshakeDone_) {
            SSL_shutdown(ssl_);
        }
        SSL_free(ssl_);
    }
    close(fd_);
}

Transport::Status Transport::handshake() {
    if (handshakeDone_) {
        return Status::Ok;
    }
    if (!ssl_) {
        return Status::Closed;
    }
    // SSL_get_error also looks at this thread's error queue, where an entry left by another
    // connection would make this one look failed.
    ERR_clear_error();
    const int result = SSL_accept(ssl_);
    if (result == 1) {
        handshakeDone_ = true;
        wantsWrite_ = false;
        return Status::Ok;
    }
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        wantsWrite_ = error == SSL_ERROR_WANT_WRITE;
        return Status::WouldBlock;
    }
    return Status::Closed;
}

// Reads until nothing is left or `limit` is used up, since bytes OpenSSL has already decrypted do
// not make the socket readable again. Closed can come after bytes were appended in the same call.
Transport::Status Transport::readAvailable(std::string& out, size_t limit) {
    char buffer[16 * 1024];
    bool got = false;
    while (limit > 0) {
        const size_t want = std::min(limit, sizeof buffer);
        ssize_t n = 0;
        if (ssl_) {
            ERR_clear_error();
            const int result = SSL_read(ssl_, buffer, static_cast<int>(want));
            if (result <= 0) {
                const int error = SSL_get_error(ssl_, result);
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                    return got ? Status::Ok : Status::WouldBlock;
                }
                return Status::Closed;
            }
            n = result;
        } else {
            n = recv(fd_, buffer, want, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return got ? Status::Ok : Status::WouldBlock;
            }
            if (n <= 0) {
                return Status::Closed;
            }
        }
        out.append(buffer, static_cast<size_t>(n));
        limit -= static_cast<size_t>(n);
        got = true;
    }
    return Status::Ok;
}

Transport::Status Transport::writeAvailable(const char* data, size_t size, size_t& written) {
    while (size > 0) {
        ssize_t n = 0;
        if (ssl_) {
            ERR_clear_error();
            // SSL_write takes an int, so larger data goes in pieces of at most 1 GiB.
            const int result =
                SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
            if (result <= 0) {
                const int error = SSL_get_error(ssl_, result);
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                    return Status::Closed;
                }
                // TLS may have to read before it can write; polling for writability would then
                // return at once, again and again.
                writeWantsRead_ = error == SSL_ERROR_WANT_READ;
                return Status::WouldBlock;
            }
            n = result;
        } else {
            // Without MSG_NOSIGNAL a peer that has gone would raise SIGPIPE, which by default ends
            // the process.
            n = send(fd_, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    writeWantsRead_ = false;
                    return Status::WouldBlock;
                }
                return Status::Closed;
            }
        }
        data += n;
        size -= static_cast<size_t>(n);
        written += static_cast<size_t>(n);
    }
    return Status::Ok;
}

bool Transport::waitWritable(std::chrono::milliseconds limit) {
    pollfd fd{fd_, static_cast<short>(writeWantsRead_ ? POLLIN : POLLOUT), 0};
    const int polled = poll(&fd, 1, static_cast<int>(std::max<int64_t>(0, limit.count())));
    // A signal counts as success, like a timeout, so the caller must try the write again and keep
    // its own deadline.
    return !(polled < 0 && errno != EINTR) && !(fd.revents & (POLLERR | POLLHUP | POLLNVAL));
}

size_t Transport::unsentBytes() const {
    int unsent = 0;
    return ioctl(fd_, SIOCOUTQ, &unsent) == 0 && unsent > 0 ? static_cast<size_t>(unsent) : 0;
}

void Transport::discardUnsent() {
    // Lingering for zero seconds makes close() drop the unsent data and send a reset.
    const linger reset{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

bool Transport::writeNow(const char* data, size_t size) {
    size_t written = 0;
    return writeAvailable(data, size, written) == Status::Ok;
}

}  // namespace server
