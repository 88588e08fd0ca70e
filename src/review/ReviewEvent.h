#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "review/MemoryModel.h"

namespace zintra::review {

// One review of one exercise: made once on a device, never changed, identified by its id.
struct ReviewEvent {
    std::string id;
    std::string item;
    int64_t time = 0;  // seconds since the epoch, UTC
    Rating rating = Rating::Good;
};

// The event of one JSON line {"id","item","time","rating"}; null with `error` set when the line
// is not such an event.
std::optional<ReviewEvent> parseReviewEvent(std::string_view line, std::string* error = nullptr);
// The event of a JSON value (an element of a batch), checked as a line is.
std::optional<ReviewEvent> reviewEventOf(const rapidjson::Value& value,
                                         std::string* error = nullptr);
// The JSON line of an event, without its line end.
std::string formatReviewEvent(const ReviewEvent& event);
// The event as an object into a document being written.
void writeReviewEvent(rapidjson::Writer<rapidjson::StringBuffer>& writer, const ReviewEvent& event);

// Replay order: by time, ties by id.
inline bool replaysBefore(const ReviewEvent& a, const ReviewEvent& b) {
    return a.time != b.time ? a.time < b.time : a.id < b.id;
}

}  // namespace zintra::review
