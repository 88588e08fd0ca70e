/*
 * Resolves a text that may carry rules per app version. Plain text comes back unchanged; otherwise
 * it is split at semicolons into rules of platform, version and value, and the best match supplies
 * the result.
 */
#include "api/ParametersManager.h"

#include "host/HostBridge.h"

namespace {

const std::string kParamOpen = "param(";

struct Rule {
    std::string version;
    std::string value;
};

}  // namespace

std::string ParametersManager::getParameterValue(const std::string& text) {
    // Checked here as well so that plain text needs no call to the host.
    if (text.find(kParamOpen) == std::string::npos) {
        return text;
    }
    return getParameterValueForVersion(text, host::getHost().getApplicationVersion());
}

// With "param(android,2.1,x);param(all,all,y)", version 2.1 gets "x" and any other version gets
// "y".
std::string ParametersManager::getParameterValueForVersion(const std::string& text,
                                                           const std::string& appVersion) {
    if (text.find(kParamOpen) == std::string::npos) {
        return text;
    }
    std::vector<Rule> rules;
    for (std::string piece : getPartedStringBy(text, ';')) {
        if (const auto open = piece.find(kParamOpen); open != std::string::npos) {
            piece.erase(open, kParamOpen.size());
            if (const auto close = piece.find(')'); close != std::string::npos) {
                piece.erase(close, 1);
            }
        }
        const auto parts = getPartedStringBy(piece, ',');
        // Parts are compared exactly, spaces included. A value containing a comma makes four
        // parts, so its rule is dropped.
        if (parts.size() == 3 && (parts[0] == "android" || parts[0] == "all")) {
            rules.push_back({parts[1], parts[2]});
        }
    }
    // Exact versions are tried before "all", whatever their order in the text; among equals the
    // first rule wins.
    for (const auto& rule : rules) {
        if (rule.version == appVersion) {
            return rule.value;
        }
    }
    for (const auto& rule : rules) {
        if (rule.version == "all") {
            return rule.value;
        }
    }
    return "";
}

std::vector<std::string> ParametersManager::getPartedStringBy(const std::string& text,
                                                              char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // An empty piece in the middle is kept but one at the end is not: "a,,b" gives three pieces,
    // "a,b," two.
    while (start < text.size()) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}
