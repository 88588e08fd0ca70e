/*
 * Parses fault rules and decides, request by request, which fault a reply should suffer. configure
 * builds a complete rule list before swapping it in and restarting the request counters. decide
 * then merges the rules that match the route and hashes seed, route and request number into
 * reproducible draws. Rules, seed and counters share one mutex, so a decision never mixes two
 * configurations.
 */
#include "server/core/FaultInjector.h"

#include <charconv>
#include <sstream>

namespace server {

namespace {

// An empty piece in the middle is kept, but a trailing separator adds none: "a;;b" gives three
// pieces and "a;" gives one.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) {
        pieces.push_back(piece);
    }
    return pieces;
}

// The SplitMix64 step: neighbouring inputs such as request numbers 0 and 1 come out far apart.
uint64_t splitMix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// 64-bit FNV-1a. Unlike std::hash, its result is fixed by the algorithm, which keeps a seed's
// sequence the same across builds.
uint64_t fnv1a(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001b3ULL;
    }
    return hash;
}

// A uniform number in [0, 1) from the 53 high bits.
double unitOf(uint64_t bits) {
    return static_cast<double>(bits >> 11) / static_cast<double>(1ULL << 53);
}

// The character before the suffix must be a slash, so "get_level.php" matches
// "/api/teacher/get_level.php" but "level.php" does not.
bool scopeMatches(const std::string& scope, const std::string& route) {
    if (scope == "all" || scope == route) {
        return true;
    }
    return route.size() > scope.size() && route[route.size() - scope.size() - 1] == '/' &&
           route.compare(route.size() - scope.size(), scope.size(), scope) == 0;
}

}  // namespace

bool FaultInjector::configure(const std::string& rulesText, uint64_t seed, std::string& error) {
    std::vector<Rule> rules;
    for (const std::string& text : split(rulesText, ';')) {
        if (text.empty()) {
            continue;
        }
        const auto colon = text.find(':');
        if (colon == std::string::npos || colon == 0) {
            error = "fault rule \"" + text + "\" needs SCOPE:FAULT";
            return false;
        }
        Rule rule;
        rule.scope = text.substr(0, colon);
        for (const std::string& fault : split(text.substr(colon + 1), ',')) {
            const auto eq = fault.find('=');
            const std::string name = fault.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : fault.substr(eq + 1);
            const char* end = value.data() + value.size();
            if (name == "delay") {
                int ms = -1;
                const auto parsed = std::from_chars(value.data(), end, ms);
                // from_chars stops at the first character it cannot use, so comparing ptr with end
                // rejects input such as "20ms".
                if (value.empty() || parsed.ec != std::errc() || parsed.ptr != end || ms < 0) {
                    error = "fault delay needs milliseconds: \"" + fault + "\"";
                    return false;
                }
                rule.faults.delayMs = ms;
                continue;
            }
            double rate = -1.0;
            const auto parsed = std::from_chars(value.data(), end, rate);
            // Written as !(rate >= 0.0) so that NaN, which from_chars accepts, is refused as well.
            if (value.empty() || parsed.ec != std::errc() || parsed.ptr != end || !(rate >= 0.0) ||
                rate > 1.0) {
                error = "fault \"" + fault + "\" needs a rate from 0 to 1";
                return false;
            }
            if (name == "error") {
                rule.faults.error = rate;
            } else if (name == "html") {
                rule.faults.html = rate;
            } else if (name == "truncate") {
                rule.faults.truncate = rate;
            } else if (name == "drop") {
                rule.faults.drop = rate;
            } else if (name == "norange") {
                rule.faults.norange = rate;
            } else {
                error = "unknown fault \"" + name + "\"";
                return false;
            }
        }
        rules.push_back(std::move(rule));
    }
    // Reached only when every rule has parsed, so an error above leaves the previous rules in
    // force. Clearing the counters starts each route's sequence again from request 0.
    std::lock_guard<std::mutex> lock(mutex_);
    rules_ = std::move(rules);
    seed_ = seed;
    requestCounts_.clear();
    return true;
}

// Takes no lock itself; the caller must hold mutex_. The tests ask whether a fault was given, not
// whether it is nonzero, so "all:error=0.5;media:error=0" switches errors off for media.
FaultInjector::Faults FaultInjector::faultsFor(const std::string& route) const {
    Faults merged;
    for (const Rule& rule : rules_) {
        if (!scopeMatches(rule.scope, route)) {
            continue;
        }
        const Faults& f = rule.faults;
        merged.error = f.error ? f.error : merged.error;
        merged.html = f.html ? f.html : merged.html;
        merged.truncate = f.truncate ? f.truncate : merged.truncate;
        merged.drop = f.drop ? f.drop : merged.drop;
        merged.norange = f.norange ? f.norange : merged.norange;
        merged.delayMs = f.delayMs ? f.delayMs : merged.delayMs;
    }
    return merged;
}

FaultInjector::Decision FaultInjector::decide(const std::string& route) {
    std::lock_guard<std::mutex> lock(mutex_);
    Decision decision;
    if (rules_.empty()) {
        return decision;
    }
    const Faults faults = faultsFor(route);
    // Counted per route, so traffic on one route does not shift the sequence of another.
    const uint64_t number = requestCounts_[route]++;
    const uint64_t key = splitMix(seed_ ^ splitMix(fnv1a(route) ^ splitMix(number)));
    const double draw = unitOf(splitMix(key));
    // The outcomes share one draw, so their rates add up: error, then html, truncate, drop.
    const std::pair<std::optional<double>, Outcome> outcomes[] = {
        {faults.error, Outcome::ServerError},
        {faults.html, Outcome::HtmlPage},
        {faults.truncate, Outcome::Truncate},
        {faults.drop, Outcome::Drop}};
    // With error=0.5 and html=0.25 the bounds are 0.5 and 0.75, so a draw of 0.6 gives the HTML
    // page and 0.8 gives no fault. Where rates add up to more than 1, the later outcomes lose the
    // excess.
    double bound = 0.0;
    for (const auto& [rate, outcome] : outcomes) {
        bound += rate.value_or(0.0);
        if (draw < bound) {
            decision.outcome = outcome;
            break;
        }
    }
    // A second draw from the same key, so an ignored range can accompany any outcome and takes
    // nothing from the other rates.
    decision.ignoreRange = unitOf(splitMix(key ^ 0x5bd1e995ULL)) < faults.norange.value_or(0.0);
    decision.delayMs = faults.delayMs.value_or(0);
    return decision;
}

}  // namespace server
