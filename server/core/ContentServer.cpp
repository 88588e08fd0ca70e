/*
 * Brings up the content server and owns everything it runs on. `start` works in a fixed order:
 * storage is opened first, then the socket is bound, and only then is the course loaded, because
 * the media links written into it contain the port. The context and the routes come last, as they
 * refer to all the rest. After that `run` serves requests through the HttpServer and `stop` shuts
 * it down.
 */
#include "server/core/ContentServer.h"

#include <httplib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>

#include "engine/base/Log.h"
#include "server/core/AccountStore.h"
#include "server/core/ContentStore.h"
#include "server/core/Database.h"
#include "server/core/FaultInjector.h"
#include "server/core/LogText.h"
#include "server/core/MessageStore.h"
#include "server/core/ProgressStore.h"
#include "server/core/Routes.h"
#include "server/core/ServerContext.h"
#include "server/http/HttpServer.h"

namespace server {

namespace {

// 10 MiB, or 10485760 bytes. It is set as the body limit of the whole HTTP server, not just of the
// routes that take files.
constexpr uint64_t kMaxUploadBytes = 10 * 1024 * 1024;
// The limit is only ever raised towards this number; a process that already has more keeps it.
constexpr rlim_t kWantedDescriptors = 4096;
constexpr rlim_t kSpareDescriptors = 128;  // database, spool files, logs

// Connections this process can hold: the descriptor limit is raised towards its hard bound,
// and some are kept for everything else.
size_t connectionLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 256;
    }
    // An unprivileged process may raise its soft limit up to the hard one, so the smaller of the
    // hard limit and the wanted number is asked for.
    if (limit.rlim_cur < kWantedDescriptors && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min(kWantedDescriptors, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        // Reads the limit back, because setrlimit may have failed and the sum below must use what
        // is really in force.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Small limits are halved, since subtracting 128 from an unsigned value below it would wrap to
    // a huge number. A limit of 256 gives 128 connections, 1024 gives 896, and 4096 gives 3968,
    // which the cap below cuts to 1024.
    const rlim_t usable = limit.rlim_cur > 2 * kSpareDescriptors
                              ? limit.rlim_cur - kSpareDescriptors
                              : limit.rlim_cur / 2;
    return static_cast<size_t>(std::min<rlim_t>(usable, 1024));
}

}  // namespace

// The order of the members matters. The stores are built from `db` and `settings`, so these come
// first and are destroyed last. `messages` stands before `screenshots`, whose callback uses it.
struct ContentServer::Impl {
    ServerOptions options;
    ServerSettings settings;
    Database db;
    ContentStore content;
    FaultInjector faults;
    AccountStore accounts{db, settings.passwordIterations};
    ProgressStore progress{db};
    ReviewStore reviews{db};
    StudyDayStore studyDays{db};
    MessageStore messages{db};
    LoginThrottle logins;
    ScreenshotStore screenshots;
    Allowances allowances{settings};
    // Null until `start` has opened the storage; `run` and `stop` test it for that reason.
    std::unique_ptr<HttpServer> http;
    std::unique_ptr<ServerContext> context;
    int port = -1;
    std::string url;

    Impl(ServerOptions o, ServerSettings s) : options(std::move(o)), settings(std::move(s)) {}
};

ContentServer::ContentServer(ServerOptions options, ServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(settings))) {}

// Defaulted here, where Impl is a complete type; the header only declares it, and unique_ptr could
// not delete it there.
ContentServer::~ContentServer() = default;

