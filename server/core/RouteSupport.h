#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>

#include "server/core/ServerContext.h"

namespace server {

using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&,
                                        const FaultInjector::Decision&)>;

enum class Method { Get, Post };

// Registers a route whose replies pass through the fault injector under `routeName` (the
// route's path, "/media" for media files). A handler that throws answers 500 with a JSON
// error; nothing escapes to the server loop.
void addRoute(httplib::Server& http, ServerContext& context, Method method,
              const std::string& pattern, const std::string& routeName, RouteHandler handler);

// A POST route whose body the handler reads as it arrives (multipart parts through `reader`),
// named by its path; faults as for `addRoute`.
using UploadHandler = std::function<void(const httplib::Request&, httplib::Response&,
                                         const httplib::ContentReader& reader)>;
void addUploadRoute(httplib::Server& http, ServerContext& context, const std::string& path,
                    UploadHandler handler);

// The common case: a GET route named by its path whose handler needs no fault decision.
using ContextHandler = void (*)(ServerContext&, const httplib::Request&, httplib::Response&);
void addGetRoute(httplib::Server& http, ServerContext& context, const std::string& path,
                 ContextHandler handler);

void replyJson(httplib::Response& res, const std::string& json, int status = 200);
// {"error": code, "error_code": code, "error_message": message}: the app's e-mail login and
// registration read "error_code", password recovery reads "error", and neither is "result",
// so the sync queue keeps its element.
void replyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message);
void replyBadRequest(httplib::Response& res, const std::string& message);
// 429 with `Retry-After` and `error_code` "too_many_requests".
void replyTooMany(httplib::Response& res, int retryAfter, const std::string& message);
// Counts one event of `key` in `limiter`; beyond its allowance answers replyTooMany with
// "Слишком много запросов. Попробуйте позже." and returns false.
bool takeAllowance(RateLimiter& limiter, const std::string& key, httplib::Response& res);

// A query value that is present and not empty.
std::optional<std::string> queryText(const httplib::Request& req, const char* name);
// A query value that is a whole decimal number fitting an int, nothing else.
std::optional<int> queryInt(const httplib::Request& req, const char* name);

// The signed-in user of the request's session cookie.
std::optional<UserRecord> sessionUser(ServerContext& context, const httplib::Request& req);
std::string sessionToken(const httplib::Request& req);
void setSessionCookie(const ServerContext& context, httplib::Response& res,
                      const std::string& token);
void clearSessionCookie(const ServerContext& context, httplib::Response& res);

}  // namespace server
