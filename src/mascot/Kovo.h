#pragma once

#include <string>

#include "ui/AnimatedSprite.h"

// The mascot of the trainings: idles, cheers at a right answer, is disappointed at a wrong one
// and talks while the learner moves on. Every animation is "kovo" + the variant suffix + its
// part ("_idle", "_answ_cor_1", ...), so that each kind of knowledge has its own character
// (suffixes by `KovoAnimationHelper::suffixFor`). Each operation replaces the animation that
// runs. Owned by the node tree; main thread.
class Kovo : public AnimatedSprite {
public:
    // The idle animation, looping. Null when its sheets cannot be found.
    static engine::RefPtr<Kovo> create(const std::string& suffix);

    // Loops "_idle".
    void idle();
    // "_answ_cor_1" or "_answ_cor_2" (equal chances) once, then `idle()`.
    void correct();
    // "_answ_incor_1" or "_answ_incor_2" once, then `idle()`.
    void incorrect();
    // Loops "_speak_1" or "_speak_2" until another operation replaces it.
    void speek();

    const std::string& getSuffix() const { return suffix_; }
    // The animation name of `part` in this variant: "kovo" + suffix + part.
    std::string animationName(const std::string& part) const;

protected:
    Kovo() = default;

private:
    bool initWithSuffix(const std::string& suffix);
    // `part` + "1" or "2", chosen at random.
    static std::string randomOf(const std::string& part);
    void playOnceThenIdle(const std::string& part);

    std::string suffix_;
};
