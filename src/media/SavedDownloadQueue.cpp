/*
 * Turns a list of (url, file) pairs into compact JSON text and back. serialize only builds the
 * text and load only reads a file, so writing it is up to the caller. Reading is lenient per
 * element: an entry of the wrong shape is skipped and the rest keep their order.
 */
#include "media/SavedDownloadQueue.h"

#include <rapidjson/document.h>

#include <cstdio>

#include "engine/storage/ReadBack.h"

namespace SavedDownloadQueue {

namespace {

void appendEscaped(std::string& out, const std::string& text) {
    out += '"';
    // Unsigned, so that UTF-8 bytes from 0x80 up cannot turn negative and pass the c < 0x20 test;
    // they are copied as they are.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

}  // namespace

std::string serialize(const std::vector<Pair>& pairs) {
    std::string out = "[";
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += "{\"url\":";
        appendEscaped(out, pairs[i].first);
        out += ",\"file\":";
        appendEscaped(out, pairs[i].second);
        out += '}';
    }
    out += ']';
    return out;
}

namespace {

// `array` must be a JSON array; both callers check that first.
std::vector<Pair> pairsOf(const rapidjson::Value& array) {
    std::vector<Pair> pairs;
    for (const auto& element : array.GetArray()) {
        if (!element.IsObject()) {
            continue;
        }
        const auto url = element.FindMember("url");
        const auto file = element.FindMember("file");
        // The missing-member tests come first, because the end iterator must not be dereferenced.
        if (url == element.MemberEnd() || file == element.MemberEnd() || !url->value.IsString() ||
            !file->value.IsString()) {
            continue;
        }
        pairs.emplace_back(std::string(url->value.GetString(), url->value.GetStringLength()),
                           std::string(file->value.GetString(), file->value.GetStringLength()));
    }
    return pairs;
}

}  // namespace

std::vector<Pair> parse(const std::string& text) {
    rapidjson::Document document;
    if (!engine::parseBoundedJson(text, document) || !document.IsArray()) {
        return {};
    }
    return pairsOf(document);
}

std::vector<Pair> load(const std::string& path) {
    rapidjson::Document document;
    if (engine::readBackJsonFile(path, kMaxFileBytes, document) != engine::ReadBack::Read) {
        return {};
    }
    // Valid JSON of another kind, such as an object, gets past the read above, so it is set aside
    // here.
    if (!document.IsArray()) {
        engine::setAsideFile(path, "not a JSON array");
        return {};
    }
    return pairsOf(document);
}

}  // namespace SavedDownloadQueue
