/*
 * Serves HTTP with one epoll loop and a pool of workers. The loop accepts sockets, does TLS
 * handshakes, frames requests and queues complete ones in ready_. A worker runs httplib's request
 * handling, puts the connection in finished_ and signals wakeFd_, and the loop then sends the rest
 * of the reply and reads on. While a connection is Busy, its buffers belong to the worker;
 * otherwise the loop owns them, so mutex_ guards just the queues and the wake flags. Call useTls
 * (if wanted) and listenOn before serve, which runs until shutdown is called and the last replies
 * are done.
 */
#include "server/http/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "server/http/RequestFramer.h"
#include "server/http/RequestStream.h"
#include "server/http/SendPace.h"
#include "server/http/Transport.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Also the mark for `drained`: a read that brings fewer bytes than this has emptied the socket.
constexpr size_t kReadChunk = 64 * 1024;
// Also the timeout of epoll_wait, so deadlines are looked at even when no socket has events, and
// one may be noticed about this much late.
constexpr auto kSweepInterval = std::chrono::milliseconds(100);
constexpr auto kLinger = std::chrono::seconds(2);
constexpr int kAcceptsPerRound = 32;

SSL_CTX* sslContext(void* tls) {
    return static_cast<SSL_CTX*>(tls);
}

// The text without the port is the key of the per-client maps. For a family other than IPv4 and
// IPv6 it is empty and `port` keeps the caller's value.
std::string addressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    return text;
}

struct ErrorStatus {
    int status;
    const char* reason;
    const char* code;
};

// The first row doubles as the fallback of errorStatus, so 400 has to stay first.
constexpr ErrorStatus kErrorStatuses[] = {
    {400, "Bad Request", "bad_request"},
    {408, "Request Timeout", "request_timeout"},
    {411, "Length Required", "length_required"},
    {413, "Payload Too Large", "payload_too_large"},
    {414, "URI Too Long", "uri_too_long"},
    {417, "Expectation Failed", "expectation_failed"},
    {429, "Too Many Requests", "too_many_uploads"},
    {431, "Request Header Fields Too Large", "headers_too_large"},
    {503, "Service Unavailable", "busy"},
    {505, "HTTP Version Not Supported", "http_version_not_supported"},
};

const ErrorStatus& errorStatus(int status) {
    for (const ErrorStatus& known : kErrorStatuses) {
        if (known.status == status) {
            return known;
        }
    }
    return kErrorStatuses[0];
}

// The whole reply of the connection layer itself: a JSON error and "Connection: close".
std::string errorReply(int status) {
    // The status line uses the table's number and not the argument, so line and body agree: a
    // status without a row, say 418, goes out as a complete 400 reply.
    const ErrorStatus& known = errorStatus(status);
    const std::string code = known.code;
    const std::string body = "{\"error\":\"" + code + "\",\"error_code\":\"" + code +
                             "\",\"error_message\":\"" + known.reason + "\"}";
    std::string reply = "HTTP/1.1 " + std::to_string(known.status) + " " + known.reason +
                        "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n";
    // Both conditions pass by themselves once uploads end, so the client is told when to try
    // again.
    if (status == 429 || status == 503) {
        reply += "Retry-After: 5\r\n";
    }
    return reply + "\r\n" + body;
}

}  // namespace

// One client socket with its request and reply. The event loop alone changes `state`, also while a
// worker processes the request; the worker uses `input`, `frame`, `reply`, `requests` and `keep`
// between dispatch and finish.
struct HttpServer::Connection {
    enum class State {
        Handshake,  // TLS handshake
        Idle,       // between requests, nothing of the next one read
        Reading,    // part of a request read
        Busy,       // with a worker
        Writing,    // the rest of a reply waits for the client to read it
        Lingering,  // answered and half-closed; reading what the client still sends
        Closed,     // waiting to be destroyed at the end of the loop's round
    };

    Connection(int fd, SSL_CTX* tls) : transport(fd, tls) {}
    // finish closes the spool file of an answered request; this covers a connection dropped in the
    // middle of its upload.
    ~Connection() {
        if (spoolFd >= 0) {
            close(spoolFd);
        }
    }

