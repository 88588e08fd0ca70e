#include "engine/scene/Ref.h"

#include <cassert>

namespace engine {

Ref::~Ref() {
    if (weakState_) {
        weakState_->alive = false;
    }
}

void Ref::release() {
    assert(referenceCount_ > 0);
    if (--referenceCount_ == 0) {
        // Dead for weak references before the destructors run, so nothing can revive it.
        if (weakState_) {
            weakState_->alive = false;
        }
        delete this;
    }
}

std::shared_ptr<Ref::WeakState> Ref::weakState() {
    if (!weakState_) {
        weakState_ = std::make_shared<WeakState>();
    }
    return weakState_;
}

}  // namespace engine
