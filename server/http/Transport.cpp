/*
 * Moves bytes over a non-blocking socket, directly or through an OpenSSL session, and maps both
 * kinds of result to the same few outcomes. A TLS connection has to repeat the handshake after
 * each WouldBlock until it reports Ok; a plain one counts as done from the start. Reading gathers
 * bytes until the limit is reached or nothing more is waiting, while writing alternates between
 * sending and waiting in poll.
 */
#include "server/http/Transport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace server {

Transport::Transport(int fd, SSL_CTX* tls) : fd_(fd) {
    if (tls) {
        ssl_ = SSL_new(tls);
        if (ssl_) {
            SSL_set_fd(ssl_, fd_);
            SSL_set_accept_state(ssl_);
            SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }
        // Also cleared when SSL_new failed: handshake() then finds no session and answers Closed,
        // so the connection does not pass for a finished plain one.
        handshakeDone_ = false;
    }
}

Transport::~Transport() {
    if (ssl_) {
        // SSL_shutdown needs a completed handshake and a socket that is still open. SSL_free
        // leaves a descriptor given by SSL_set_fd open, hence the separate close at the end.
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
    // SSL_get_error also looks at this thread's error queue, so a stale entry could turn a mere
    // wait into a failure.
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
                // Bytes appended earlier in this call stay in `out` even though the result is
                // Closed.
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

bool Transport::writeAll(const char* data, size_t size, std::chrono::milliseconds stall) {
    while (size > 0) {
        // A plain socket waits for room to send, but a TLS write may first need input from the
        // peer and then waits for POLLIN.
        short waitFor = POLLOUT;
        ssize_t n = 0;
        if (ssl_) {
            ERR_clear_error();
            const int result =
                SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
            if (result <= 0) {
                const int error = SSL_get_error(ssl_, result);
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                    return false;
                }
                waitFor = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
            }
            n = result;
        } else {
            n = send(fd_, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                return false;
            }
        }
        // Progress skips the poll, so each wait gets the full `stall` again and a slow but moving
        // peer is not cut off.
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        pollfd fd{fd_, waitFor, 0};
        const int polled = poll(&fd, 1, static_cast<int>(stall.count()));
        if (polled == 0 || (polled < 0 && errno != EINTR) || (fd.revents & (POLLERR | POLLHUP))) {
            return false;
        }
    }
    return true;
}

}  // namespace server
