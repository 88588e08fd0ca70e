#pragma once

#include "engine/scene/Geometry.h"

namespace engine {

// One finger (or the mouse) on the screen. Locations are in world space (design units, the
// running scene's space); times are engine-clock seconds.
class Touch {
public:
    Touch() = default;
    Touch(int id, const Vec2& location, double time)
        : id_(id), location_(location), previous_(location), start_(location), startTime_(time) {}

    int getId() const { return id_; }
    const Vec2& getLocation() const { return location_; }
    const Vec2& getPreviousLocation() const { return previous_; }
    const Vec2& getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    // When the touch began.
    double getStartTime() const { return startTime_; }

    // The finger moved to `location` (the dispatcher calls it).
    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_ = 0;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
    double startTime_ = 0;
};

}  // namespace engine