bool ContentServer::start(std::string& error) {
    Impl& s = *impl_;
    // Checked first, so a bad fault rule ends the start before anything is opened.
    if (!s.faults.configure(s.options.faults, s.options.seed, error)) {
        return false;
    }
    std::error_code ec;
    // `canonical` resolves symbolic links and fails when the folder does not exist, so this is
    // also the test that the content folder has media.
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
    // Beside the database: "zintra-server.sqlite-screenshots/".
    if (!s.screenshots.open(s.options.dbPath + "-screenshots",
                            s.settings.screenshotStorageMegabytes * 1024 * 1024, error)) {
        return false;
    }
    // The reference stays valid because Impl lives on the heap and owns the screenshot store. When
    // that store drops a picture, the message store is told to forget its name.
    s.screenshots.onDropped = [&s](const std::string& name) { s.messages.forgetScreenshot(name); };
    // The cast comes first so that the product is worked out in 64 bits: 4096 megabytes are
    // 4294967296 bytes, one more than 32 bits can hold.
    if (!s.messages.open(static_cast<uint64_t>(s.settings.feedbackStorageMegabytes) * 1024 *
                         1024)) {
        error = "cannot read the stored feedback";
        return false;
    }
    if (!s.accounts.seedAccounts()) {
        error = "cannot create the seeded accounts";
        return false;
    }
    // The limits are handed to the HttpServer constructor, so they must be complete before it is
    // made. Settings in seconds and kilobytes are converted here.
    HttpServer::Limits limits;
    limits.maxBodyBytes = kMaxUploadBytes;
    limits.headDeadline = std::chrono::seconds(s.settings.requestTimeoutSeconds);
    limits.idleTimeout = std::chrono::seconds(s.settings.keepAliveSeconds);
    limits.maxConnections = connectionLimit();
    limits.minSendBytesPerSecond = static_cast<uint64_t>(s.settings.minSendBytesPerSecond);
    limits.sendWindow = std::chrono::seconds(s.settings.sendWindowSeconds);
    limits.replyBufferBytes = static_cast<uint64_t>(s.settings.replyBufferKilobytes) * 1024;
    limits.queuedReplyBytes = static_cast<size_t>(s.settings.queuedReplyKilobytes) * 1024;
    limits.connectionsPerClient = static_cast<size_t>(s.settings.connectionsPerClient);
    // A relative database path is resolved against the working directory first, as a bare file
    // name has no parent folder. `ec` is cleared on success, so the test below concerns this call
    // alone.
    const std::filesystem::path dbFolder =
        std::filesystem::absolute(s.options.dbPath, ec).parent_path();
    limits.spoolDir = ec ? "" : dbFolder.string();
    s.http = std::make_unique<HttpServer>(limits);
    // A certificate alone switches TLS on. It is set up before the socket is bound.
    const bool secure = !s.options.tlsCert.empty();
    if (secure && !s.http->useTls(s.options.tlsCert, s.options.tlsKey, error)) {
        return false;
    }
    const int wanted = s.options.port.value_or(s.settings.defaultPort);
    // The port that `listenOn` returns is kept and used in the URL, not the one asked for.
    s.port = s.http->listenOn(s.options.host, wanted);
    if (s.port <= 0) {
        error = "cannot listen on " + s.options.host + ":" + std::to_string(wanted);
        return false;
    }
    // A wildcard address is no address to hand out: links then name the loopback one
    // (--public-url names the address other devices use).
    std::string host = s.options.host == "0.0.0.0" ? "127.0.0.1"
                       : s.options.host == "::"    ? "::1"
                                                   : s.options.host;
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: "::" becomes
    // "::1" above and "[::1]" here.
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    s.url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(s.port);
    // This base is written into the documents by the load below, so it has to be final by now.
    const std::string mediaBase = s.options.publicUrl.empty() ? s.url : s.options.publicUrl;
    if (!s.content.load((std::filesystem::path(s.options.contentDir) / "catalog").string(),
                        mediaBase, error)) {
        return false;
    }
    // The arguments are matched by position, so a new one has to go in at the same place as in
    // ServerContext.
    s.context.reset(new ServerContext{s.settings, s.content, s.accounts, s.progress, s.messages,
                                      s.faults, mediaRoot, mediaBase, secure, s.logins,
                                      s.screenshots, s.reviews, s.allowances, s.studyDays});
    s.http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        // The path only: queries carry encrypted credentials. Outside text is escaped.
        engine::logf("server: %s %s %d", logText(req.method).c_str(), logText(req.path).c_str(),
                     res.status);
    });
    // The content routes serialise every course during this call, so it must come after the load.
    registerContentRoutes(*s.http, *s.context);
    registerProgressRoutes(*s.http, *s.context);
    registerReviewRoutes(*s.http, *s.context);
    registerAccountRoutes(*s.http, *s.context);
    registerPasswordRoutes(*s.http, *s.context);
    registerFeedbackRoutes(*s.http, *s.context);
    registerMediaRoutes(*s.http, *s.context);
    return true;
}

// Empty until `start` has bound the socket.
std::string ContentServer::url() const {
    return impl_->url;
}

// -1 until `start` has tried to bind the socket.
int ContentServer::port() const {
    return impl_->port;
}

bool ContentServer::run() {
    if (!impl_->http) {
        return false;
    }
    return impl_->http->serve();
}

// Does nothing before `start` has made the server. The pointer is read without a lock, so `start`
// must have returned before another thread calls this.
void ContentServer::stop() {
    if (impl_->http) {
        impl_->http->shutdown();
    }
}

}  // namespace server
