/*
 * Turns the command-line words into a ServerOptions and supplies the help text.
 * parseServerOptions() walks the words once, taking an option and its value as a pair, and checks
 * the two TLS files after the walk, so their order does not matter. A repeated option overwrites
 * its earlier value, except --set, whose entries pile up in order. After an error the struct may
 * be half updated, as options already handled stay written.
 */
#include "server/core/ServerOptions.h"

#include <charconv>

namespace server {

namespace {

// Accepts the text only when from_chars consumes all of it: "80" passes, while "80x", " 80" and
// "+80" fail, as does a number too large for the type. An unsigned type refuses a minus sign too,
// which keeps --seed non-negative.
template <typename Number>
bool parseNumber(const std::string& text, Number& out) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& options,
                        std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Tested before a value is looked for, since help takes none. Parsing goes on, so a bad
        // option after it still gives an error.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        // The remaining options need a following word. A trailing "--port" is reported as missing
        // its value, a trailing "abc" as unknown.
        if (i + 1 >= args.size()) {
            error =
                name.rfind("--", 0) == 0 ? "missing value for " + name : "unknown option " + name;
            return false;
        }
        // The next word is taken as it stands, even if it looks like an option: "--host --help"
        // sets the host to "--help".
        const std::string& value = args[++i];
        if (name == "--port") {
            int port = -1;
            if (!parseNumber(value, port) || port < 0 || port > 65535) {
                error = "--port needs a number from 0 to 65535";
                return false;
            }
            options.port = port;
        } else if (name == "--host") {
            options.host = value;
        } else if (name == "--content") {
            options.contentDir = value;
        } else if (name == "--db") {
            options.dbPath = value;
        } else if (name == "--tls-cert") {
            options.tlsCert = value;
        } else if (name == "--tls-key") {
            options.tlsKey = value;
        } else if (name == "--faults") {
            options.faults = value;
        } else if (name == "--seed") {
            if (!parseNumber(value, options.seed)) {
                error = "--seed needs a non-negative number";
                return false;
            }
        } else if (name == "--settings") {
            options.settingsFile = value;
            options.settingsFileGiven = true;
        } else if (name == "--set") {
            // Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c". "a=" sets
            // an empty value, and "=b" is refused for its empty key.
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "--set needs key=value";
                return false;
            }
            options.settingOverrides.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (name == "--public-url") {
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                error = "--public-url needs an http:// or https:// URL";
                return false;
            }
            options.publicUrl = value;
            while (!options.publicUrl.empty() && options.publicUrl.back() == '/') {
                options.publicUrl.pop_back();
            }
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    // The two tests differ just when one file is given without the other; both or neither pass.
    if (options.tlsCert.empty() != options.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    return true;
}

std::string serverUsage() {
    return "usage: zintra-server [options]\n"
           "  --port N           port to listen on (0: any free port; default: the setting\n"
           "                     embedded_server_port)\n"
           "  --host ADDRESS     address to listen on (default 127.0.0.1)\n"
           "  --content DIR      the course: DIR/catalog and DIR/media (default: the sample\n"
           "                     course built with the project)\n"
           "  --db FILE          SQLite database of users, sessions, results and feedback\n"
           "                     (default zintra-server.sqlite)\n"
           "  --tls-cert FILE    serve HTTPS with this certificate (PEM) ...\n"
           "  --tls-key FILE     ... and this private key (PEM)\n"
           "  --faults RULES     inject faults, e.g. \"all:delay=50;get_level.php:error=0.5\"\n"
           "                     (see server/README.md)\n"
           "  --seed N           seed of the fault decisions (default 0)\n"
           "  --settings FILE    settings file shared with the app (default config/zintra.conf)\n"
           "  --set KEY=VALUE    override one setting\n"
           "  --public-url URL   base of media URLs in documents (default: the listening URL)\n"
           "  --help             this text\n"
           "When ready, prints \"listening on URL\" as the first line of standard output.\n";
}

}  // namespace server
