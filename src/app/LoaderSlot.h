#pragma once

#include "engine/scene/Node.h"

// The one loader a screen or popup may show at its centre. Main thread.
namespace loader_slot {

// Replaces `slot`'s loader by a new shared loader at the centre of `owner`, at `zOrder`.
// Logs and leaves the slot empty when the loader cannot be made.
void show(engine::Node& owner, engine::RefPtr<engine::Node>& slot, int zOrder);
// Removes the slot's loader; nothing when it is empty.
void remove(engine::RefPtr<engine::Node>& slot);

}  // namespace loader_slot
