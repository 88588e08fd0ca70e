#include "server/core/ContentServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/base/Log.h"
#include "server/core/AccountStore.h"
#include "server/core/ContentStore.h"
#include "server/core/Database.h"
#include "server/core/FaultInjector.h"
#include "server/core/MessageStore.h"
#include "server/core/ProgressStore.h"
#include "server/core/Routes.h"
#include "server/core/ServerContext.h"

namespace server {

namespace {

constexpr size_t kMaxUploadBytes = 10 * 1024 * 1024;
constexpr time_t kKeepAliveSeconds = 1;
constexpr size_t kKeepAliveRequests = 100;

}  // namespace

struct ContentServer::Impl {
    ServerOptions options;
    ServerSettings settings;
    Database db;
    ContentStore content;
    FaultInjector faults;
    AccountStore accounts{db, settings.passwordIterations};
    ProgressStore progress{db};
    MessageStore messages{db};
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<ServerContext> context;
    int port = -1;
    std::string url;
    std::atomic<bool> runEntered{false};
    std::atomic<bool> runFinished{false};

    Impl(ServerOptions o, ServerSettings s) : options(std::move(o)), settings(std::move(s)) {}
};

ContentServer::ContentServer(ServerOptions options, ServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(settings))) {}

ContentServer::~ContentServer() = default;

bool ContentServer::start(std::string& error) {
    Impl& s = *impl_;
    if (!s.faults.configure(s.options.faults, s.options.seed, error)) {
        return false;
    }
    std::error_code ec;
    const std::string mediaRoot =
        std::filesystem::canonical(std::filesystem::path(s.options.contentDir) / "media", ec)
            .string();
    if (ec) {
        error = "no media folder in " + s.options.contentDir;
        return false;
    }
    std::string dbError;
    if (!s.db.open(s.options.dbPath, dbError)) {
        error = "cannot open the database " + s.options.dbPath + ": " + dbError;
        return false;
    }
    if (!s.accounts.seedAccounts()) {
        error = "cannot create the seeded accounts";
        return false;
    }
    const bool secure = !s.options.tlsCert.empty();
    if (secure) {
        auto tls = std::make_unique<httplib::SSLServer>(s.options.tlsCert.c_str(),
                                                        s.options.tlsKey.c_str());
        if (!tls->is_valid()) {
            error = "cannot use the TLS certificate or key";
            return false;
        }
        s.http = std::move(tls);
    } else {
        s.http = std::make_unique<httplib::Server>();
    }
    s.http->set_payload_max_length(kMaxUploadBytes);
    // Idle keep-alive connections hold a worker, and `stop` waits for them: keep it short.
    s.http->set_keep_alive_timeout(kKeepAliveSeconds);
    s.http->set_keep_alive_max_count(kKeepAliveRequests);
    // Headers and body go out in separate writes; without this, delayed ACKs stall each
    // keep-alive reply by tens of milliseconds. Set before binding: accepted
    // sockets inherit it from the listening one.
    s.http->set_tcp_nodelay(true);
    const int wanted = s.options.port.value_or(s.settings.defaultPort);
    s.port = wanted == 0 ? s.http->bind_to_any_port(s.options.host)
                         : (s.http->bind_to_port(s.options.host, wanted) ? wanted : -1);
    if (s.port <= 0) {
        error = "cannot listen on " + s.options.host + ":" + std::to_string(wanted);
        return false;
    }
    // A wildcard address is no address to hand out: links then name the loopback one
    // (--public-url names the address other devices use).
    std::string host = s.options.host == "0.0.0.0" ? "127.0.0.1"
                       : s.options.host == "::"    ? "::1"
                                                   : s.options.host;
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    s.url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(s.port);
    const std::string mediaBase = s.options.publicUrl.empty() ? s.url : s.options.publicUrl;
    if (!s.content.load((std::filesystem::path(s.options.contentDir) / "catalog").string(),
                        mediaBase, error)) {
        return false;
    }
    s.context.reset(new ServerContext{s.settings, s.content, s.accounts, s.progress, s.messages,
                                      s.faults, mediaRoot, mediaBase, secure});
    s.http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        // The path only: queries carry encrypted credentials.
        engine::logf("server: %s %s %d", req.method.c_str(), req.path.c_str(), res.status);
    });
    registerContentRoutes(*s.http, *s.context);
    registerProgressRoutes(*s.http, *s.context);
    registerAccountRoutes(*s.http, *s.context);
    registerPasswordRoutes(*s.http, *s.context);
    registerFeedbackRoutes(*s.http, *s.context);
    registerMediaRoutes(*s.http, *s.context);
    return true;
}

std::string ContentServer::url() const {
    return impl_->url;
}

int ContentServer::port() const {
    return impl_->port;
}

bool ContentServer::run() {
    if (!impl_->http) {
        return false;
    }
    impl_->runEntered = true;
    const bool served = impl_->http->listen_after_bind();
    impl_->runFinished = true;
    return served;
}

void ContentServer::stop() {
    Impl& s = *impl_;
    if (!s.http) {
        return;
    }
    // httplib ignores a stop that comes before its loop runs; wait for the loop to start.
    while (s.runEntered && !s.runFinished && !s.http->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s.http->stop();
}

}  // namespace server
