#include "server/core/RouteSupport.h"

#include <rapidjson/document.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/base/Log.h"
#include "server/core/LogText.h"

namespace server {

namespace {

constexpr const char* kSessionCookie = "zintra_session";

constexpr const char* kServerErrorPage =
    "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>Internal Server Error</h1></body></html>";
constexpr const char* kHtmlErrorPage =
    "<!DOCTYPE html><html><head><title>Ошибка</title></head>"
    "<body><h1>Сервис временно недоступен</h1><p>Попробуйте позже.</p></body></html>";

// Announces the whole body, sends its first half, then closes the connection.
void dropMidBody(httplib::Response& res) {
    // The provider runs after this function has returned, so the body moves into shared ownership
    // that the lambda keeps alive.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    // set_content_provider() sets the type itself; leaving the old header would send it twice.
    res.headers.erase("Content-Type");
    res.set_content_provider(
        body->size(), type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
            // The announced length is the full size, but only half is written. With 10 bytes the
            // call at offset 0 sends 5, and the one at offset 5 returns false, which makes httplib
            // give up the connection.
            const size_t half = body->size() / 2;
            if (offset >= half) {
                return false;
            }
            return sink.write(body->data() + offset, std::min(length, half - offset));
        });
}

// Runs a handler; one that throws answers 500 with a JSON error.
void runHandler(const httplib::Request& req, httplib::Response& res,
                const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        engine::logf("server: %s %s failed: %s", logText(req.method).c_str(),
                     logText(req.path).c_str(), logText(e.what()).c_str());
        // Starts from a fresh response so that headers or a body set before the exception do not
        // mix with the error.
        res = httplib::Response();
        replyError(res, 500, "internal_error", "Внутренняя ошибка сервера");
    } catch (...) {
        // Something not derived from std::exception was thrown, so there is no text to log.
        engine::logf("server: %s %s failed", logText(req.method).c_str(),
                     logText(req.path).c_str());
        res = httplib::Response();
        replyError(res, 500, "internal_error", "Внутренняя ошибка сервера");
    }
}

// The fault injector's decision for one request of `routeName`, around `handle`.
void serveWithFaults(ServerContext& context, const std::string& routeName,
                     const httplib::Request& req, httplib::Response& res,
                     const std::function<void(const FaultInjector::Decision&)>& handle) {
    const FaultInjector::Decision decision = context.faults.decide(routeName);
    // The delay comes before any outcome, canned errors included, and blocks the thread that
    // serves this request.
    if (decision.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(decision.delayMs));
    }
    // These two outcomes answer without running the handler, so the request leaves no trace in the
    // stores. The HTML page goes out with status 200, so a client notices it only by type or
    // content.
    switch (decision.outcome) {
        case FaultInjector::Outcome::ServerError:
            res.status = 500;
            res.set_content(kServerErrorPage, "text/html; charset=utf-8");
            return;
        case FaultInjector::Outcome::HtmlPage:
            res.status = 200;
            res.set_content(kHtmlErrorPage, "text/html; charset=utf-8");
            return;
        default:
            break;
    }
    // Truncate and Drop act on a finished reply: whatever the handler stored stays stored, though
    // the client gets only half the answer.
    runHandler(req, res, [&] { handle(decision); });
    if (decision.outcome == FaultInjector::Outcome::Truncate) {
        // The length sent follows from the shortened body, so the reply arrives as complete HTTP
        // with broken content, unlike Drop. A body of 11 bytes keeps 5.
        res.body.resize(res.body.size() / 2);
    } else if (decision.outcome == FaultInjector::Outcome::Drop) {
        dropMidBody(res);
    }
}

}  // namespace

void addRoute(httplib::Server& http, ServerContext& context, Method method,
              const std::string& pattern, const std::string& routeName, RouteHandler handler) {
    // Name and handler are held by value because the route lives on after this call; the context
    // is only referenced and must outlive the server.
    auto wrapped = [&context, routeName, handler = std::move(handler)](const httplib::Request& req,
                                                                       httplib::Response& res) {
        serveWithFaults(context, routeName, req, res, [&](const FaultInjector::Decision& decision) {
            handler(req, res, decision);
        });
    };
    if (method == Method::Get) {
        http.Get(pattern, wrapped);
    } else {
        http.Post(pattern, wrapped);
    }
}

void addUploadRoute(httplib::Server& http, ServerContext& context, const std::string& path,
                    UploadHandler handler) {
    // With a ContentReader parameter httplib does not read the body beforehand, so the handler has
    // to pull it through `reader`. The delay and the canned errors therefore come before the
    // upload is read.
    http.Post(path, [&context, path, handler = std::move(handler)](
                        const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) {
        serveWithFaults(context, path, req, res,
                        [&](const FaultInjector::Decision&) { handler(req, res, reader); });
    });
}

