#include "server/core/ServerSettings.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "engine/base/BuildSettings.h"

namespace server {

namespace {

// The product's values, used when the settings file does not give them.
constexpr const char* kDefaultKey = "Rk4TbW9pLm2QzHs7Vd6NcJx3Ya8Ge5Uq";
constexpr const char* kDefaultSalt =
    "q7Wm2Zt9Lx4Vb8Np1Rc6Hs3Kd5Jf0Gy7Ue2Ta9Mw4Xo6Ei1Sb8Qn3Ld5Pz0Vr7Ck";
constexpr const char* kDefaultCaptcha = "zebra";

}  // namespace

int defaultPasswordChecksPerSecond(int iterations) {
    // A core does about 2 million PBKDF2-HMAC-SHA256 iterations a second; half the cores may
    // check passwords, so that the others stay free for everything else.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const double perCore = 2.0e6 / std::max(1, iterations);
    return std::max(1, static_cast<int>(std::max(1, cores / 2) * perCore));
}

bool loadServerSettings(const ServerOptions& options, ServerSettings& settings,
                        std::string& error) {
    auto& store = engine::BuildSettings::getInstance();
    if (!options.settingsFile.empty() && !store.loadFile(options.settingsFile) &&
        options.settingsFileGiven) {
        error = "cannot read the settings file " + options.settingsFile;
        return false;
    }
    store.applyEnvironment();
    for (const auto& [key, value] : options.settingOverrides) {
        store.set(key, value);
    }
    settings.encryptionKey = store.get("encryption_key", kDefaultKey);
    settings.signatureSalt = store.get("signature_salt", kDefaultSalt);
    settings.captchaAnswer = store.get("captcha_answer", kDefaultCaptcha);
    settings.defaultPort = store.getInt("embedded_server_port", 18734);
    settings.minVersion = store.get("server_min_version", "");
    settings.rtaCooldown = store.get("server_rta_cooldown", "43200");
    settings.rtaShow = store.get("server_rta_show", "1");
    settings.passwordIterations = store.getInt("server_password_iterations", 100000);
    settings.requestTimeoutSeconds = store.getInt("server_request_timeout", 10);
    settings.keepAliveSeconds = store.getInt("server_keep_alive_timeout", 5);
    settings.minSendBytesPerSecond = store.getInt("server_min_send_rate", 1024);
    settings.sendWindowSeconds = store.getInt("server_send_window", 10);
    settings.replyBufferKilobytes = store.getInt("server_reply_buffer_kb", 4096);
    settings.queuedReplyKilobytes = store.getInt("server_queued_reply_kb", 64);
    settings.connectionsPerClient = store.getInt("server_connections_per_client", 256);
    settings.feedbackPerHour = store.getInt("server_feedback_per_hour", 10);
    settings.feedbackTextKilobytes = store.getInt("server_feedback_text_kb", 16);
    settings.feedbackFieldKilobytes = store.getInt("server_feedback_field_kb", 4);
    settings.feedbackStorageMegabytes = store.getInt("server_feedback_storage_mb", 64);
    settings.accountRequestsPerHour = store.getInt("server_account_requests_per_hour", 20);
    settings.recoveryMailIntervalSeconds = store.getInt("server_recovery_mail_interval", 60);
    settings.recoveryMailsPerDay = store.getInt("server_recovery_mails_per_day", 5);
    settings.signedOutWritesPerMinute = store.getInt("server_signed_out_writes_per_minute", 60);
    settings.passwordChecksPerSecond = store.getInt("server_password_checks_per_second", 0);
    if (settings.passwordChecksPerSecond == 0) {
        settings.passwordChecksPerSecond =
            defaultPasswordChecksPerSecond(settings.passwordIterations);
    }
    for (const auto& [name, value] :
         {std::pair<const char*, int>{"server_feedback_per_hour", settings.feedbackPerHour},
          {"server_feedback_text_kb", settings.feedbackTextKilobytes},
          {"server_feedback_field_kb", settings.feedbackFieldKilobytes},
          {"server_feedback_storage_mb", settings.feedbackStorageMegabytes},
          {"server_account_requests_per_hour", settings.accountRequestsPerHour},
          {"server_recovery_mail_interval", settings.recoveryMailIntervalSeconds},
          {"server_recovery_mails_per_day", settings.recoveryMailsPerDay},
          {"server_signed_out_writes_per_minute", settings.signedOutWritesPerMinute},
          {"server_password_checks_per_second", settings.passwordChecksPerSecond}}) {
        if (value < 1) {
            error = std::string("the setting ") + name + " must be positive";
            return false;
        }
    }
    const int screenshotMegabytes = store.getInt("server_screenshot_storage_mb", 512);
    if (screenshotMegabytes < 0) {
        error = "the setting server_screenshot_storage_mb must not be negative";
        return false;
    }
    settings.screenshotStorageMegabytes = static_cast<uint64_t>(screenshotMegabytes);
    if (settings.encryptionKey.size() != 32) {
        error = "the setting encryption_key must hold 32 bytes";
        return false;
    }
    if (settings.defaultPort < 0 || settings.defaultPort > 65535) {
        error = "the setting embedded_server_port is not a port";
        return false;
    }
    if (settings.passwordIterations < 1) {
        error = "the setting server_password_iterations must be positive";
        return false;
    }
    if (settings.requestTimeoutSeconds < 1 || settings.keepAliveSeconds < 1) {
        error =
            "the settings server_request_timeout and server_keep_alive_timeout must be "
            "positive";
        return false;
    }
    if (settings.minSendBytesPerSecond < 0 || settings.sendWindowSeconds < 1 ||
        settings.replyBufferKilobytes < 64 || settings.queuedReplyKilobytes < 1 ||
        settings.connectionsPerClient < 1) {
        error =
            "the settings server_min_send_rate (0 or more), server_send_window (1 or more), "
            "server_reply_buffer_kb (64 or more), server_queued_reply_kb and "
            "server_connections_per_client (1 or more) are out of range";
        return false;
    }
    return true;
}

}  // namespace server
