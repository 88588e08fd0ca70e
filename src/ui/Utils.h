#pragma once

#include <string>
#include <vector>

#include "api/ZintraStringUtils.h"
#include "engine/network/HttpRequest.h"
#include "engine/scene/Color.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"

// String, version and label helpers used across the screens. No state. The text functions
// are pure and may run on any thread; the label functions are main-thread only.
class Utils {
public:
    // --- text ---
    // Only the Latin letters (lower-cased), apostrophes and spaces of `text`: a tapped word
    // cleaned for the word look-up. "Don't," -> "don't"; Cyrillic is dropped.
    static std::string clearString(const std::string& text);
    // Whether `text` holds a letter of the Russian alphabet (А-Я, а-я, Ё, ё).
    static bool existRuLetters(const std::string& text);
    // Whether `text` holds an ASCII Latin letter.
    static bool existEnLetters(const std::string& text);
    // A typed answer as it is compared: ASCII letters lower-cased, then everything but Latin
    // letters, the apostrophe and the hyphen dropped. Two answers match when these are equal:
    // "Ice cream!" matches "icecream" but not "ice-cream".
    static std::string normalizeTypedAnswer(const std::string& text);

    // Percent-encoding for query values: ZintraStringUtils::getURLEncoded, the app's one URL
    // escaping (it lives with the API client, which needs it below the toolkit).
    static std::string getURLEncoded(const std::string& text) {
        return ZintraStringUtils::getURLEncoded(text);
    }
    // The body of a reply followed by one zero byte (its length is the body's + 1), for
    // callers that read it as a zero-terminated string.
    static std::string responseDataToString(const engine::HttpResponse& response);
    // Whether `candidate` is a newer dotted version than `current`: parts compared as integers
    // from the left, the first difference decides; when all compared parts are equal, the one
    // with more parts is newer. 2.10 is newer than 2.9, 1.2.0 than 1.2; equal ones are not.
    static bool isVersionNewer(const std::string& current, const std::string& candidate);
    // `text` cut at every `separator` (letters, not bytes): empty pieces between separators
    // are kept, a trailing empty piece is not; "a..b." at "." gives "a", "", "b". An empty
    // separator gives the whole text as one piece.
    static std::vector<std::string> getPartedStringBy(const std::string& text,
                                                      const std::string& separator);

    // --- labels (main thread) ---
    // Leaves in `label` the longest prefix of its text that is at most `maxWidth` wide, cut
    // before a space (`byWords`) or between letters, and returns the rest (empty when all
    // fits; after a cut by words it starts with that space). A first word wider than
    // `maxWidth` is cut between letters, at least one letter staying, so repeated calls always
    // make progress. A `maxWidth` of 0 or less leaves the label empty and returns everything.
    static std::string fixLabel(engine::Label* label, float maxWidth, bool byWords);
    // A layout of `width` holding `bold` ("SegoeUI-Bold") followed on the same line by
    // `normal` ("SegoeUI"), both wrapped by words at `width`, left-aligned, in `colour`; the
    // layout is as high as its lines. Null when a label cannot be made.
    static engine::RefPtr<engine::Layout> createBoldNormalLabelWithLeftAlignment(
        float width, const std::string& bold, const std::string& normal, float fontSize,
        const engine::Color3B& colour);
};
