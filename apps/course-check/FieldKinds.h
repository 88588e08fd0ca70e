#pragma once

#include <rapidjson/document.h>

#include <string>
#include <vector>

// One member of a server document whose value the app cannot take as it stands: of another
// kind than the app's readers take (they then keep the field's default without a word), or a
// length below zero.
struct FieldFault {
    std::string field;    // path from the value checked: "question", "data.select[0].is_right"
    std::string problem;  // "is an array; the app reads a string and ignores it"
};

// The kind of every field the app reads from the server's documents, by the API client's
// acceptance rules and the training reader's item formats. An absent or null member is no
// fault (the default is meant). Each function checks one record's own members and the kinds of
// its lists (elements that are not objects); the records inside a list are checked by their
// own function, so that each fault can be placed at its lesson, knowledge and item. Pure.
namespace field_kinds {

// One element of the course list.
std::vector<FieldFault> coursePreview(const rapidjson::Value& preview);
// A course document's "blocks" (each theme's own fields, as "blocks[1].title") and "config".
std::vector<FieldFault> courseDocument(const rapidjson::Value& document);
// One entry of a theme's "lessons".
std::vector<FieldFault> lessonEntry(const rapidjson::Value& entry);
// A lesson document: its own fields, its "words", the kind of its "knowledges".
std::vector<FieldFault> lesson(const rapidjson::Value& lesson);
// One knowledge: its own fields and the kind of its "test".
std::vector<FieldFault> knowledge(const rapidjson::Value& knowledge);
// One element of a knowledge's "test": its common fields and its items by the format its
// "type" names (an unknown type's items are not looked into).
std::vector<FieldFault> testElement(const rapidjson::Value& element);

}  // namespace field_kinds