    Transport transport;
    RequestStream::Peer peer;
    State state = State::Idle;
    Clock::time_point started;   // of the request being read
    // Set anew at changes of state; sweep acts on it, except for Busy, which has no time limit
    // here.
    Clock::time_point deadline;  // of the current state
    Clock::time_point lastActive;
    std::string input;  // read and not yet consumed (after the head: the body or what follows)
    // The head is cut from `input` once framed, so this tells advance that the next bytes are
    // body.
    bool haveHead = false;
    RequestFrame frame;
    int spoolFd = -1;
    // Body bytes already in the spool file, at most frame.bodyLength.
    uint64_t spooled = 0;
    bool upload = false;  // holds an upload slot
    bool keep = true;     // the last reply left the connection open
    ReplyQueue reply;     // of the reply being sent
    size_t unsent = 0;    // reply bytes the kernel held at the last look
    SendPace pace;
    size_t requests = 0;
    bool watched = false;
    // The mask last given to epoll, so that watch can leave out calls that would change nothing.
    uint32_t events = 0;
    bool drained = true;  // the last read emptied the socket and no edge came since
};

HttpServer::HttpServer(const Limits& limits)
    : limits_(limits),
      epollFd_(epoll_create1(EPOLL_CLOEXEC)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // These are httplib's own settings, kept in line with the limits the loop applies. The cast
    // cuts fractions, so an idle timeout of 500 ms would become 0; the floor makes it 1 second.
    set_keep_alive_timeout(std::max<time_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(limits.idleTimeout).count()));
    set_keep_alive_max_count(limits.maxRequestsPerConnection);
    set_payload_max_length(limits.maxBodyBytes);
}

HttpServer::~HttpServer() {
    // This raises the flag but does not wait, so serve must have returned before the server is
    // destroyed: the loop and the workers use the descriptors closed below.
    shutdown();
    if (listenFd_ >= 0) {
        close(listenFd_);
    }
    if (epollFd_ >= 0) {
        close(epollFd_);
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    if (tls_) {
        SSL_CTX_free(sslContext(tls_));
    }
}

bool HttpServer::useTls(const std::string& certFile, const std::string& keyFile,
                        std::string& error) {
    // Built completely before it replaces tls_, so a bad certificate or key leaves the earlier
    // context in place. Freeing a null context is allowed, which covers a failed SSL_CTX_new.
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        SSL_CTX_free(context);
        error = "cannot use the TLS certificate or key";
        return false;
    }
    // TLS 1.3, and TLS 1.2 only with forward secrecy (ECDHE) and AEAD ciphers: no CBC, no RSA
    // key exchange, no renegotiation, no compression.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // OpenSSL keeps the TLS 1.2 ciphers and the TLS 1.3 suites in separate lists, so each needs
    // its own call.
    SSL_CTX_set_cipher_list(context,
                            "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                            "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                            "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    SSL_CTX_set_ciphersuites(context,
                             "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:"
                             "TLS_CHACHA20_POLY1305_SHA256");
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    // Contexts are reference counted: connections made from the old one keep it alive until they
    // end.
    if (tls_) {
        SSL_CTX_free(sslContext(tls_));
    }
    tls_ = context;
    return true;
}

// Returns the port really bound, or -1 on failure. With port 0 the kernel picks a free one, say
// 40123, and getsockname below finds it out.
int HttpServer::listenOn(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // A numeric address is tried first, which needs no name lookup; only when that fails is the
    // host resolved as a name.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        hints.ai_flags = AI_PASSIVE;
        if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
            return -1;
        }
    }
    int fd = -1;
    // The first address that can be both bound and listened on wins; the others are not tried.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        const int yes = 1;
        // Lets a restarted server bind its port while connections of the previous run are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        return -1;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    int bound = -1;
    addressText(address, bound);
    // An earlier listener is given up only now, when the new one is ready, so a failed call leaves
    // it as it was.
    if (listenFd_ >= 0) {
        close(listenFd_);
    }
    listenFd_ = fd;
    // httplib's content providers stop writing while its own listening socket looks closed.
    svr_sock_ = fd;
    return bound;
}

