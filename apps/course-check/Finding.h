#pragma once

#include <string>

// What a finding is about. The table prints `findingKindName` of each.
enum class FindingKind {
    Document,           // a document that does not parse or lacks what the screens need
    Field,              // a field of another kind than the app reads, or a negative length
    ItemUnreadable,     // an exercise item whose data is not JSON
    ItemUnknownType,    // an exercise item whose type names no format
    ItemUnfinishable,   // an item a learner cannot finish on its card
    MediumMissing,      // a medium that does not resolve (no 200)
    MediumWrongType,    // a medium whose type does not fit where it is used
    MediumUndecodable,  // a medium the image decoder or the playback layer cannot read
    Markup,             // a text the marked-up label would show wrongly
    Unreachable,        // a lesson or theme the learning order never opens or closes
};

const char* findingKindName(FindingKind kind);

// Where a finding stands: every part is empty when it does not apply.
struct FindingPlace {
    std::string course;
    std::string lesson;
    std::string knowledge;
    std::string item;
};

// One fault of the course, as the table shows it.
struct Finding {
    FindingKind kind = FindingKind::Document;
    FindingPlace place;
    std::string url;     // the medium's URL, when the finding is about one
    std::string detail;  // what is wrong, in one line
};
