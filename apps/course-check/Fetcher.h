#pragma once

#include <cstddef>
#include <string>

// Blocking HTTP(S) fetches of the checker: documents into memory, media into files of the
// checker's own temporary folder. Only http and https are followed (also on redirects), and a
// reply longer than the bound is cut off and reported as too large, so nothing a server names
// can reach another scheme, another folder or fill the disk. libcurl is initialised by the
// program (curl_global_init) before the first fetch. Main thread.
class Fetcher {
public:
    struct Reply {
        bool transferred = false;  // a whole reply arrived (any status)
        long status = 0;           // 0 when no HTTP reply arrived
        std::string contentType;   // as the server sent it, parameters dropped, lower case
        std::string body;          // documents: the body; media: empty (see the file)
        std::string error;         // why it did not transfer
    };

    // `maxBytes` bounds each reply; time-outs: 10 s to connect, 60 s in all.
    explicit Fetcher(size_t maxBytes);

    // The body in memory.
    Reply get(const std::string& url) const;
    // The body into `path` (created or replaced); the file is removed unless the status is 200.
    Reply download(const std::string& url, const std::string& path) const;

    static bool isHttpUrl(const std::string& url);

private:
    Reply fetch(const std::string& url, const std::string* path) const;

    size_t maxBytes_;
};
