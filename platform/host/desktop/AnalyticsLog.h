#pragma once

#include <string>
#include <vector>

namespace host {

// The desktop's analytics service: every event is appended to a JSON-lines file, one compact
// object a line:
//   {"time_ms":1766448000123,"call":"sendEvent","name":"analytics_login_social"}
//   {"time_ms":...,"call":"identifyExponeaCustomer","customer_id":"42","app":"teacher"}
//   {"time_ms":...,"call":"sendExponeaEvent","name":"activation","list":["product_id","x"]}
// `time_ms` is Unix time in milliseconds. Each line goes to the file in one append, so
// lines of concurrent writers never mix. A failed write is logged and the event dropped.
// Main thread.
class AnalyticsLog {
public:
    // The file's name under the writable path.
    static constexpr const char* kFileName = "analytics.jsonl";

    // `path` of the file; its folder must exist.
    explicit AnalyticsLog(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    void sendEvent(const std::string& name);
    void identifyExponeaCustomer(const std::string& customerId, const std::string& appName);
    void sendExponeaEvent(const std::string& name, const std::vector<std::string>& list);

private:
    void append(const std::string& line);

    std::string path_;
};

}  // namespace host
