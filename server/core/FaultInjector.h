#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server {

// Deterministic misbehaviour for tests: what a real network and a real server do now and then.
//
// RULES are one or more rules separated by ";":  SCOPE ":" FAULT ("," FAULT)*
//   SCOPE  "all", a route path ("/api/teacher/get_level.php", "/media") or its last segment
//          ("get_level.php", "media")
//   FAULT  error=RATE     HTTP 500 with an HTML page
//          html=RATE      HTTP 200 with an HTML error page instead of the document
//          truncate=RATE  the body cut to half, with a matching Content-Length
//          drop=RATE      the full Content-Length announced, the connection closed mid-body
//          norange=RATE   (media) a Range header ignored: 200 with the whole file
//          delay=MS       every reply waits MS milliseconds first
// RATE is a fraction from 0 to 1. Later rules override earlier ones fault by fault, so
// "all:delay=20;media:drop=1" delays everything and drops every media reply.
// Example: --faults "get_level.php:error=0.5,html=0.25" --seed 7
//
// Each request of a route draws from a generator keyed by (seed, route, request number on that
// route), so a given seed gives the same sequence on every run. Any thread.
class FaultInjector {
public:
    enum class Outcome { None, ServerError, HtmlPage, Truncate, Drop };
    struct Decision {
        Outcome outcome = Outcome::None;
        int delayMs = 0;
        bool ignoreRange = false;
    };

    // False with `error` set when the rules do not follow the syntax above; nothing changes then.
    bool configure(const std::string& rulesText, uint64_t seed, std::string& error);
    Decision decide(const std::string& route);

private:
    struct Faults {
        std::optional<double> error, html, truncate, drop, norange;
        std::optional<int> delayMs;
    };
    struct Rule {
        std::string scope;
        Faults faults;
    };

    Faults faultsFor(const std::string& route) const;

    std::vector<Rule> rules_;
    uint64_t seed_ = 0;
    std::mutex mutex_;
    std::map<std::string, uint64_t> requestCounts_;
};

}  // namespace server
