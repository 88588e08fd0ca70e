/*
 * Checks which animation the mascot plays after each operation and what follows when it ends.
 * Answers play once and return to idle, while idle and speaking loop until another operation
 * replaces them. Tests put the mascot into the scene, call an operation, then step frames through
 * watch(), which records the names seen and how often the picture changed. Durations come from the
 * current animation's own frame count, so they must be taken after the operation that selects it.
 */
#include "mascot/Kovo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MascotTestEnvironment.h"
#include "mascot/KovoAnimationHelper.h"

namespace {

class KovoTest : public MascotTestEnvironment {
protected:
    // An unknown suffix yields null, which is passed on to the caller. Otherwise the mascot joins
    // the scene, so that advancing the engine animates it.
    engine::RefPtr<Kovo> makeKovo(const std::string& suffix) {
        auto kovo = Kovo::create(suffix);
        if (kovo) {
            engine().scene().addChild(kovo);
        }
        return kovo;
    }

    // Runs frames for `seconds`, collecting the animation names and counting frame changes.
    struct Seen {
        std::set<std::string> names;
        int frameChanges = 0;
    };
    Seen watch(Kovo& kovo, double seconds) {
        Seen seen;
        // Counts at 60 frames a second, dropping any fraction: 0.5 seconds is 30 steps.
        const int frames = static_cast<int>(seconds * 60);
        const engine::SpriteFrame* last = kovo.getSpriteFrame().get();
        for (int i = 0; i < frames; ++i) {
            engine().advanceFrames(1);
            seen.names.insert(kovo.getName());
            // Frames are compared by pointer, and the one showing at the start is not counted as a
            // change.
            if (kovo.getSpriteFrame().get() != last) {
                ++seen.frameChanges;
                last = kovo.getSpriteFrame().get();
            }
        }
        return seen;
    }

    static double lengthOf(const Kovo& kovo) {
        return static_cast<double>(kovo.getFrameCount()) * AnimatedSprite::kSecondsPerFrame;
    }
};

TEST_F(KovoTest, EveryOperationNamesTheAnimationOfItsVariant) {
    for (auto type : {KovoAnimationHelper::KovoAnimationOrdinary,
                      KovoAnimationHelper::KovoAnimationLastKnowledge,
                      KovoAnimationHelper::KovoAnimationTestLesson}) {
        const std::string suffix = KovoAnimationHelper::suffixFor(type);
        const std::string kovoOf = "kovo" + suffix;
        SCOPED_TRACE(kovoOf);
        auto kovo = makeKovo(suffix);
        ASSERT_NE(kovo, nullptr);
        EXPECT_EQ(kovo->getSuffix(), suffix);
        EXPECT_EQ(kovo->getName(), kovoOf + "_idle");
        EXPECT_GT(kovo->getFrameCount(), 1u);

        // Answers and speech each have two possible animations, so a set of accepted names is
        // given; idle has just one.
        const struct {
            void (Kovo::*operation)();
            std::set<std::string> names;
        } cases[] = {
            {&Kovo::correct, {kovoOf + "_answ_cor_1", kovoOf + "_answ_cor_2"}},
            {&Kovo::incorrect, {kovoOf + "_answ_incor_1", kovoOf + "_answ_incor_2"}},
            {&Kovo::speek, {kovoOf + "_speak_1", kovoOf + "_speak_2"}},
            {&Kovo::idle, {kovoOf + "_idle"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(*c.names.begin());
            ((*kovo).*c.operation)();
            EXPECT_EQ(c.names.count(kovo->getName()), 1u) << kovo->getName();
            EXPECT_GT(kovo->getFrameCount(), 1u);
        }
        // Takes this variant out of the scene before the next is added.
        kovo->removeFromParent();
    }
    EXPECT_EQ(Kovo::create("9"), nullptr);  // no such variant: no sheets
}

TEST_F(KovoTest, BothAnswerAnimationsComeUp) {
    auto kovo = makeKovo("");
    std::set<std::string> names;
    // Stops as soon as both names have come up, with 200 calls as the limit.
    for (int i = 0; i < 200 && names.size() < 2; ++i) {
        kovo->correct();
        names.insert(kovo->getName());
    }
    EXPECT_EQ(names, (std::set<std::string>{"kovo_answ_cor_1", "kovo_answ_cor_2"}));
}

TEST_F(KovoTest, IdleLoopsAndAnAnswerPlaysOnceThenIdles) {
    auto kovo = makeKovo("2");
    const double idleLength = lengthOf(*kovo);
    const Seen idling = watch(*kovo, idleLength * 2.5);
    EXPECT_EQ(idling.names, (std::set<std::string>{"kovo2_idle"}));
    // One pass through n frames makes only n - 1 changes, so exceeding n proves the animation
    // wrapped round.
    EXPECT_GT(idling.frameChanges, static_cast<int>(kovo->getFrameCount()));  // it went round

    kovo->correct();
    const std::string answer = kovo->getName();
    // Stops 0.1 seconds, about six frames, before the end, so only the answer's name may be seen.
    // The next 0.3 seconds carry it past the end and into idle.
    const Seen answering = watch(*kovo, lengthOf(*kovo) - 0.1);
    EXPECT_EQ(answering.names, (std::set<std::string>{answer}));
    EXPECT_GT(answering.frameChanges, 10);
    watch(*kovo, 0.3);
    EXPECT_EQ(kovo->getName(), "kovo2_idle");
    EXPECT_GT(watch(*kovo, 0.5).frameChanges, 5);  // and idles on
}

TEST_F(KovoTest, AWrongAnswerRightAfterARightOneShowsOnlyTheWrongOne) {
    auto kovo = makeKovo("3");
    kovo->correct();
    kovo->incorrect();
    const std::string wrong = kovo->getName();
    EXPECT_EQ(wrong.rfind("kovo3_answ_incor_", 0), 0u) << wrong;
    // Runs the wrong answer to its end and 0.2 seconds beyond. The exact set of names proves that
    // the replaced right answer neither shows nor resumes afterwards.
    const Seen seen = watch(*kovo, lengthOf(*kovo) + 0.2);
    EXPECT_EQ(seen.names, (std::set<std::string>{wrong, "kovo3_idle"}));
    EXPECT_EQ(kovo->getName(), "kovo3_idle");
}

TEST_F(KovoTest, SpeakingGoesOnUntilReplaced) {
    auto kovo = makeKovo("");
    kovo->speek();
    const std::string speaking = kovo->getName();
    const Seen seen = watch(*kovo, lengthOf(*kovo) * 3);
    EXPECT_EQ(seen.names, (std::set<std::string>{speaking}));
    // Three lengths give roughly three changes per frame of the animation; requiring more than two
    // leaves room for rounding while still proving that it repeats.
    EXPECT_GT(seen.frameChanges, static_cast<int>(kovo->getFrameCount()) * 2);
    // The name changes within the call, with no frame run in between.
    kovo->idle();
    EXPECT_EQ(kovo->getName(), "kovo_idle");
}

}  // namespace
