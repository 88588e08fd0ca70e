#pragma once

#include <string>

// Whether `url` is an http:// or https:// address (the scheme in any case) with something
// after the scheme: the only addresses media are fetched or streamed from. A file:// address,
// a bare path or another scheme is not.
bool isWebUrl(const std::string& url);
