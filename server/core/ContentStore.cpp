/*
 * Reads the course catalogue from disk into memory and answers lookups on it. `load` goes through
 * the lessons first, then the courses, then the links between lessons and later tests, then the
 * words, and each step uses what the one before it stored. Lessons and words are also kept as
 * finished JSON text, so that replies need no serialising. After `load` the lookups only read, and
 * they return pointers or references into the store, which stay valid as long as it does.
 */
#include "server/core/ContentStore.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace server {

namespace {

namespace fs = std::filesystem;

// The prefix stays in the rewritten path, so "/media/a.mp3" becomes the base followed by
// "/media/a.mp3". The base should therefore not end in a slash.
constexpr const char* kMediaPrefix = "/media/";

// Reads the whole file, then parses it. An empty file or extra text after the JSON value counts as
// a parse error. On false, `out` holds nothing to be used.
bool readJsonFile(const fs::path& path, rapidjson::Document& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    out.Parse(text.str());
    if (out.HasParseError()) {
        error = path.string() + " is not valid JSON";
        return false;
    }
    return true;
}

// Walks the value recursively and changes it in place. Member names are left alone; only string
// values are rewritten.
void rewriteMediaPaths(rapidjson::Value& value, const std::string& base,
                       rapidjson::Document::AllocatorType& allocator) {
    if (value.IsString()) {
        const std::string text(value.GetString(), value.GetStringLength());
        // Searching backwards from position 0 can match only at the start, so a "/media/" further
        // inside a text does not count.
        if (text.rfind(kMediaPrefix, 0) == 0) {
            // The allocator makes a copy, which is needed because the joined string is a
            // temporary.
            value.SetString(base + text, allocator);
        }
    } else if (value.IsArray()) {
        for (auto& element : value.GetArray()) {
            rewriteMediaPaths(element, base, allocator);
        }
    } else if (value.IsObject()) {
        for (auto& member : value.GetObject()) {
            rewriteMediaPaths(member.value, base, allocator);
        }
    }
}

// Files of one folder, sorted by name, with their stem.
std::vector<fs::path> jsonFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With `ec` given, a missing folder yields an empty range and no exception, so it simply
    // contributes no files.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified. Sorting makes each start read the files in the same order
    // and report the same first error. The order is by text, so "10.json" comes before "2.json".
    std::sort(files.begin(), files.end());
    return files;
}

// The whole text must be a number that fits an int: "12" passes, while "12a", " 12", "+12" and an
// empty text fail. Use `out` only when this returns true, since "12a" still writes 12 to it.
bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// An entry counts unless it says "published": 0.
bool isPublished(const rapidjson::Value& entry) {
    // Only an integer 0 hides an entry; a missing member or a value of another type leaves it
    // published.
    const auto it = entry.FindMember("published");
    return it == entry.MemberEnd() || !it->value.IsInt() || it->value.GetInt() != 0;
}

// A test (1) or an exam (2) by its "is_test".
bool isGradedEntry(const rapidjson::Value& entry) {
    // The value must be a JSON integer; a text such as "1" does not make an entry graded.
    const auto it = entry.FindMember("is_test");
    return it != entry.MemberEnd() && it->value.IsInt() &&
           (it->value.GetInt() == 1 || it->value.GetInt() == 2);
}

// A catalogue document that must be an object, its media paths made absolute; null (with
// `error`) when it cannot be read or is not an object.
std::unique_ptr<rapidjson::Document> readCatalogObject(const fs::path& path,
                                                       const std::string& mediaBaseUrl,
                                                       std::string& error) {
    auto document = std::make_unique<rapidjson::Document>();
    if (!readJsonFile(path, *document, error)) {
        return nullptr;
    }
    if (!document->IsObject()) {
        error = path.string() + " is not an object";
        return nullptr;
    }
    // Done before the caller serialises the document, so the stored text carries the absolute
    // paths too.
    rewriteMediaPaths(*document, mediaBaseUrl, document->GetAllocator());
    return document;
}

}  // namespace

// Integers outside the int range and fractions are refused as well. For example, 42 and "42" both
// give 42, while "42b" gives -1.
int jsonId(const rapidjson::Value& object, const char* member) {
    if (!object.IsObject()) {
        return -1;
    }
    const auto it = object.FindMember(member);
    if (it == object.MemberEnd()) {
        return -1;
    }
    if (it->value.IsInt()) {
        return it->value.GetInt();
    }
    int id = -1;
    // `parseInt` may have changed `id` even when it fails, which is why the failure path returns a
    // plain -1.
    if (it->value.IsString() && parseInt(it->value.GetString(), id)) {
        return id;
    }
    return -1;
}

