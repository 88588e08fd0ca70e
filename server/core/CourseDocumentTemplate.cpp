/*
 * Cuts a course document's JSON into pieces at the spots where a learner's rank may go, then
 * builds replies by joining them. The constructor adds a marker member to each lesson entry of a
 * copy, serialises it and splits the text at the markers. `render` appends the pieces in order,
 * filling in ranks and the user.
 */
#include "server/core/CourseDocumentTemplate.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "server/core/ContentStore.h"

namespace server {

namespace {

// A member name no document has: it begins with a NUL character.
constexpr char kPlaceName[] = "\0zintra-place";
constexpr char kPlaceJson[] = "\"\\u0000zintra-place\":";

std::string numberJson(double value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.Double(value);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

CourseDocumentTemplate::CourseDocumentTemplate(const rapidjson::Value& document) {
    rapidjson::Document marked;
    marked.CopyFrom(document, marked.GetAllocator());
    std::vector<int> lessonIds;
    forEachLessonEntry(marked, [&](rapidjson::Value& entry) {
        // The marker's value is the entry's index in `lessonIds`. Added last, it is directly
        // followed by the entry's closing brace, which the split below relies on.
        entry.AddMember(rapidjson::Value(kPlaceName, sizeof kPlaceName - 1, marked.GetAllocator()),
                        rapidjson::Value(static_cast<int>(lessonIds.size())),
                        marked.GetAllocator());
        lessonIds.push_back(jsonId(entry, "lesson_id"));
    });
    std::string json = toJson(marked);
    // Without the closing brace: "user" may follow.
    if (!json.empty() && json.back() == '}') {
        json.pop_back();
    }
    const std::string place = kPlaceJson;
    size_t from = 0;
    while (true) {
        const size_t at = json.find(place, from);
        if (at == std::string::npos) {
            break;
        }
        // For {"lesson_id":7,MARKER:0} the piece ends after 7, without the comma, and the next one
        // starts at "}". An entry left without a rank is therefore still valid JSON.
        const bool comma = at > 0 && json[at - 1] == ',';
        const size_t valueEnd = json.find('}', at);
        const int index = std::stoi(json.substr(at + place.size(), valueEnd - at - place.size()));
        Piece piece;
        piece.text = json.substr(from, at - from - (comma ? 1 : 0));
        piece.lessonId = lessonIds[static_cast<size_t>(index)];
        piece.needsComma = comma;
        size_ += piece.text.size();
        pieces_.push_back(std::move(piece));
        from = valueEnd;
    }
    Piece last;
    last.text = json.substr(from);
    size_ += last.text.size();
    pieces_.push_back(std::move(last));
}

std::string CourseDocumentTemplate::render(const std::map<int, double>& ranks,
                                           const std::string& userJson) const {
    std::string out;
    out.reserve(size_ + userJson.size() + ranks.size() * 32 + 16);
    for (const Piece& piece : pieces_) {
        out += piece.text;
        // Covers the last piece and also entries without a usable lesson id.
        if (piece.lessonId == -1) {
            continue;
        }
        const auto rank = ranks.find(piece.lessonId);
        if (rank != ranks.end()) {
            out += piece.needsComma ? ",\"completed_rank\":" : "\"completed_rank\":";
            out += numberJson(rank->second);
        }
    }
    if (!userJson.empty()) {
        // A length of 1 means only "{" has been written, so no comma is needed.
        out += out.size() > 1 ? ",\"user\":" : "\"user\":";
        out += userJson;
    }
    out += '}';
    return out;
}

}  // namespace server
