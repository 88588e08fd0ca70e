#pragma once

#include <cstdint>
#include <string>

#include "server/core/ServerOptions.h"

namespace server {

// Values the server shares with the app (from the app's settings file) and its own tunables.
// The secrets are never logged.
struct ServerSettings {
    std::string encryptionKey;  // "encryption_key", 32 bytes
    std::string signatureSalt;  // "signature_salt"
    std::string captchaAnswer;  // "captcha_answer"
    int defaultPort = 18734;    // "embedded_server_port"
    // The "config" object of every course document; values may use the param(...) form.
    std::string minVersion;           // "server_min_version", default ""
    std::string rtaCooldown;          // "server_rta_cooldown", default "43200"
    std::string rtaShow;              // "server_rta_show", default "1"
    int passwordIterations = 100000;  // "server_password_iterations"
    // Seconds a client has to send a request's line and headers (its body gets more, by size).
    int requestTimeoutSeconds = 10;  // "server_request_timeout"
    // Seconds an idle keep-alive connection stays open (it holds no worker meanwhile).
    int keepAliveSeconds = 5;  // "server_keep_alive_timeout"
    // All feedback screenshots together (files beside the database).
    uint64_t screenshotStorageMegabytes = 512;  // "server_screenshot_storage_mb"
};

// Reads the settings file of `options` (a missing default file leaves the product defaults),
// then ZINTRA_<KEY> environment variables, then --set overrides, into engine::BuildSettings,
// and takes the server's values from there. False with `error` set when an explicitly given
// file cannot be read or a value is unusable (a key that is not 32 bytes).
bool loadServerSettings(const ServerOptions& options, ServerSettings& settings, std::string& error);

}  // namespace server
