/*
 * Adds a loader to an owner node and keeps it in the caller's slot, through which remove finds it
 * again.
 */
#include "app/LoaderSlot.h"

#include "engine/base/Log.h"
#include "ui/Loader.h"

namespace loader_slot {

void show(engine::Node& owner, engine::RefPtr<engine::Node>& slot, int zOrder) {
    // Clearing first means that a failed create leaves no old loader behind.
    remove(slot);
    auto created = Loader::create();
    if (!created) {
        engine::log("Loader: the loader's sheet could not be loaded; no loader shown");
        return;
    }
    created->setName("loader");
    created->setPosition(owner.getContentSize().width / 2, owner.getContentSize().height / 2);
    owner.addChild(created, zOrder);
    slot = created;
}

void remove(engine::RefPtr<engine::Node>& slot) {
    if (slot) {
        slot->removeFromParent();
        slot.reset();
    }
}

}  // namespace loader_slot