// Asks serve to end and returns at once. The write makes epoll_wait return now instead of at its
// timeout; the closing itself is left to the loop.
void HttpServer::shutdown() {
    stopping_ = true;
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

bool HttpServer::serve() {
    if (listenFd_ < 0) {
        return false;
    }
    // The constructor cannot report that epoll_create1 or eventfd failed, so it shows here.
    if (epollFd_ < 0 || wakeFd_ < 0) {
        return false;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listenFd_;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &event);
    event.data.fd = wakeFd_;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &event);

    // A setting of 0 or less sizes the pool to the machine: 2 cores give 4 workers, 16 give 16.
    // hardware_concurrency may return 0 when it does not know, which also gives 4.
    const int workers = limits_.workers > 0
                            ? limits_.workers
                            : std::max(4, static_cast<int>(std::thread::hardware_concurrency()));
    workersStop_ = false;
    for (int i = 0; i < workers; ++i) {
        workers_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "http-worker");
            workerLoop();
        });
    }

    bool listening = true;
    Clock::time_point lastSweep = Clock::now();
    std::vector<epoll_event> events(256);
    while (true) {
        if (stopping_ && listening) {
            // Idle and unfinished connections go now; requests being processed finish.
            epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
            close(listenFd_);
            listenFd_ = -1;
            listening = false;
            // Collected first, because closeConnection erases from connections_ and would break
            // the iteration above.
            std::vector<Connection*> open;
            for (auto& [fd, connection] : connections_) {
                if (connection->state != Connection::State::Busy &&
                    connection->state != Connection::State::Writing) {
                    open.push_back(connection.get());
                }
            }
            for (Connection* connection : open) {
                closeConnection(*connection);
            }
        }
        // Reached only after a stop: each request in work and each reply still being sent has been
        // counted down, so no worker holds a connection any more.
        if (!listening && busy_ == 0 && writing_ == 0) {
            break;
        }
        const int count = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()),
                                     static_cast<int>(kSweepInterval.count()));
        for (int i = 0; i < count; ++i) {
            const int fd = events[static_cast<size_t>(i)].data.fd;
            if (fd == listenFd_) {
                accept();
            } else if (fd == wakeFd_) {
                // Reading resets the counter. The descriptor is level-triggered, so without this
                // epoll_wait would return at once every time.
                uint64_t value = 0;
                [[maybe_unused]] const ssize_t n = read(wakeFd_, &value, sizeof value);
            } else {
                // Looked up by descriptor, because an earlier event of the same round may have
                // closed the connection, for instance to make room for a new one.
                const auto it = connections_.find(fd);
                if (it != connections_.end()) {
                    onEvent(*it->second);
                }
            }
        }
        std::vector<Finished> done;
        {
            // This comes after wakeFd_ was read. A worker that finishes later finds loopSignalled_
            // false and writes again, so its result does not wait for the timeout; at worst the
            // loop wakes once with an empty list.
            std::lock_guard<std::mutex> lock(mutex_);
            done.swap(finished_);
            loopSignalled_ = false;
        }
        for (const Finished& finished : done) {
            finish(finished);
        }
        if (Clock::now() - lastSweep >= kSweepInterval) {
            lastSweep = Clock::now();
            sweep();
        }
        closed_.clear();
    }
    {
        // Set under the lock, so that a worker between its check and its wait cannot miss the
        // notification and sleep on while join waits for it.
        std::lock_guard<std::mutex> lock(mutex_);
        workersStop_ = true;
    }
    work_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
    workers_.clear();
    connections_.clear();
    closed_.clear();
    return true;
}

void HttpServer::accept() {
    // A bounded number a round, so that a flood of new connections cannot keep the loop from
    // the requests of open ones (the listening socket stays readable for the next round).
    for (int accepted = 0; accepted < kAcceptsPerRound; ++accepted) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The connection was gone before it was accepted, or a signal came in between; others
            // may still be queued.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            // EAGAIN, or out of descriptors: make room for the next round.
            if (errno == EMFILE || errno == ENFILE) {
                evictOne();
            }
            return;
        }
        int remotePort = 0;
        const std::string client = addressText(address, remotePort);
        const auto held = connectionsByClient_.find(client);
        if (held != connectionsByClient_.end() && held->second >= limits_.connectionsPerClient) {
            // The new one is the address's newest that has not finished a request: it goes.
            close(fd);
            continue;
        }
        // At the limit a new client displaces an old connection. When evictOne finds none to
        // close, the new one goes instead.
        if (connections_.size() >= limits_.maxConnections && !evictOne()) {
            close(fd);
            continue;
        }
        const int yes = 1;
        // Without this, Nagle's algorithm could hold back the small last part of a reply until the
        // client acknowledges the part before it.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_unique<Connection>(fd, sslContext(tls_));
        connection->peer.remoteAddress = client;
        connection->peer.remotePort = remotePort;
        ++connectionsByClient_[client];
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
        connection->peer.localAddress = addressText(local, connection->peer.localPort);
        const auto now = Clock::now();
        connection->lastActive = now;
        connection->started = now;
        // A handshake gets the time of a request head, so a client that connects and stays silent
        // does not hold its place for long.
        if (tls_) {
            connection->state = Connection::State::Handshake;
            connection->deadline = now + limits_.headDeadline;
        } else {
            connection->state = Connection::State::Idle;
            connection->deadline = now + limits_.idleTimeout;
        }
        Connection& added = *connection;
        connections_[fd] = std::move(connection);
        watch(added, true);
        // Tried at once and not after the next epoll_wait, as the client's first bytes may already
        // be here. The connection may be closed when this returns.
        onEvent(added);
    }
}

