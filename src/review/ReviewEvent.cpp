/*
 * Turns review events into JSON and back. A text line goes through the streaming parser and an
 * already parsed value replays itself, but both drive the same handler, so one set of checks
 * decides on both. The handler just collects fields; `eventOf` then judges them and builds the
 * event. Writing goes through a single function too, used for a line of its own as well as for an
 * object inside a larger document.
 */
#include "review/ReviewEvent.h"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>

#include "review/UtcTime.h"

namespace zintra::review {

namespace {

// Reads the four fields of an event straight from the parser's callbacks: no document is built,
// so a long log costs little more than its parse. The first of repeated keys counts.
class EventFields : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EventFields> {
public:
    // `kFields` serves both as the size of the arrays below and, as `None`, as the mark for no
    // field, so `None` must not be used as an index.
    enum Field { Id, Item, Time, RatingField, kFields, None = kFields };

    std::string text[kFields];
    // Tells a text value from a missing key or a value of another type, which both leave `text`
    // empty.
    bool isText[kFields] = {};
    bool seen[kFields] = {};
    int rating = 0;
    bool ratingIsInt = false;
    bool rootIsObject = false;

    // Remembers which field the next value belongs to. Keys of nested objects are ignored, and so
    // are unknown keys and those already seen: `{"id":"a","id":"b"}` yields "a".
    bool Key(const char* name, rapidjson::SizeType length, bool) {
        if (depth_ != 1)
            return true;
        static constexpr const char* kNames[kFields] = {"id", "item", "time", "rating"};
        current_ = None;
        for (int f = 0; f < kFields; ++f)
            if (std::strlen(kNames[f]) == length && std::memcmp(kNames[f], name, length) == 0)
                current_ = seen[f] ? None : Field(f);
        return true;
    }
    bool String(const char* value, rapidjson::SizeType length, bool) {
        if (const Field f = take(); f != None) {
            text[f].assign(value, length);
            isText[f] = true;
        }
        return true;
    }
    // `take` runs whatever the field is, so an integer under "id" uses that key up and leaves it
    // without a text.
    bool Int(int value) {
        if (take() == RatingField) {
            rating = value;
            ratingIsInt = true;
        }
        return true;
    }
    // The parser reports non-negative integers here rather than to `Int`, so ordinary ratings
    // arrive this way. Values too large for an int count as no integer.
    bool Uint(unsigned value) { return value <= unsigned(INT32_MAX) ? Int(int(value)) : Default(); }
    // The base class sends the remaining kinds of value here, such as null, booleans and doubles.
    // A rating of 3.0 is therefore seen but not accepted as an integer.
    bool Default() {
        take();
        return true;
    }
    bool StartObject() {
        if (depth_ == 0)
            rootIsObject = true;
        // Must come before the depth grows: the nested object is itself the value of the current
        // key, and `take` acts at depth 1 alone.
        take();
        ++depth_;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --depth_;
        return true;
    }
    // Arrays count as a level too, so the keys in `[{"id":"a"}]` are at depth 2 and are not read.
    bool StartArray() { return StartObject(); }
    bool EndArray(rapidjson::SizeType count) { return EndObject(count); }

private:
    // The field a value at the top level belongs to, marked as seen; None elsewhere.
    Field take() {
        // Clearing the current field ties each key to one value, so nothing inside a nested value
        // can be taken for it.
        if (depth_ != 1 || current_ == None)
            return None;
        const Field f = current_;
        seen[f] = true;
        current_ = None;
        return f;
    }

    int depth_ = 0;
    Field current_ = None;
};

std::optional<ReviewEvent> fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return std::nullopt;
}

}  // namespace

namespace {

// Moves the texts out of `fields`, which is spent after a success. The first failed check decides
// the message.
std::optional<ReviewEvent> eventOf(EventFields& fields, std::string* error) {
    using F = EventFields;
    if (!fields.rootIsObject)
        return fail(error, "not a JSON object");
    if (!fields.isText[F::Id] || fields.text[F::Id].empty())
        return fail(error, "\"id\" is not a text");
    if (!fields.isText[F::Item] || fields.text[F::Item].empty())
        return fail(error, "\"item\" is not a text");
    if (!fields.isText[F::Time])
        return fail(error, "\"time\" is not a text");
    // The range is checked before the cast below, because the memory model uses the rating as an
    // array index.
    if (!fields.ratingIsInt || fields.rating < 1 || fields.rating > 4)
        return fail(error, "\"rating\" is not 1, 2, 3 or 4");
    const auto seconds = parseUtcTime(fields.text[F::Time]);
    if (!seconds)
        return fail(error, "\"time\" is not an ISO 8601 UTC time");
    ReviewEvent event;
    event.id = std::move(fields.text[F::Id]);
    event.item = std::move(fields.text[F::Item]);
    event.time = *seconds;
    event.rating = static_cast<Rating>(fields.rating);
    return event;
}

}  // namespace

std::optional<ReviewEvent> parseReviewEvent(std::string_view line, std::string* error) {
    // Parsed in place in a copy of the line: texts are not copied again by the parser.
    thread_local std::string copy;
    copy.assign(line);
    EventFields fields;
    rapidjson::InsituStringStream input(copy.data());
    rapidjson::Reader reader;
    // The parser takes a zero byte as the end of the input, so without this test whatever follows
    // one in the line would go unnoticed.
    if (line.find('\0') != std::string_view::npos ||
        reader.Parse<rapidjson::kParseInsituFlag>(input, fields).IsError())
        return fail(error, "not a JSON object");
    return eventOf(fields, error);
}

std::optional<ReviewEvent> reviewEventOf(const rapidjson::Value& value, std::string* error) {
    EventFields fields;
    value.Accept(fields);
    return eventOf(fields, error);
}

void writeReviewEvent(rapidjson::Writer<rapidjson::StringBuffer>& writer,
                      const ReviewEvent& event) {
    writer.StartObject();
    writer.Key("id");
    writer.String(event.id);
    writer.Key("item");
    writer.String(event.item);
    writer.Key("time");
    writer.String(formatUtcTime(event.time));
    writer.Key("rating");
    writer.Int(static_cast<int>(event.rating));
    writer.EndObject();
}

// The writer adds no line breaks and escapes those within texts, so the result is always a single
// line.
std::string formatReviewEvent(const ReviewEvent& event) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    writeReviewEvent(writer, event);
    return {out.GetString(), out.GetSize()};
}

}  // namespace zintra::review
