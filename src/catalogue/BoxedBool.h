#pragma once

#include "engine/scene/Ref.h"

// A boolean a node can carry as its user object: the lesson list marks the cards of lessons
// with a live teacher with a boxed `true`.
class BoxedBool : public engine::Ref {
public:
    static engine::RefPtr<BoxedBool> create(bool value) {
        return engine::adoptRef(new BoxedBool(value));
    }
    bool getValue() const { return value_; }

private:
    explicit BoxedBool(bool value) : value_(value) {}

    bool value_;
};
