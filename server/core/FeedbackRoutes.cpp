#include <map>
#include <memory>

#include "engine/base/Log.h"
#include "server/core/Crypto.h"
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

// Each text field of the form; the screenshot goes to a file and is bounded by the request.
constexpr size_t kMaxFieldBytes = 64 * 1024;

// The form as it streams in: text fields in memory, the first "file" part to the screenshot
// store.
class FeedbackForm {
public:
    explicit FeedbackForm(ScreenshotStore& screenshots) : screenshots_(screenshots) {}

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
            screenshot_ = screenshots_.begin(part.content_type);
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
        if (current_ == "file") {
            return true;  // a second screenshot is not kept
        }
        std::string& value = fields_[current_];
        if (value.size() + size > kMaxFieldBytes) {
            tooLarge_ = true;
            return false;
        }
        value.append(data, size);
        return true;
    }

    ScreenshotStore& screenshots_;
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
    FeedbackForm form(context.screenshots);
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
    const auto user = sessionUser(context, req);
    if (!context.messages.addFeedback(user ? std::optional<int64_t>(user->id) : std::nullopt,
                                      *email, *text, form.field("type").value_or(""),
                                      form.field("platform").value_or(""), screenshot)) {
        if (screenshot) {
            context.screenshots.remove(*screenshot);
        }
        replyError(res, 500, "storage_failed", "Не удалось сохранить сообщение");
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