// Brings epoll in line with the connection's state, so it is called after a change of state.
// EPOLLOUT is asked for only while output waits; `add` false takes the socket out of epoll.
void HttpServer::watch(Connection& connection, bool add) {
    const bool wantsWrite =
        (connection.state == Connection::State::Handshake && connection.transport.wantsWrite()) ||
        connection.state == Connection::State::Writing;
    // Edge-triggered, so that a connection stays registered while a worker has it: every read
    // goes on until the socket is empty, or `drained` notes that it did not.
    const uint32_t events = EPOLLIN | EPOLLRDHUP | EPOLLET | (wantsWrite ? EPOLLOUT : 0u);
    epoll_event event{};
    event.events = events;
    event.data.fd = connection.transport.fd();
    if (add && !connection.watched) {
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, connection.transport.fd(), &event);
        connection.watched = true;
    } else if (!add && connection.watched) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, connection.transport.fd(), nullptr);
        connection.watched = false;
        return;
    } else if (connection.watched && events != connection.events) {
        // A change of the mask makes epoll check the socket afresh, so one that is already
        // writable when EPOLLOUT is added is still reported, although events are edge-triggered.
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, connection.transport.fd(), &event);
    }
    connection.events = events;
}

// Drives a connection by its state. It may close the connection or hand it to a worker, so callers
// must not count on the state they had before.
void HttpServer::onEvent(Connection& connection) {
    using State = Connection::State;
    if (connection.state == State::Handshake) {
        const Transport::Status status = connection.transport.handshake();
        if (status == Transport::Status::Closed) {
            closeConnection(connection);
            return;
        }
        if (status == Transport::Status::WouldBlock) {
            watch(connection, true);
            return;
        }
        // Goes on to the read below instead of returning: the request may have come with the last
        // handshake bytes, and no further edge would announce it.
        connection.state = State::Idle;
        connection.deadline = Clock::now() + limits_.idleTimeout;
        watch(connection, true);
    }
    if (connection.state == State::Busy) {
        // Read when the worker hands it back.
        connection.drained = false;
        return;
    }
    if (connection.state == State::Writing) {
        // Read once the reply is out.
        connection.drained = false;
        sendReply(connection);
        return;
    }
    if (connection.state == State::Lingering) {
        discardInput(connection);
        return;
    }
    if (connection.state == State::Idle || connection.state == State::Reading) {
        readRequest(connection);
    }
}

// Reads until the socket is empty, as edge triggering requires. A Lingering connection ends here
// when the client closes, or in sweep after kLinger.
void HttpServer::discardInput(Connection& connection) {
    std::string discarded;
    while (true) {
        discarded.clear();
        const Transport::Status status = connection.transport.readAvailable(discarded, kReadChunk);
        if (status == Transport::Status::Closed) {
            closeConnection(connection);
            return;
        }
        if (status == Transport::Status::WouldBlock) {
            return;
        }
    }
}

// Reads until the socket is empty or the connection leaves Idle and Reading. The state is checked
// before `input` is touched again, since advance may have given the buffer to a worker.
void HttpServer::readRequest(Connection& connection) {
    using State = Connection::State;
    while (connection.state == State::Idle || connection.state == State::Reading) {
        const size_t before = connection.input.size();
        const Transport::Status status =
            connection.transport.readAvailable(connection.input, kReadChunk);
        // A read stops short of its limit only when the socket had no more.
        connection.drained =
            status != Transport::Status::Ok || connection.input.size() - before < kReadChunk;
        if (connection.input.size() > before) {
            connection.lastActive = Clock::now();
            advance(connection);
        }
        if (status == Transport::Status::WouldBlock) {
            return;
        }
        if (status == Transport::Status::Closed) {
            // Bytes that came before the end were framed first, so a request they completed is
            // with a worker and is still answered; only an unfinished one is dropped.
            if (connection.state == State::Idle || connection.state == State::Reading) {
                closeConnection(connection);
            }
            return;
        }
    }
}

// Allows the head's time plus the body's time at the lowest accepted rate, counted from the first
// byte. With 10 s for the head and 100,000 bytes a second, a body of 5,000,000 bytes must be
// complete after 60 s. The floor of 1 avoids a division by zero.
Clock::time_point HttpServer::bodyDeadline(const Connection& connection) const {
    const uint64_t rate = std::max<uint64_t>(1, limits_.bodyBytesPerSecond);
    return connection.started + limits_.headDeadline +
           std::chrono::seconds(connection.frame.bodyLength / rate);
}

