#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

// The command line of `zintra-server`.
struct ServerOptions {
    std::optional<int> port;  // absent: the setting "embedded_server_port"; 0: ephemeral
    std::string host = "127.0.0.1";
    std::string contentDir;  // holds catalog/ and media/
    std::string dbPath = "zintra-server.sqlite";
    std::string tlsCert;
    std::string tlsKey;
    std::string faults;  // fault rules (FaultInjector.h)
    uint64_t seed = 0;
    std::string settingsFile;  // the app's settings file (engine::BuildSettings format)
    bool settingsFileGiven = false;
    std::vector<std::pair<std::string, std::string>> settingOverrides;  // --set key=value
    std::string publicUrl;  // base of media URLs; empty: the listening address
    bool help = false;
};

// Parses argv (without argv[0]) over `options`, which holds the defaults. False with `error`
// set on an unknown option, a missing or malformed value.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& options,
                        std::string& error);

std::string serverUsage();

}  // namespace server
