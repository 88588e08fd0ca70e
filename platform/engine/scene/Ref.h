#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace engine {

// Base of every reference-counted engine object (nodes, actions, listeners, frames).
//
// The count is intrusive and not atomic: engine objects live on the main thread. A new object
// starts with one reference, the creator's, which `adoptRef` hands to a RefPtr without adding
// another. The object deletes itself when the last reference is released.
//
// Example:
//   RefPtr<Node> node = adoptRef(new Node());   // count 1
//   parent->addChild(node);                     // count 2: the tree holds it
//   node.reset();                               // count 1: only the tree
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++referenceCount_; }
    // Deletes the object when this was the last reference.
    void release();
    // How many hold the object (RefPtrs, the tree, the action manager, ...).
    unsigned getReferenceCount() const { return referenceCount_; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    template <typename T>
    friend class WeakPtr;

    // Shared with every WeakPtr to this object; cleared when the object dies.
    struct WeakState {
        bool alive = true;
    };
    std::shared_ptr<WeakState> weakState();

    unsigned referenceCount_ = 1;
    std::shared_ptr<WeakState> weakState_;
};

// A strong reference. Copying retains, destruction releases. Constructing from a raw pointer
// retains it (the object already has a count); `adoptRef` takes over the creator's reference.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}              // NOLINT: null converts implicitly
    RefPtr(T* object) : object_(object) {  // NOLINT: a raw engine object converts implicitly
        if (object_) {
            object_->retain();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& other) : RefPtr(static_cast<T*>(other.get())) {}  // NOLINT
    template <typename U>
    RefPtr(RefPtr<U>&& other) noexcept : object_(other.leakRef()) {}  // NOLINT
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    // Takes over a reference the caller already owns (a fresh object's count of 1).
    static RefPtr adopt(T* object) {
        RefPtr result;
        result.object_ = object;
        return result;
    }

    void reset() {
        if (T* old = std::exchange(object_, nullptr)) {
            old->release();
        }
    }
    // Gives up the reference without releasing it; the caller owns it now.
    T* leakRef() { return std::exchange(object_, nullptr); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    template <typename U>
    bool operator==(const RefPtr<U>& other) const {
        return object_ == other.get();
    }
    bool operator==(const T* other) const { return object_ == other; }
    bool operator==(std::nullptr_t) const { return object_ == nullptr; }

private:
    T* object_ = nullptr;
};

// Wraps a freshly constructed object: adoptRef(new Sprite()).
template <typename T>
RefPtr<T> adoptRef(T* object) {
    return RefPtr<T>::adopt(object);
}

// Casts between RefPtrs of related types; dynamicRefCast yields null when `object` is not a T.
template <typename T, typename U>
RefPtr<T> staticRefCast(const RefPtr<U>& object) {
    return RefPtr<T>(static_cast<T*>(object.get()));
}
template <typename T, typename U>
RefPtr<T> dynamicRefCast(const RefPtr<U>& object) {
    return RefPtr<T>(dynamic_cast<T*>(object.get()));
}

// A reference that does not keep the object alive; `lock` yields null once it has died.
// Used where a registry must not own what it points at (touch listeners and their nodes,
// replies that may outlive a popup).
template <typename T>
class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(T* object) {  // NOLINT: converts implicitly like RefPtr
        if (object) {
            object_ = object;
            state_ = static_cast<Ref*>(object)->weakState();
        }
    }
    WeakPtr(const RefPtr<T>& object) : WeakPtr(object.get()) {}  // NOLINT

    bool expired() const { return !state_ || !state_->alive; }
    RefPtr<T> lock() const { return expired() ? RefPtr<T>() : RefPtr<T>(object_); }
    // The pointer without a liveness check: only for identity comparisons.
    const T* address() const { return expired() ? nullptr : object_; }

private:
    T* object_ = nullptr;
    std::shared_ptr<Ref::WeakState> state_;
};

}  // namespace engine
