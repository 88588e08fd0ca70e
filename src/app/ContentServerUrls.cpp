#include "app/ContentServerUrls.h"

#include "engine/base/BuildSettings.h"

namespace content_server {

namespace {

// Settings whose addresses live on the content server unless set to another host.
constexpr const char* kServerRelativeKeys[] = {"site_base_url", "userphoto_base_url", "store_url",
                                               "timetable_url"};

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// True when `address` is `base` itself or lies below it (the next character starts a path,
// query or fragment), so that "http://host:1" never matches "http://host:18".
bool liesOn(const std::string& address, const std::string& base) {
    if (base.empty() || address.compare(0, base.size(), base) != 0) {
        return false;
    }
    return address.size() == base.size() || address[base.size()] == '/' ||
           address[base.size()] == '?' || address[base.size()] == '#';
}

}  // namespace

void use(const std::string& url) {
    engine::BuildSettings& settings = engine::BuildSettings::getInstance();
    const std::string previous = withoutTrailingSlash(settings.get("production_base_url"));
    const std::string next = withoutTrailingSlash(url);
    for (const char* key : kServerRelativeKeys) {
        const std::string address = settings.get(key);
        if (liesOn(address, previous)) {
            settings.set(key, next + address.substr(previous.size()));
        }
    }
    settings.set("production_base_url", url);
}

}  // namespace content_server
