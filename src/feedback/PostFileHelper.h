#pragma once

#include <functional>
#include <string>

// Sends the feedback form as one multipart/form-data POST with libcurl: "file" (the
// screenshot, image/png, only when the file can be read), "email" (encrypted), "text",
// "type" ("teacher") and "platform" (the device model, a line break, then `details`), in that
// order. The server's certificate is verified; the transfer gives up after the connect and
// total time-outs, so a stalled server cannot hold the form.
class PostFileHelper {
public:
    static constexpr long kConnectTimeoutSeconds = 15;
    static constexpr long kTotalTimeoutSeconds = 60;

    struct Outcome {
        bool sent = false;  // an HTTP answer below 400 came
        long status = 0;    // 0 when no answer came
        std::string error;  // why it was not sent; empty when sent
    };

    // Blocking; any thread.
    static Outcome postFileSync(const std::string& url, const std::string& filePath,
                                const std::string& email, const std::string& text,
                                const std::string& details);

    // The same transfer on a thread of its own. On the main thread afterwards: the result in a
    // message box ("Сообщение отправлено" with the address, or "Не удалось отправить
    // сообщение" with what to do), then `done` with whether it was sent. Main thread.
    static void postFile(const std::string& url, const std::string& filePath,
                         const std::string& email, const std::string& text,
                         const std::string& details, std::function<void(bool sent)> done);
};