// Takes the request as far as the bytes in `input` allow and is called again after each read. It
// returns while something is missing; otherwise it dispatches the request or answers with an
// error. After that the caller must check the state before using the connection.
void HttpServer::advance(Connection& connection) {
    using State = Connection::State;
    if (connection.state == State::Idle) {
        if (connection.input.empty()) {
            return;
        }
        // The clock starts at the first byte and later bytes do not move it, so a head sent a byte
        // at a time still runs into the deadline.
        connection.state = State::Reading;
        connection.started = Clock::now();
        connection.deadline = connection.started + limits_.headDeadline;
    }
    if (connection.state != State::Reading) {
        return;
    }
    if (!connection.haveHead) {
        RequestFrame frame = frameRequest(connection.input);
        if (frame.kind == RequestFrame::Kind::Incomplete) {
            return;
        }
        if (frame.kind == RequestFrame::Kind::Bad) {
            answerAndClose(connection, frame.status);
            return;
        }
        // From here `input` starts with the body, and after the body comes whatever the client
        // sent of its next request.
        connection.input.erase(0, frame.skipped + frame.headLength);
        connection.frame = std::move(frame);
        connection.haveHead = true;
        const uint64_t length = connection.frame.bodyLength;
        // Decided from the declared length, before the body is waited for.
        if (length > limits_.maxBodyBytes) {
            answerAndClose(connection, 413);
            return;
        }
        // Larger bodies go to a file instead of memory and need a slot, counted for the whole
        // server and for each client address.
        if (length > limits_.spoolAboveBytes) {
            size_t& ofClient = uploadsByClient_[connection.peer.remoteAddress];
            if (uploads_ >= limits_.uploadsInFlight || ofClient >= limits_.uploadsPerClient) {
                // 429 when this address has used up its own slots, 503 when the server's are all
                // taken: with 2 per client, an address holding 2 gets 429, and one holding none
                // gets 503. Chosen before the erase below, which ends the life of `ofClient`.
                const int status = ofClient >= limits_.uploadsPerClient ? 429 : 503;
                // The lookup above made an entry of 0 for an address without uploads; it is
                // removed so that refused clients do not fill the map.
                if (ofClient == 0) {
                    uploadsByClient_.erase(connection.peer.remoteAddress);
                }
                answerAndClose(connection, status);
                return;
            }
            ++uploads_;
            ++ofClient;
            // From now on releaseUpload gives the slot back, also on the error paths below.
            connection.upload = true;
            const std::string folder = limits_.spoolDir.empty()
                                           ? std::filesystem::temp_directory_path().string()
                                           : limits_.spoolDir;
            std::string path = folder + "/.zintra-upload-XXXXXX";
            connection.spoolFd = mkostemp(path.data(), O_CLOEXEC);
            if (connection.spoolFd < 0) {
                answerAndClose(connection, 503);
                return;
            }
            // Without a name the file lives just as long as its descriptor, so it leaves nothing
            // on disk even if the process dies.
            unlink(path.c_str());
            connection.spooled = 0;
        }
        connection.deadline = bodyDeadline(connection);
        // The size of a chunked body is known only at its end, so it gets the time of the largest
        // one accepted: a threshold of 1,048,576 bytes at 65,536 a second adds 16 s.
        if (connection.frame.chunked) {
            connection.deadline += std::chrono::seconds(
                limits_.spoolAboveBytes / std::max<uint64_t>(1, limits_.bodyBytesPerSecond));
        }
        // A client that sent "Expect: 100-continue" holds its body back until told to go on. If
        // body bytes are already here, it did not wait and needs no such reply.
        if (connection.frame.expectContinue && connection.input.empty()) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            if (!connection.transport.writeNow(kContinue.data(), kContinue.size())) {
                closeConnection(connection);
                return;
            }
        }
    }
    if (connection.frame.chunked) {
        // Kept in memory, still coded, for httplib to decode; at most the spooling threshold.
        const int64_t coded = chunkedBodyLength(connection.input);
        if (coded < 0) {
            answerAndClose(connection, 400);
            return;
        }
        if (coded == 0) {
            if (connection.input.size() > limits_.spoolAboveBytes) {
                answerAndClose(connection, 413);
            }
            return;
        }
        // Counts the coded bytes, size lines and end mark included, because process cuts this many
        // from `input`. The five letters of "hello" in one chunk take 15: 3 for the size line, 7
        // for the data and its line end, 5 for the end mark.
        connection.frame.bodyLength = static_cast<uint64_t>(coded);
        dispatch(connection);
        return;
    }
    const uint64_t length = connection.frame.bodyLength;
    if (connection.spoolFd >= 0) {
        // Takes no more than the body still lacks, as the rest belongs to the next request. With a
        // length of 1,000,000, 990,000 spooled and 15,000 in `input`, 10,000 are written and 5,000
        // stay.
        const size_t take = static_cast<size_t>(
            std::min<uint64_t>(connection.input.size(), length - connection.spooled));
        size_t written = 0;
        while (written < take) {
            const ssize_t n =
                write(connection.spoolFd, connection.input.data() + written, take - written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                answerAndClose(connection, 503);
                return;
            }
            written += static_cast<size_t>(n);
        }
        connection.input.erase(0, take);
        connection.spooled += take;
        if (connection.spooled < length) {
            return;
        }
    } else if (connection.input.size() < length) {
        return;
    }
    dispatch(connection);
}

