/*
 * Holds one handler for the screen and a stack of popup handlers, and calls at most one of them
 * per back key. In each entry the raw pointer serves only to compare identity; the weak pointer
 * must lock before a call is made.
 */
#include "app/BackKeyAndroidHelper.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

BackKeyAndroidHelper::Entry BackKeyAndroidHelper::callback;
std::vector<BackKeyAndroidHelper::Entry> BackKeyAndroidHelper::popupCallbacks;

void BackKeyAndroidHelper::setCurrentBackKeyCallback(engine::Ref* object, Method method) {
    ENGINE_ASSERT_MAIN_THREAD();
    // A null method is accepted here and leaves the key without a screen handler.
    callback = {object, engine::WeakPtr<engine::Ref>(object), method};
}

void BackKeyAndroidHelper::addBackKeyPopupCallback(engine::Ref* object, Method method) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (object == nullptr || method == nullptr) {
        return;
    }
    const bool known = std::any_of(popupCallbacks.begin(), popupCallbacks.end(),
                                   [&](const Entry& entry) { return entry.object == object; });
    // Adding a known object again changes neither its method nor its place in the stack.
    if (!known) {
        popupCallbacks.push_back({object, engine::WeakPtr<engine::Ref>(object), method});
    }
}

void BackKeyAndroidHelper::removeBackKeyPopupCallback(engine::Ref* object) {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto first = std::find_if(popupCallbacks.begin(), popupCallbacks.end(),
                                    [&](const Entry& entry) { return entry.object == object; });
    if (first == popupCallbacks.end()) {
        return;
    }
    // Copied because remove_if moves entries about, and `first` may refer to a different one while
    // the comparison still runs.
    const Method method = first->method;
    popupCallbacks.erase(std::remove_if(popupCallbacks.begin(), popupCallbacks.end(),
                                        [&](const Entry& entry) {
                                            return entry.object == object && entry.method == method;
                                        }),
                         popupCallbacks.end());
}

void BackKeyAndroidHelper::executeCallback() {
    ENGINE_ASSERT_MAIN_THREAD();
    // An object that died without unregistering must never be called; its entry goes.
    while (!popupCallbacks.empty()) {
        // Also a copy: the called method may remove its own entry from the vector, as a closing
        // popup does. The locked pointer keeps the object alive until the call returns.
        const Entry top = popupCallbacks.back();
        if (engine::RefPtr<engine::Ref> object = top.alive.lock()) {
            (object.get()->*top.method)();
            return;
        }
        engine::log("BackKeyAndroidHelper: dropped the back key of a popup that is gone");
        popupCallbacks.pop_back();
    }
    if (callback.method == nullptr) {
        return;
    }
    if (engine::RefPtr<engine::Ref> object = callback.alive.lock()) {
        (object.get()->*callback.method)();
    }
}

void BackKeyAndroidHelper::reset() {
    callback = {};
    popupCallbacks.clear();
}
