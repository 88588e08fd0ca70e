#pragma once

#include <string>
#include <vector>

// Preloads the mascot's animation sheets for the knowledge about to be trained, so that the
// training screen does not decode them while the learner answers, and frees them again at the
// next preload. All static; main thread.
//
// Sheets: "animations/" + ("hd/" or "sd/" on low-resolution screens) + "kovo" + suffix + name
// + "-0", "-1", "-2" (".plist" with its ".png").
class KovoAnimationHelper {
public:
    enum KovoAnimationType {
        KovoAnimationOrdinary = 0,       // an ordinary knowledge
        KovoAnimationLastKnowledge = 1,  // the last knowledge of a lesson (its test)
        KovoAnimationTestLesson = 2,     // a test or exam lesson
    };

    // "" for an ordinary knowledge, "3" for a lesson's last knowledge, "2" for a test or exam
    // lesson; "" for any other value.
    static std::string suffixFor(KovoAnimationType type);

    // `clearAnimationCache()`, then the sheets of every animation the mascot plays in this
    // variant (24 sheets), loading their pictures in the background.
    static void cacheAnimations(KovoAnimationType type);
    // Starts loading the three pictures of animation "kovo" + suffix + name from `folder`
    // ("hd/" or "sd/") into the texture cache and lists their sheets for freeing.
    static void cacheAnimation(const std::string& name, const std::string& suffix,
                               const std::string& folder);
    // Frees the listed sheets (sprite frames and pictures) and empties the list, then drops
    // every picture and sprite frame nothing else uses. A picture still loading when it is
    // freed is dropped as soon as it arrives.
    static void clearAnimationCache();

    // The listed sheets, as base paths without extension ("animations/sd/kovo3_idle-0").
    static const std::vector<std::string>& getPreloadList() { return preloadList; }

private:
    static std::vector<std::string> preloadList;
};