// Gives the connection to the workers. Once the lock is released one may already be running on it,
// so the loop must leave its buffers alone until finish.
void HttpServer::dispatch(Connection& connection) {
    connection.state = Connection::State::Busy;
    ++busy_;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_.push_back(&connection);
        wake = takeWake();
    }
    if (wake) {
        work_.notify_one();
    }
}

// Decides whether to wake a worker; mutex_ must be held. With no idle worker nothing is lost,
// since each looks at ready_ again before it sleeps. wakePending_ stays set until a woken worker
// runs, so several requests in a row cause one wake.
bool HttpServer::takeWake() {
    if (idleWorkers_ == 0 || wakePending_) {
        return false;
    }
    wakePending_ = true;
    return true;
}

// Takes requests until workersStop_ is set and ready_ is empty. The lock is held except while a
// request is processed or a thread is signalled.
void HttpServer::workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        while (!workersStop_ && ready_.empty()) {
            ++idleWorkers_;
            work_.wait(lock);
            --idleWorkers_;
            wakePending_ = false;
        }
        if (ready_.empty()) {
            return;
        }
        Connection* connection = ready_.front();
        ready_.pop_front();
        // Waking a sleeping thread costs more than reading a request: the one woken passes the
        // wake on while requests wait, so the event loop wakes at most one worker at a time.
        const bool wakeAnother = !ready_.empty() && takeWake();
        lock.unlock();
        if (wakeAnother) {
            work_.notify_one();
        }
        process(*connection);
        lock.lock();
        finished_.push_back({connection, connection->keep});
        if (!loopSignalled_) {
            // One signal until the loop takes what finished: it takes all of it at once.
            loopSignalled_ = true;
            lock.unlock();
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
            lock.lock();
        }
    }
}

void HttpServer::process(Connection& connection) {
    const RequestFrame& frame = connection.frame;
    const bool spooled = connection.spoolFd >= 0;
    // A view into `input`, not a copy, so the buffer must stay unchanged until the erase after the
    // request has been processed.
    const std::string_view body =
        spooled
            ? std::string_view()
            : std::string_view(connection.input).substr(0, static_cast<size_t>(frame.bodyLength));
    RequestStream::SendLimits sendLimits;
    sendLimits.bufferBytes = limits_.replyBufferBytes;
    sendLimits.window = limits_.sendWindow;
    sendLimits.minBytesPerSecond = limits_.minSendBytesPerSecond;
    RequestStream stream(connection.transport, connection.peer, frame.head, body,
                         connection.spoolFd, frame.bodyLength, sendLimits, connection.reply);
    ++connection.requests;
    const bool lastOne =
        frame.wantsClose || stopping_ || connection.requests >= limits_.maxRequestsPerConnection;
    bool closedByRequest = false;
    bool ok = false;
    // An exception that left the thread's function would end the whole process; here it costs only
    // this connection.
    try {
        ok = process_request(stream, lastOne, closedByRequest, nullptr);
    } catch (...) {
        ok = false;
    }
    // flush stands first so that it also runs after a failed request. If either failed, the queued
    // rest is dropped and the connection closes, as the client could not tell where the next reply
    // begins.
    ok = stream.flush() && ok;
    if (!ok) {
        connection.reply.clear();
    }
    if (!spooled) {
        // Only the body goes; a request the client sent right behind it stays for advance.
        connection.input.erase(0, static_cast<size_t>(frame.bodyLength));
    }
    connection.keep = ok && !lastOne && !closedByRequest;
}

