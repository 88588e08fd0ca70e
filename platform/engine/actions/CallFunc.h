#pragma once

#include <functional>

#include "engine/actions/ActionInterval.h"

namespace engine {

// Calls a function once when reached (at the end of the preceding part of a sequence). The
// function may stop actions, run new ones or remove the target from the tree.
class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> function);
    void update(float t) override;
    RefPtr<Action> clone() const override;

private:
    explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}
    std::function<void()> function_;
};

}  // namespace engine
