/*
 * Reads values out of parsed JSON without failing on unexpected input. The read functions look a
 * member up by name and check its kind, mostly through the matching take function, which writes
 * the output only after its check has passed. Callers can therefore preset a default and ignore
 * the returned bool. Two converters that never hit undefined overflow, one for floats and one for
 * integers in text, serve these readers.
 */
#include "api/JsonRead.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <limits>

#include "engine/storage/ReadBack.h"

namespace api_json {

namespace {

// Converting a double outside the float range is undefined behaviour, so such values become
// infinity by hand: 1e39 gives +infinity and -1e39 gives -infinity.
float toFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -kMax) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

}  // namespace

bool parseDocument(const char* text, size_t length, rapidjson::Document& document) {
    return engine::parseBoundedJson(text, length, document, kMaxNestingDepth);
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value* member(const rapidjson::Value& object, const std::string& key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    // StringRef borrows the key's bytes, so the lookup needs no copy or allocator, and the
    // explicit length lets a key contain NUL bytes.
    const auto it =
        object.FindMember(rapidjson::Value(rapidjson::StringRef(key.data(), key.size())));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool takeString(const rapidjson::Value& value, std::string& out) {
    if (!value.IsString()) {
        return false;
    }
    out.assign(value.GetString(), value.GetStringLength());
    return true;
}

bool takeInt(const rapidjson::Value& value, int& out) {
    // The kind is decided by how the number was parsed: 5 passes, while 5.0 and 3000000000 are
    // refused and leave the output untouched.
    if (!value.IsInt()) {
        return false;
    }
    out = value.GetInt();
    return true;
}

bool takeAnyFloat(const rapidjson::Value& value, float& out) {
    if (!value.IsNumber()) {
        return false;
    }
    out = toFloat(value.GetDouble());
    return true;
}

bool takeBool(const rapidjson::Value& value, bool& out) {
    if (!value.IsBool()) {
        return false;
    }
    out = value.GetBool();
    return true;
}

bool readString(const rapidjson::Value& object, const char* key, std::string& out) {
    const auto* value = member(object, key);
    return value != nullptr && takeString(*value, out);
}

bool readInt(const rapidjson::Value& object, const char* key, int& out) {
    const auto* value = member(object, key);
    return value != nullptr && takeInt(*value, out);
}

bool readStringCodedInt(const rapidjson::Value& object, const char* key, int& out) {
    const auto* value = member(object, key);
    if (value == nullptr || !value->IsString()) {
        return false;
    }
    out = atoiSaturating(value->GetString());
    return true;
}

bool readBool(const rapidjson::Value& object, const char* key, bool& out) {
    const auto* value = member(object, key);
    return value != nullptr && takeBool(*value, out);
}

bool readFractionFloat(const rapidjson::Value& object, const char* key, float& out) {
    const auto* value = member(object, key);
    // A number written as 4 is held as an integer and refused here, while 4.0 is held as a double
    // and taken.
    if (value == nullptr || !value->IsDouble()) {
        return false;
    }
    out = toFloat(value->GetDouble());
    return true;
}

bool readAnyFloat(const rapidjson::Value& object, const char* key, float& out) {
    const auto* value = member(object, key);
    return value != nullptr && takeAnyFloat(*value, out);
}

int atoiSaturating(const std::string& text) {
    // Like atoi, the conversion stops at the first byte that is not a digit (a NUL included).
    size_t i = 0;
    // The cast matters: passing a negative char, as bytes above 127 can be, to isspace or isdigit
    // is undefined.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that INT_MIN stays reachable after negation, and capping
        // at each digit keeps long input from overflowing. "99999999999" stops at 2147483648 and
        // returns 2147483647; with a minus sign it returns -2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

std::string compactJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace api_json