// Runs in the loop and takes the connection back from its worker. Busy has to end before replied
// is called, because closeConnection ignores a Busy connection.
void HttpServer::finish(const Finished& finished) {
    Connection& connection = *finished.connection;
    --busy_;
    connection.state = Connection::State::Idle;
    releaseUpload(connection);
    if (connection.spoolFd >= 0) {
        close(connection.spoolFd);
        connection.spoolFd = -1;
    }
    connection.haveHead = false;
    connection.frame = RequestFrame();
    replied(connection, finished.keep);
}

// Decides what follows a reply: wait in Writing while the client takes it, close, or go on to the
// next request. sendReply calls it again as the reply drains, and a connection already in Writing
// keeps its running pace window.
void HttpServer::replied(Connection& connection, bool keep) {
    connection.unsent = connection.reply.empty() ? connection.transport.unsentBytes() : 0;
    // Keeps a client from piling up replies by sending requests without reading. With a limit of
    // 64 KiB and 200 KiB unread in the kernel, its next request waits. A connection about to close
    // has no next request, so it does not wait.
    const bool unread = keep && !stopping_ && connection.unsent > limits_.queuedReplyBytes;
    if (!connection.reply.empty() || unread) {
        if (connection.state != Connection::State::Writing) {
            connection.state = Connection::State::Writing;
            ++writing_;
            connection.keep = keep;
            connection.pace = SendPace(limits_.sendWindow, limits_.minSendBytesPerSecond);
            connection.pace.start(Clock::now());
            connection.deadline = connection.pace.windowEnd();
            watch(connection, true);
        }
        return;
    }
    if (connection.state == Connection::State::Writing) {
        --writing_;
        connection.state = Connection::State::Idle;
        watch(connection, true);
    }
    if (!keep || stopping_) {
        closeConnection(connection);
        return;
    }
    connection.lastActive = Clock::now();
    connection.deadline = connection.lastActive + limits_.idleTimeout;
    // A pipelined request may already be here, whole or in part, and more of it in the socket,
    // whose edge came while the worker had the connection; TLS may hold some already
    // decrypted, which nothing signals.
    advance(connection);
    // advance may have closed the connection or given it to a worker, so the state decides whether
    // the loop may still read into its buffer.
    if ((!connection.drained || tls_) && (connection.state == Connection::State::Idle ||
                                          connection.state == Connection::State::Reading)) {
        readRequest(connection);
    }
}

// Called on events and from sweep while in Writing. First the queued reply goes to the socket,
// then, with the queue empty, it only measures how fast the kernel's part shrinks.
void HttpServer::sendReply(Connection& connection) {
    if (connection.reply.empty()) {
        // What the kernel still holds drains as the client reads.
        const size_t unsent = connection.transport.unsentBytes();
        // What left the kernel's buffer since the last look counts as taken by the client: from
        // 200 KiB down to 150 KiB is 50 KiB. A growth counts as 0, since the unsigned difference
        // would wrap.
        connection.pace.sent(connection.unsent > unsent ? connection.unsent - unsent : 0);
        connection.unsent = unsent;
        if (unsent <= limits_.queuedReplyBytes) {
            replied(connection, connection.keep);
        }
        return;
    }
    uint64_t sent = 0;
    const Transport::Status status = connection.reply.send(connection.transport, sent);
    connection.pace.sent(sent);
    // With the queue empty and `keep` false, replied leaves Writing, counts writing_ down and
    // closes.
    if (status == Transport::Status::Closed) {
        connection.reply.clear();
        replied(connection, false);
        return;
    }
    if (status == Transport::Status::Ok) {
        replied(connection, connection.keep);
    }
}

void HttpServer::releaseUpload(Connection& connection) {
    // The flag makes repeated calls harmless: answerAndClose releases the slot, and
    // closeConnection comes by here again later.
    if (!connection.upload) {
        return;
    }
    connection.upload = false;
    --uploads_;
    const auto it = uploadsByClient_.find(connection.peer.remoteAddress);
    if (it != uploadsByClient_.end() && --it->second == 0) {
        uploadsByClient_.erase(it);
    }
}

// For errors found before a worker is involved. The connection is Lingering or closed afterwards,
// so callers return at once. Over TLS it closes right after the reply, without lingering.
void HttpServer::answerAndClose(Connection& connection, int status) {
    const std::string reply = errorReply(status);
    releaseUpload(connection);
    if (!connection.transport.writeNow(reply.data(), reply.size()) || tls_) {
        closeConnection(connection);
        return;
    }
    // Closing with unread bytes would reset the connection and could lose the reply: stop
    // sending, and read what still comes for a moment.
    ::shutdown(connection.transport.fd(), SHUT_WR);
    connection.state = Connection::State::Lingering;
    connection.deadline = Clock::now() + kLinger;
    connection.input.clear();
    // What is in the socket now signals nothing more.
    discardInput(connection);
}

