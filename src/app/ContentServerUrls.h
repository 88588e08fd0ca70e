#pragma once

#include <string>

namespace content_server {

// Points the app at a content server: `production_base_url` becomes `url`, and the site, user
// photo, store and timetable addresses that lay on the server being replaced follow it (same
// path, new origin). An address set to another host stays as it is.
void use(const std::string& url);

}  // namespace content_server
