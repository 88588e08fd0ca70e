/*
 * Turns each analytics call into a JSON object on a line of its own and appends it to the file at
 * path_. The public calls share one sequence: a fresh buffer and writer, beginRecord, the call's
 * own members, EndObject, then append. The file is opened and closed for each record, so no
 * descriptor is held between events.
 */
#include "host/desktop/AnalyticsLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

namespace host {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Leaves the object open: the caller adds its members and must end the object before the buffer is
// read.
void beginRecord(Writer& writer, const char* call) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    writer.StartObject();
    writer.Key("time_ms");
    writer.Int64(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    writer.Key("call");
    writer.String(call);
}

void member(Writer& writer, const char* key, const std::string& value) {
    writer.Key(key);
    // The explicit length keeps bytes after an embedded null, and the writer escapes quotes and
    // line breaks, so a value cannot split its record over two lines.
    writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

}  // namespace

void AnalyticsLog::sendEvent(const std::string& name) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    beginRecord(writer, "sendEvent");
    member(writer, "name", name);
    writer.EndObject();
    append(buffer.GetString());
}

void AnalyticsLog::identifyExponeaCustomer(const std::string& customerId,
                                           const std::string& appName) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    beginRecord(writer, "identifyExponeaCustomer");
    member(writer, "customer_id", customerId);
    member(writer, "app", appName);
    writer.EndObject();
    append(buffer.GetString());
}

void AnalyticsLog::sendExponeaEvent(const std::string& name, const std::vector<std::string>& list) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    beginRecord(writer, "sendExponeaEvent");
    member(writer, "name", name);
    writer.Key("list");
    // An empty list still yields "list":[], so the key is present in every record of this call.
    writer.StartArray();
    for (const std::string& item : list) {
        writer.String(item.c_str(), static_cast<rapidjson::SizeType>(item.size()));
    }
    writer.EndArray();
    writer.EndObject();
    append(buffer.GetString());
}

void AnalyticsLog::append(const std::string& line) {
    ENGINE_ASSERT_MAIN_THREAD();
    // The newline is joined on beforehand so that the record and its end go out in a single write.
    const std::string record = line + "\n";
    // O_APPEND places the write at the current end of the file, even when another process has
    // extended it; O_CREAT makes a missing file but not a missing folder.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        engine::logf("host: analytics file %s cannot be opened: %s", path_.c_str(),
                     std::strerror(errno));
        return;
    }
    const ssize_t written = ::write(fd, record.data(), record.size());
    if (written != static_cast<ssize_t>(record.size())) {
        engine::logf("host: analytics event not written to %s", path_.c_str());
    }
    ::close(fd);
}

}  // namespace host