// Blocks that are not objects or have no "lessons" array are skipped, but a theme with an empty
// array is still visited, with no entries. `visit` may change the members of an entry. The
// pointers lead into the array itself, so they hold only while it is not resized.
void forEachTheme(rapidjson::Value& level,
                  const std::function<void(std::vector<rapidjson::Value*>& entries)>& visit) {
    if (!level.IsObject()) {
        return;
    }
    const auto blocks = level.FindMember("blocks");
    if (blocks == level.MemberEnd() || !blocks->value.IsArray()) {
        return;
    }
    for (auto& block : blocks->value.GetArray()) {
        if (!block.IsObject()) {
            continue;
        }
        const auto lessons = block.FindMember("lessons");
        if (lessons == block.MemberEnd() || !lessons->value.IsArray()) {
            continue;
        }
        std::vector<rapidjson::Value*> entries;
        for (auto& entry : lessons->value.GetArray()) {
            if (entry.IsObject()) {
                entries.push_back(&entry);
            }
        }
        visit(entries);
    }
}

void forEachLessonEntry(rapidjson::Value& level,
                        const std::function<void(rapidjson::Value& entry)>& visit) {
    forEachTheme(level, [&](std::vector<rapidjson::Value*>& entries) {
        for (rapidjson::Value* entry : entries) {
            visit(*entry);
        }
    });
}

std::string toJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    // Built with the buffer's size, so the length does not depend on a terminator.
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Meant to be called once on a new store: the lists are appended to, so a second call would add
// every lesson again. After false the store may be partly filled and should not be used.
bool ContentStore::load(const std::string& catalogDir, const std::string& mediaBaseUrl,
                        std::string& error) {
    const fs::path root(catalogDir);
    if (!readJsonFile(root / "course_list.json", courseList_, error)) {
        return false;
    }
    if (!courseList_.IsArray()) {
        error = "course_list.json is not an array";
        return false;
    }
    rewriteMediaPaths(courseList_, mediaBaseUrl, courseList_.GetAllocator());

    // Lessons come before courses, because a course entry is counted by the knowledges its lesson
    // has.
    for (const auto& path : jsonFilesIn(root / "lessons")) {
        int id = -1;
        // The file name supplies the id. Files whose name is not a number are skipped without an
        // error.
        if (!parseInt(path.stem().string(), id)) {
            continue;
        }
        auto document = readCatalogObject(path, mediaBaseUrl, error);
        if (!document) {
            return false;
        }
        // Creates the shape even for a lesson without knowledges, so an id found in `shapes_`
        // means that the lesson has a document.
        std::vector<int>& knowledgeIds = shapes_[id].knowledgeIds;
        const auto it = document->FindMember("knowledges");
        if (it != document->MemberEnd() && it->value.IsArray()) {
            for (const auto& knowledge : it->value.GetArray()) {
                const int knowledgeId = jsonId(knowledge, "id");
                // -1 marks a knowledge without a usable id, which is left out.
                if (knowledgeId != -1) {
                    knowledgeIds.push_back(knowledgeId);
                    knowledgeIds_.insert(knowledgeId);
                }
            }
        }
        // The text must be made before the next line moves the document away.
        lessonJson_[id] = toJson(*document);
        lessons_[id] = std::move(document);
    }

    for (const auto& path : jsonFilesIn(root / "levels")) {
        auto document = readCatalogObject(path, mediaBaseUrl, error);
        if (!document) {
            return false;
        }
        // The entry is created even for a course without lessons. Map elements do not move, so the
        // reference holds throughout the visit.
        CourseLessons& counted = courseLessons_[path.stem().string()];
        forEachLessonEntry(*document, [&](rapidjson::Value& entry) {
            // Results belong to a learner: the server adds them per request.
            entry.RemoveMember("completed_rank");
            const int lessonId = jsonId(entry, "lesson_id");
            // Recorded before the checks, so the list has one element for each entry, with -1 for
            // an entry that has no usable lesson id.
            counted.entryIds.push_back(lessonId);
            if (isPublished(entry) && !shapeOf(lessonId).knowledgeIds.empty()) {
                counted.lessonIds.push_back(lessonId);
            }
            // The lookup comes first because the index operator would otherwise create a shape for
            // a lesson that has no document. The mark belongs to the lesson, so a test in one
            // course is graded in every course that lists it.
            if (isGradedEntry(entry) && shapes_.count(lessonId) != 0) {
                shapes_[lessonId].graded = true;
            }
        });
        levels_[path.stem().string()] = std::move(document);
    }
    // Which tests and exams follow each lesson, once every course has named its tests.
    for (auto& [key, document] : levels_) {
        // This needs a second pass because a later course can still mark a lesson as graded. For a
        // theme with lessons 10, 11 (test), 12 and 13 (exam), lesson 10 gets 11 and 13, lessons 11
        // and 12 get 13, and 13 gets nothing.
        forEachTheme(*document, [&](std::vector<rapidjson::Value*>& entries) {
            for (size_t i = 0; i < entries.size(); ++i) {
                // A lesson that stands in several themes collects the followers from each of them
                // in one list.
                auto& after = gradedAfter_[jsonId(*entries[i], "lesson_id")];
                for (size_t j = i + 1; j < entries.size(); ++j) {
                    const auto shape = shapes_.find(jsonId(*entries[j], "lesson_id"));
                    if (shape != shapes_.end() && shape->second.graded) {
                        // Keeping the address is sound because std::map never moves its elements;
                        // nothing may be erased from `shapes_` afterwards.
                        after.push_back(&shape->second);
                    }
                }
            }
        });
    }

    rapidjson::Document words;
    // The dictionary is optional: without the file, every word is unknown. A file that exists but
    // does not parse still fails the load.
    if (fs::exists(root / "words.json")) {
        if (!readJsonFile(root / "words.json", words, error)) {
            return false;
        }
        if (words.IsObject()) {
            rewriteMediaPaths(words, mediaBaseUrl, words.GetAllocator());
            for (const auto& member : words.GetObject()) {
                std::string key(member.name.GetString(), member.name.GetStringLength());
                // Must fold exactly as the word route folds its query, or entries could not be
                // found.
                for (char& c : key) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                // Only the text is kept, and the parsed dictionary is freed when `load` returns.
                // If two keys differ only in case, the later one replaces the earlier.
                words_[key] = toJson(member.value);
            }
        }
    }
    return true;
}

