#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

#include "engine/base/Log.h"
#include "server/core/Crypto.h"
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

// The fields the form sends, each at most as long as the form can make it, with room: the
// message (no limit in the form: "server_feedback_text_kb"), the encrypted address of at most 50
// characters, the type and the device's details ("server_feedback_field_kb"). Other parts are
// not kept.
const char* const kFields[] = {"text", "email", "type", "platform"};

// The form as it streams in: text fields in memory, the first "file" part to the screenshot
// store.
class FeedbackForm {
public:
    // `bodyBytes`: the request's Content-Length (0 when not known), a bound of the screenshot.
    FeedbackForm(ScreenshotStore& screenshots, size_t textBytes, size_t fieldBytes,
                 uint64_t bodyBytes)
        : screenshots_(screenshots),
          textBytes_(textBytes),
          fieldBytes_(fieldBytes),
          bodyBytes_(bodyBytes) {}

    bool read(const httplib::ContentReader& reader) {
        return reader(
            [this](const httplib::MultipartFormData& part) {
                startPart(part);
                return true;
            },
            [this](const char* data, size_t size) { return take(data, size); });
    }
    bool tooLarge() const { return tooLarge_; }
    std::optional<std::string> field(const std::string& name) const {
        const auto it = fields_.find(name);
        return it == fields_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // The screenshot's file name once kept; nullopt without one (none sent, empty, or the
    // store was full).
    std::optional<std::string> keepScreenshot() {
        if (!screenshot_ || screenshot_->size() == 0) {
            return std::nullopt;
        }
        return screenshot_->keep();
    }
    bool screenshotDropped() const { return dropped_; }

private:
    void startPart(const httplib::MultipartFormData& part) {
        current_ = part.name;
        inScreenshot_ = part.name == "file" && !sawScreenshot_;
        if (inScreenshot_) {
            sawScreenshot_ = true;
            screenshot_ = screenshots_.begin(part.content_type, bodyBytes_);
            dropped_ = !screenshot_;
        }
    }
    bool take(const char* data, size_t size) {
        if (inScreenshot_) {
            if (screenshot_ && !screenshot_->write(data, size)) {
                screenshot_.reset();
                dropped_ = true;
            }
            return true;
        }
        if (std::find(std::begin(kFields), std::end(kFields), current_) == std::end(kFields)) {
            return true;  // a second screenshot, or a part the form does not send
        }
        std::string& value = fields_[current_];
        if (value.size() + size > (current_ == "text" ? textBytes_ : fieldBytes_)) {
            tooLarge_ = true;
            return false;
        }
        value.append(data, size);
        return true;
    }

    ScreenshotStore& screenshots_;
    const size_t textBytes_;
    const size_t fieldBytes_;
    const uint64_t bodyBytes_;
    std::map<std::string, std::string> fields_;
    std::string current_;
    bool inScreenshot_ = false;
    bool sawScreenshot_ = false;
    std::unique_ptr<ScreenshotStore::Upload> screenshot_;
    bool dropped_ = false;
    bool tooLarge_ = false;
};

// multipart/form-data: "file" (the screenshot, optional), "email" (encrypted), "text",
// "type", "platform". The connection layer refuses uploads above 10 MB. When the screenshot
// store is full the message is kept without its screenshot.
void feedback(ServerContext& context, const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& reader) {
    if (!req.is_multipart_form_data()) {
        replyBadRequest(res, "feedback must be multipart/form-data");
        return;
    }
    const auto user = sessionUser(context, req);
    const auto now = RateLimiter::Clock::now();
    int retryAfter = 0;
    if (!context.allowances.feedbackByClient.take(req.remote_addr, now, retryAfter) ||
        (user &&
         !context.allowances.feedbackByAccount.take(std::to_string(user->id), now, retryAfter))) {
        replyTooMany(res, retryAfter, "Слишком много сообщений. Попробуйте позже.");
        return;
    }
    FeedbackForm form(context.screenshots,
                      static_cast<size_t>(context.settings.feedbackTextKilobytes) * 1024,
                      static_cast<size_t>(context.settings.feedbackFieldKilobytes) * 1024,
                      req.get_header_value<uint64_t>("Content-Length"));
    if (!form.read(reader)) {
        if (form.tooLarge()) {
            replyError(res, 413, "payload_too_large", "Слишком длинное сообщение");
        } else {
            replyBadRequest(res, "the form cannot be read");
        }
        return;
    }
    const auto encryptedEmail = form.field("email");
    const auto email = encryptedEmail
                           ? decryptQueryValue(*encryptedEmail, context.settings.encryptionKey)
                           : std::nullopt;
    const auto text = form.field("text");
    if (!email || !text || text->empty()) {
        replyBadRequest(res, "email (encrypted) and text are required");
        return;
    }
    const auto screenshot = form.keepScreenshot();
    if (form.screenshotDropped()) {
        engine::logf("server: feedback stored without its screenshot (the store is full)");
    }
    const auto added = context.messages.addFeedback(
        user ? std::optional<int64_t>(user->id) : std::nullopt, *email, *text,
        form.field("type").value_or(""), form.field("platform").value_or(""), screenshot);
    if (added != MessageStore::Added::Stored) {
        if (screenshot) {
            context.screenshots.remove(*screenshot);
        }
        if (added == MessageStore::Added::Full) {
            engine::logf("server: feedback refused (the message store is full)");
            replyError(res, 507, "storage_full", "Хранилище сообщений заполнено");
        } else {
            replyError(res, 500, "storage_failed", "Не удалось сохранить сообщение");
        }
        return;
    }
    replyJson(res, R"({"result":true})");
}

}  // namespace

void registerFeedbackRoutes(httplib::Server& http, ServerContext& context) {
    addUploadRoute(
        http, context, "/api/feedback/feedback.php",
        [&context](const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader) { feedback(context, req, res, reader); });
}

}  // namespace server
