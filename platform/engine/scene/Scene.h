#pragma once

#include "engine/scene/Node.h"

namespace engine {

// The root of what is shown: the Director runs exactly one. Its content size is the visible
// size in design units, its origin the bottom-left corner of the screen.
class Scene : public Node {
public:
    static RefPtr<Scene> create();
    bool init() override;

protected:
    Scene() = default;
};

}  // namespace engine
