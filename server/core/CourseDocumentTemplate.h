#pragma once

#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

namespace server {

// A course document serialised once, with a place in every lesson entry for the learner's
// "completed_rank" and one at the end for "user": a reply is a few appends instead of a copy
// and a serialisation of the whole document per request. Immutable after construction, so any
// thread may render.
class CourseDocumentTemplate {
public:
    // `document`: an object, as every learner gets it (with "config", without "user" and
    // without completed ranks).
    explicit CourseDocumentTemplate(const rapidjson::Value& document);

    // The document with `ranks` (lesson id -> completed rank) in their lesson entries and
    // `userJson` (an object's JSON; empty: none) as its "user".
    std::string render(const std::map<int, double>& ranks, const std::string& userJson) const;

private:
    struct Piece {
        std::string text;         // JSON up to the place
        int lessonId = -1;        // the entry whose place follows; -1 after the last piece
        bool needsComma = false;  // the entry has members before the place
    };
    std::vector<Piece> pieces_;
    size_t size_ = 0;
};

}  // namespace server
