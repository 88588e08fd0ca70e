/*
 * Sends the feedback form over HTTP without blocking the screen. postFile, called on the main
 * thread, starts a detached worker that runs postFileSync; that builds the multipart form,
 * performs one libcurl transfer and reduces the result to an Outcome. The Outcome then travels
 * back to the main thread, where the message box is shown and `done` is called.
 */
#include "feedback/PostFileHelper.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "api/ZintraStringUtils.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

namespace {

const char* const kNotSentText =
    "Не удалось отправить сообщение. Текст сохранён: проверьте подключение к интернету и "
    "нажмите «отправить» ещё раз.";

// The device the form is sent from; the desktop build has no model name of its own.
const char* const kDeviceModel = "desktop";

// libcurl takes any other return value than the full size as a write error and aborts. Without a
// write function it would print the answer to standard output.
size_t discardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

// One deleter for both libcurl handle types, so each unique_ptr frees its handle on every return
// path.
struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

void addTextPart(curl_mime* mime, const char* name, const std::string& value) {
    // The part copies the bytes, so `value` may be a temporary. The explicit length also carries
    // text that contains zero bytes.
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, name);
    curl_mime_data(part, value.data(), value.size());
}

// The file part, when the file can be opened; libcurl reads it during the transfer and
// closes it with the form.
void addFilePart(curl_mime* mime, const std::string& path) {
    if (path.empty()) {
        return;
    }
    // Opened only as a test: an unreadable screenshot leaves the part out, and the message itself
    // is still sent.
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) {
        engine::logf("Feedback: the screenshot cannot be opened; sent without it");
        return;
    }
    std::fclose(probe);
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, "file");
    if (curl_mime_filedata(part, path.c_str()) != CURLE_OK) {
        curl_mime_data(part, "", 0);
    }
    curl_mime_type(part, "image/png");
}

}  // namespace

PostFileHelper::Outcome PostFileHelper::postFileSync(const std::string& url,
                                                     const std::string& filePath,
                                                     const std::string& email,
                                                     const std::string& text,
                                                     const std::string& details) {
    Outcome outcome;
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        outcome.error = "libcurl cannot start";
        return outcome;
    }
    // The handle only refers to the form, so the form has to stay alive until curl_easy_perform
    // returns.
    std::unique_ptr<curl_mime, CurlFree> form(curl_mime_init(curl.get()));
    addFilePart(form.get(), filePath);
    addTextPart(form.get(), "email", ZintraStringUtils::getBase64Encrypted(email));
    addTextPart(form.get(), "text", text);
    addTextPart(form.get(), "type", "teacher");
    addTextPart(form.get(), "platform", std::string(kDeviceModel) + "\n" + details);

    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, form.get());
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // The total includes connecting: a connection that takes 10 of its 15 seconds leaves 50 for
    // the rest.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    // This runs on a worker thread, where libcurl must not use signals for its time-outs.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &discardBody);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        // The buffer starts zeroed, so an empty one means libcurl wrote no details and the general
        // text for the code is used.
        outcome.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        return outcome;
    }
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &outcome.status);
    // An HTTP error still ends in CURLE_OK, so the status decides: 200 and 302 count as sent, 404
    // gives the error "HTTP 404", and 0 means no status came.
    outcome.sent = outcome.status > 0 && outcome.status < 400;
    if (!outcome.sent) {
        outcome.error = "HTTP " + std::to_string(outcome.status);
    }
    return outcome;
}

void PostFileHelper::postFile(const std::string& url, const std::string& filePath,
                              const std::string& email, const std::string& text,
                              const std::string& details, std::function<void(bool sent)> done) {
    ENGINE_ASSERT_MAIN_THREAD();
    // `done` may hold main-thread objects: it is moved on to the main thread, never copied or
    // released on the worker.
    std::thread([url, filePath, email, text, details, done = std::move(done)]() mutable {
        // Works on the lambda's own copies, so the caller's strings may be gone by now.
        Outcome outcome = postFileSync(url, filePath, email, text, details);
        // Moving `done` out needs the outer lambda to be mutable; in a const one std::move would
        // silently copy it.
        engine::runOnMainThread([outcome = std::move(outcome), email, done = std::move(done)] {
            auto& app = engine::Application::getInstance();
            if (outcome.sent) {
                app.showMessageBox(
                    "В случае необходимости, мы свяжемся с вами по указанному e-mail: " + email,
                    "Сообщение отправлено");
            } else {
                // The technical reason goes to the log only; the user gets a fixed text.
                engine::logf("Feedback: not sent: %s", outcome.error.c_str());
                app.showMessageBox(kNotSentText, "Ошибка");
            }
            // Called for success and failure alike, after the message box call, so the caller can
            // free its button in either case.
            if (done) {
                done(outcome.sent);
            }
        });
    }).detach();
}