void addGetRoute(httplib::Server& http, ServerContext& context, const std::string& path,
                 ContextHandler handler) {
    // The path serves as both pattern and route name. httplib treats patterns as regular
    // expressions or literal paths depending on their content, so plain paths belong here.
    addRoute(http, context, Method::Get, path, path,
             [&context, handler](const httplib::Request& req, httplib::Response& res,
                                 const FaultInjector::Decision&) { handler(context, req, res); });
}

void replyJson(httplib::Response& res, const std::string& json, int status) {
    res.status = status;
    res.set_content(json, "application/json; charset=utf-8");
}

void replyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message) {
    // Building the object with rapidjson escapes quotes and control characters in the message. The
    // allocator passed to each Value makes it copy the string into the document.
    rapidjson::Document document(rapidjson::kObjectType);
    auto& allocator = document.GetAllocator();
    document.AddMember("error", rapidjson::Value(code, allocator), allocator);
    document.AddMember("error_code", rapidjson::Value(code, allocator), allocator);
    document.AddMember("error_message", rapidjson::Value(message, allocator), allocator);
    replyJson(res, toJson(document), status);
}

void replyBadRequest(httplib::Response& res, const std::string& message) {
    replyError(res, 400, "bad_request", message);
}

void replyTooMany(httplib::Response& res, int retryAfter, const std::string& message) {
    replyError(res, 429, "too_many_requests", message);
    res.set_header("Retry-After", std::to_string(retryAfter));
}

bool takeAllowance(RateLimiter& limiter, const std::string& key, httplib::Response& res) {
    int retryAfter = 0;
    if (!limiter.take(key, RateLimiter::Clock::now(), retryAfter)) {
        replyTooMany(res, retryAfter, "Слишком много запросов. Попробуйте позже.");
        return false;
    }
    return true;
}

std::optional<std::string> queryText(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) {
        return std::nullopt;
    }
    std::string value = req.get_param_value(name);
    // "?lesson=" is treated like a missing parameter, so callers need only one check.
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> queryInt(const httplib::Request& req, const char* name) {
    const auto text = queryText(req, name);
    if (!text) {
        return std::nullopt;
    }
    int value = 0;
    const char* end = text->data() + text->size();
    // from_chars skips no spaces and takes no leading '+'. "12abc" stops before the end and a
    // number too large for int sets an error code; both give nullopt, as does "7.0".
    const auto result = std::from_chars(text->data(), end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Finds the session cookie in the Cookie header, or returns an empty string. The name is compared
// only at the start of a pair, so a cookie whose name merely ends the same way does not match.
std::string sessionToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Cookie");
    const std::string name = std::string(kSessionCookie) + "=";
    size_t position = 0;
    while (position < header.size()) {
        while (position < header.size() && (header[position] == ' ' || header[position] == ';')) {
            ++position;
        }
        // The last pair has no ';', so find() returns npos and the header's size is used.
        const size_t end = std::min(header.find(';', position), header.size());
        if (header.compare(position, name.size(), name) == 0) {
            // The matched name contains no ';', so it lies wholly before `end` and the length
            // cannot underflow. For "a=1; zintra_session=ab" the second pair matches and "ab" is
            // returned.
            return header.substr(position + name.size(), end - position - name.size());
        }
        // Stops on the ';', which the inner loop skips in the next round.
        position = end;
    }
    return "";
}

std::optional<UserRecord> sessionUser(ServerContext& context, const httplib::Request& req) {
    return context.accounts.sessionUser(sessionToken(req));
}

void setSessionCookie(const ServerContext& context, httplib::Response& res,
                      const std::string& token) {
    // Max-Age is in seconds: 365 days of 86400. HttpOnly hides the cookie from page scripts.
    // Secure is added only when the context asks for it, because browsers do not send such a
    // cookie over plain HTTP.
    res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + token +
                                     "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax" +
                                     (context.secure ? "; Secure" : ""));
}

void clearSessionCookie(const ServerContext& context, httplib::Response& res) {
    // Max-Age=0 makes the browser delete the cookie. The path must stay the same as in
    // setSessionCookie(), since a different path would name a different cookie and leave the
    // session in place.
    res.set_header("Set-Cookie", std::string(kSessionCookie) +
                                     "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax" +
                                     (context.secure ? "; Secure" : ""));
}

}  // namespace server
