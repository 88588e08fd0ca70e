#include "engine/actions/CallFunc.h"

namespace engine {

RefPtr<CallFunc> CallFunc::create(std::function<void()> function) {
    return adoptRef(new CallFunc(std::move(function)));
}

void CallFunc::update(float) {
    if (target_ && function_) {
        RefPtr<CallFunc> keepAlive(this);  // the function may drop the last holder of this
        const auto function = function_;
        function();
    }
}

RefPtr<Action> CallFunc::clone() const {
    return tagged(create(function_));
}

}  // namespace engine
