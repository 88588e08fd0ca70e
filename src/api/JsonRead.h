#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/ReadBack.h"

// The lenient acceptance rules by which every server document is read: a member is taken only
// when present and of the expected kind, otherwise `out` keeps its value (the record's
// default). Each reader returns whether it took the member.
namespace api_json {

// Documents nested deeper than this are treated as not parsing (the engine's bound for every
// document the app parses).
constexpr int kMaxNestingDepth = engine::kMaxJsonDepth;

// Parses `text` (bytes, not NUL-terminated) into `document`. False when the text is not JSON
// or nests deeper than kMaxNestingDepth.
bool parseDocument(const char* text, size_t length, rapidjson::Document& document);
inline bool parseDocument(const std::string& text, rapidjson::Document& document) {
    return parseDocument(text.data(), text.size(), document);
}

// The member `key` of `object`, or null when `object` is not an object or lacks it.
const rapidjson::Value* member(const rapidjson::Value& object, const char* key);
const rapidjson::Value* member(const rapidjson::Value& object, const std::string& key);

// A JSON string; bytes stored unchanged.
bool readString(const rapidjson::Value& object, const char* key, std::string& out);
// A JSON integer that fits a signed 32-bit value.
bool readInt(const rapidjson::Value& object, const char* key, int& out);
// A JSON string converted as `atoi` does (leading white space, optional sign, leading digits;
// no digits gives 0); values beyond the int range saturate. A number is ignored.
bool readStringCodedInt(const rapidjson::Value& object, const char* key, int& out);
bool readBool(const rapidjson::Value& object, const char* key, bool& out);
// A number written with a fraction or an exponent; plain integers are ignored.
bool readFractionFloat(const rapidjson::Value& object, const char* key, float& out);
// Any number.
bool readAnyFloat(const rapidjson::Value& object, const char* key, float& out);

// The same rules for a value already found.
bool takeString(const rapidjson::Value& value, std::string& out);
bool takeInt(const rapidjson::Value& value, int& out);
bool takeAnyFloat(const rapidjson::Value& value, float& out);
bool takeBool(const rapidjson::Value& value, bool& out);

// One member a record reads: its name and how the value is taken into the record.
template <typename Record>
struct FieldReader {
    std::string_view name;
    void (*take)(const rapidjson::Value& value, Record& record);
};

// Reads every member of `object` that `fields` names, in one pass over the members (for the
// records a course document holds thousands of). As with a lookup by name, the first member
// of a name decides and later ones are ignored. Members usually come in the fields' order, so
// the search for the next field starts after the last one found.
template <typename Record, size_t N>
void readFields(const rapidjson::Value& object, const FieldReader<Record> (&fields)[N],
                Record& record) {
    static_assert(N <= 64, "one bit per field");
    if (!object.IsObject()) {
        return;
    }
    uint64_t seen = 0;
    size_t next = 0;
    for (const auto& m : object.GetObject()) {
        const std::string_view name(m.name.GetString(), m.name.GetStringLength());
        for (size_t tried = 0; tried < N; ++tried) {
            const size_t i = (next + tried) % N;
            if (fields[i].name == name) {
                next = i + 1;
                if ((seen & (uint64_t{1} << i)) == 0) {
                    seen |= uint64_t{1} << i;
                    fields[i].take(m.value, record);
                }
                break;
            }
        }
    }
}

// `atoi` without its undefined behaviour on overflow (saturates instead).
int atoiSaturating(const std::string& text);

// The value written back with no insignificant white space, members in document order.
std::string compactJson(const rapidjson::Value& value);

}  // namespace api_json
