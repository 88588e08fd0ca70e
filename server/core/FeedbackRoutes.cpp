#include "server/core/Crypto.h"
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

std::optional<std::string> field(const httplib::Request& req, const char* name) {
    if (!req.has_file(name)) {
        return std::nullopt;
    }
    return req.get_file_value(name).content;
}

// multipart/form-data: "file" (the screenshot, optional), "email" (encrypted), "text",
// "type", "platform". The request size limit of the server refuses uploads above 10 MB.
void feedback(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    if (!req.is_multipart_form_data()) {
        replyBadRequest(res, "feedback must be multipart/form-data");
        return;
    }
    const auto encryptedEmail = field(req, "email");
    const auto email = encryptedEmail
                           ? decryptQueryValue(*encryptedEmail, context.settings.encryptionKey)
                           : std::nullopt;
    const auto text = field(req, "text");
    if (!email || !text || text->empty()) {
        replyBadRequest(res, "email (encrypted) and text are required");
        return;
    }
    std::optional<std::string> screenshot;
    if (req.has_file("file") && !req.get_file_value("file").content.empty()) {
        screenshot = req.get_file_value("file").content;
    }
    const auto user = sessionUser(context, req);
    if (!context.messages.addFeedback(user ? std::optional<int64_t>(user->id) : std::nullopt,
                                      *email, *text, field(req, "type").value_or(""),
                                      field(req, "platform").value_or(""), screenshot)) {
        replyError(res, 500, "storage_failed", "Не удалось сохранить сообщение");
        return;
    }
    replyJson(res, R"({"result":true})");
}

}  // namespace

void registerFeedbackRoutes(httplib::Server& http, ServerContext& context) {
    const std::string path = "/api/feedback/feedback.php";
    addRoute(http, context, Method::Post, path, path,
             [&context](const httplib::Request& req, httplib::Response& res,
                        const FaultInjector::Decision&) { feedback(context, req, res); });
}

}  // namespace server
