/*
 * Reads files from disk into text or a JSON document within a byte limit and a nesting limit.
 * readBackJsonFile gets its text from readBackFile and hands it to parseBoundedJson, which passes
 * the reader's events through a depth counter into the document. A file that is too large or does
 * not parse goes to setAsideFile, and the returned ReadBack value tells the caller which way it
 * went. No state is kept between calls.
 */
#include "engine/storage/ReadBack.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdio>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"

namespace engine {

namespace {

// Forwards the parser's events to the document, refusing to nest deeper than `limit`, so that
// the recursive parser, writer and walks stay within a bounded stack.
class DepthLimitedHandler {
public:
    DepthLimitedHandler(rapidjson::Document& document, int limit)
        : document_(document), limit_(limit) {}

    bool Null() { return document_.Null(); }
    bool Bool(bool b) { return document_.Bool(b); }
    bool Int(int i) { return document_.Int(i); }
    bool Uint(unsigned u) { return document_.Uint(u); }
    bool Int64(int64_t i) { return document_.Int64(i); }
    bool Uint64(uint64_t u) { return document_.Uint64(u); }
    bool Double(double d) { return document_.Double(d); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool copy) {
        return document_.RawNumber(str, length, copy);
    }
    // The reader does not parse in situ, so `copy` is true and the document keeps its own
    // characters; the source text may be freed after the parse.
    bool String(const char* str, rapidjson::SizeType length, bool copy) {
        return document_.String(str, length, copy);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool copy) {
        return document_.Key(str, length, copy);
    }
    // Objects and arrays share one counter. Returning false makes the reader stop with an error:
    // with a limit of 2, the third bracket of "[[[" raises the depth to 3 and ends the parse.
    bool StartObject() { return ++depth_ <= limit_ && document_.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        --depth_;
        return document_.EndObject(count);
    }
    bool StartArray() { return ++depth_ <= limit_ && document_.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --depth_;
        return document_.EndArray(count);
    }

private:
    rapidjson::Document& document_;
    int limit_;
    int depth_ = 0;
};

}  // namespace

bool parseBoundedJson(const char* text, size_t length, rapidjson::Document& document,
                      int maxDepth) {
    bool parsed = false;
    auto generator = [&](rapidjson::Document& target) {
        rapidjson::MemoryStream bytes(text, length);
        // The memory stream stops at `length`, so the text needs no terminating zero; the encoded
        // stream skips a UTF-8 byte order mark.
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
        DepthLimitedHandler handler(target, maxDepth);
        rapidjson::Reader reader;
        parsed = !reader.Parse(input, handler).IsError();
        return parsed;
    };
    // Populate takes over the new root only when the generator returns true. After a failure the
    // document would still hold its earlier value, hence the SetNull below.
    document.Populate(generator);
    if (!parsed) {
        document.SetNull();
    }
    return parsed;
}

void setAsideFile(const std::string& path, const std::string& why) {
    const std::string aside = path + kSetAsideSuffix;
    if (FileSystem::getInstance().renameFile(path, aside)) {
        logf("set aside %s: %s", path.c_str(), why.c_str());
    } else {
        logf("cannot set aside %s (%s); it is left in place", path.c_str(), why.c_str());
    }
}

ReadBack readBackFile(const std::string& path, size_t maxBytes, std::string& text) {
    // Cleared first, so that `text` is empty on every result but Read.
    text.clear();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        return ReadBack::Missing;
    }
    // Checked before reading, so an oversized file is never loaded; a file of exactly `maxBytes`
    // is accepted.
    if (size > maxBytes) {
        setAsideFile(path, std::to_string(size) + " bytes, more than " + std::to_string(maxBytes));
        return ReadBack::SetAside;
    }
    text = FileSystem::getInstance().getStringFromFile(path);
    if (text.size() > maxBytes) {  // grew while being read
        text.clear();
        setAsideFile(path, "more than " + std::to_string(maxBytes) + " bytes");
        return ReadBack::SetAside;
    }
    return text.empty() ? ReadBack::Missing : ReadBack::Read;
}

ReadBack readBackJsonFile(const std::string& path, size_t maxBytes, rapidjson::Document& document) {
    document.SetNull();
    std::string text;
    const ReadBack read = readBackFile(path, maxBytes, text);
    if (read != ReadBack::Read) {
        return read;
    }
    // The bytes "{}", a zero and "abc" are cut to "{}" and parse. A file that begins with a zero
    // byte ends up empty and counts as Missing, so it is not renamed.
    if (const auto zero = text.find('\0'); zero != std::string::npos) {
        text.resize(zero);
    }
    if (text.empty()) {
        return ReadBack::Missing;
    }
    if (!parseBoundedJson(text, document)) {
        setAsideFile(path, "not JSON, or nested deeper than " + std::to_string(kMaxJsonDepth));
        return ReadBack::SetAside;
    }
    return ReadBack::Read;
}

}  // namespace engine