// Like the other lookups, this uses `find`, which inserts nothing, so threads can call it at the
// same time without a lock.
const rapidjson::Document* ContentStore::level(const std::string& key) const {
    const auto it = levels_.find(key);
    return it == levels_.end() ? nullptr : it->second.get();
}

std::vector<std::string> ContentStore::levelKeys() const {
    std::vector<std::string> keys;
    // The map is ordered by key, so the result is sorted without further work.
    for (const auto& [key, document] : levels_) {
        keys.push_back(key);
    }
    return keys;
}

const rapidjson::Document* ContentStore::lesson(int id) const {
    const auto it = lessons_.find(id);
    return it == lessons_.end() ? nullptr : it->second.get();
}

const std::string* ContentStore::lessonJson(int id) const {
    const auto it = lessonJson_.find(id);
    return it == lessonJson_.end() ? nullptr : &it->second;
}

// The caller folds the word to lower case; this lookup is exact.
const std::string* ContentStore::wordJson(const std::string& lowerCaseWord) const {
    const auto it = words_.find(lowerCaseWord);
    return it == words_.end() ? nullptr : &it->second;
}

const LessonShape& ContentStore::shapeOf(int lessonId) const {
    // One shared empty shape lets callers use the reference without a null check. Its
    // initialisation is thread-safe in C++.
    static const LessonShape kNone;
    const auto it = shapes_.find(lessonId);
    return it == shapes_.end() ? kNone : it->second;
}

// The list is empty both for an unknown lesson and for one that no test or exam follows.
const std::vector<const LessonShape*>& ContentStore::gradedAfter(int lessonId) const {
    static const std::vector<const LessonShape*> kNone;
    const auto it = gradedAfter_.find(lessonId);
    return it == gradedAfter_.end() ? kNone : it->second;
}

// An unknown key gives empty lists, so callers can loop over the result or take its size without
// checking the key first.
const ContentStore::CourseLessons& ContentStore::lessonsOfCourse(const std::string& key) const {
    static const CourseLessons kNone;
    const auto it = courseLessons_.find(key);
    return it == courseLessons_.end() ? kNone : it->second;
}

}  // namespace server
