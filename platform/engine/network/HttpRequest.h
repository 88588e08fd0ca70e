#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpResponse;

// One request of the engine's HTTP client. Create it with std::make_shared, fill it in, and
// hand it to HttpClient::send or sendImmediate. The callback runs on the main thread with the
// reply; whatever it captures (a popup, a screen) stays alive until then.
struct HttpRequest {
    enum class Type { Get, Post };

    std::string url;
    Type type = Type::Get;
    std::vector<std::string> headers;  // "Name: value"
    std::vector<char> body;            // POST body
    std::string tag;
    // The largest body taken, in bytes; 0 for no limit. A longer reply fails (and is dropped)
    // as soon as it is known to be longer, so that a hostile server cannot fill the memory.
    size_t maxReplyBytes = 0;
    std::function<void(const HttpResponse&)> callback;
};

using HttpRequestPtr = std::shared_ptr<HttpRequest>;

// The reply. `succeed` is true when the transfer completed and the status is 2xx.
struct HttpResponse {
    bool succeed = false;
    long responseCode = 0;    // 0 when no HTTP reply arrived
    std::vector<char> data;   // the body as received, byte for byte
    std::string contentType;  // the reply's Content-Type as sent; empty when it had none
    std::string errorBuffer;  // why it failed; empty on success
    HttpRequestPtr request;
};

}  // namespace engine