void HttpServer::closeConnection(Connection& connection) {
    // Pointers in ready_ and finished_ are to Busy connections, and this check keeps those alive.
    // A second close of the same connection also ends here.
    if (connection.state == Connection::State::Busy ||
        connection.state == Connection::State::Closed) {
        return;
    }
    releaseUpload(connection);
    watch(connection, false);
    // serve ends only when writing_ is 0, so a reply broken off has to be counted down too.
    if (connection.state == Connection::State::Writing) {
        --writing_;
    }
    forget(connection);
    connection.state = Connection::State::Closed;
    // Destroyed (and its descriptor closed) after this round, so that callers up the stack
    // still hold a live object and no later event of the round finds a reused descriptor.
    const auto it = connections_.find(connection.transport.fd());
    closed_.push_back(std::move(it->second));
    connections_.erase(it);
}

// Enforces the deadlines. The late ones are collected first, because handling them erases from
// connections_; each step closes at most its own connection, so the other pointers stay valid.
void HttpServer::sweep() {
    using State = Connection::State;
    const auto now = Clock::now();
    std::vector<Connection*> late;
    for (auto& [fd, connection] : connections_) {
        // A connection whose replies wait in the kernel is looked at every round.
        const bool draining = connection->state == State::Writing && connection->reply.empty();
        if (connection->state != State::Busy && (now >= connection->deadline || draining)) {
            late.push_back(connection.get());
        }
    }
    for (Connection* connection : late) {
        if (connection->state == State::Writing) {
            // Tries to send once more before judging, so that what the client has taken since the
            // last event counts in its favour.
            sendReply(*connection);
            if (connection->state != State::Writing || now < connection->deadline) {
                continue;
            }
            // The window is over: a client that took enough gets another one, the rest are cut
            // off. At 1024 bytes a second over 10 seconds, enough is about 10,240 bytes.
            if (connection->pace.keepsUp(now)) {
                connection->deadline = connection->pace.windowEnd();
            } else {
                connection->transport.discardUnsent();
                closeConnection(*connection);
            }
        } else if (connection->state == State::Reading) {
            // Only a client that has begun a request is told of the timeout. An idle one has asked
            // for nothing, and one in a handshake cannot read a reply yet.
            answerAndClose(*connection, 408);
        } else {
            closeConnection(*connection);
        }
    }
}

// Entries at 0 are removed, so the map holds only addresses with open connections and does not
// grow with each client ever seen.
void HttpServer::forget(Connection& connection) {
    const auto it = connectionsByClient_.find(connection.peer.remoteAddress);
    if (it != connectionsByClient_.end() && --it->second == 0) {
        connectionsByClient_.erase(it);
    }
}

// Closes one connection of the address that holds the most, so a crowd from one client makes room
// at its own cost: with 5 from one address and 2 from another, one of the 5 goes, even if the
// others have been idle longer. False when that address has only Busy ones.
bool HttpServer::evictOne() {
    using State = Connection::State;
    std::string from;
    size_t most = 0;
    for (const auto& [address, count] : connectionsByClient_) {
        if (count > most) {
            most = count;
            from = address;
        }
    }
    // The first to go: a connection that has not finished a first request (a flood of half
    // heads or handshakes), then one lingering after an error, then the longest idle, then the
    // slowest reader.
    auto rank = [](const Connection& c) {
        if (c.requests == 0 &&
            (c.state == State::Handshake || c.state == State::Reading || c.state == State::Idle)) {
            return 0;
        }
        switch (c.state) {
            case State::Lingering:
                return 1;
            case State::Reading:
            case State::Handshake:
                return 2;
            case State::Idle:
                return 3;
            case State::Writing:
                return 4;
            default:
                // Busy: a worker is using it, so it cannot be chosen.
                return -1;
        }
    };
    Connection* victim = nullptr;
    int victimRank = 0;
    for (auto& [fd, connection] : connections_) {
        Connection* c = connection.get();
        const int r = rank(*c);
        if (r < 0 || c->peer.remoteAddress != from) {
            continue;
        }
        // The lowest rank wins, and among equals the one whose last activity is oldest. An idle
        // connection that has served 3 requests ranks 3 and outlives one that has served none,
        // which ranks 0.
        if (!victim || r < victimRank || (r == victimRank && c->lastActive < victim->lastActive)) {
            victim = c;
            victimRank = r;
        }
    }
    if (!victim) {
        return false;
    }
    closeConnection(*victim);
    return true;
}

}  // namespace server
