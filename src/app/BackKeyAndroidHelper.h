#pragma once

#include <vector>

#include "engine/scene/Ref.h"

// Routes the device's back key: to the topmost open popup that asked for it, else to the
// current screen. The key never closes the application by itself. Main thread.
//
// Handlers are (object, method) pairs. Objects are not owned: an entry whose object has died
// is dropped when it is found, never called.
//
// Example:
//   BackKeyAndroidHelper::addBackKeyPopupCallback(this, &ZintraBasePopup::close);
//   ...
//   BackKeyAndroidHelper::removeBackKeyPopupCallback(this);
class BackKeyAndroidHelper {
public:
    using Method = void (engine::Ref::*)();

    template <typename T>
    static void setCurrentBackKeyCallback(T* object, void (T::*method)()) {
        setCurrentBackKeyCallback(static_cast<engine::Ref*>(object), static_cast<Method>(method));
    }
    static void setCurrentBackKeyCallback(engine::Ref* object, Method method);

    // Appends the pair unless an entry for `object` already exists.
    template <typename T>
    static void addBackKeyPopupCallback(T* object, void (T::*method)()) {
        addBackKeyPopupCallback(static_cast<engine::Ref*>(object), static_cast<Method>(method));
    }
    static void addBackKeyPopupCallback(engine::Ref* object, Method method);

    // Finds the first entry for `object` and removes every entry equal to it (same object and
    // same method).
    static void removeBackKeyPopupCallback(engine::Ref* object);

    // The last popup entry's method, else the screen's, else nothing.
    static void executeCallback();

    // Forgets the screen and every popup entry (tests, shutdown).
    static void reset();
    static size_t popupCallbackCount() { return popupCallbacks.size(); }

private:
    struct Entry {
        engine::Ref* object = nullptr;
        engine::WeakPtr<engine::Ref> alive;
        Method method = nullptr;
    };

    static Entry callback;
    static std::vector<Entry> popupCallbacks;
};
