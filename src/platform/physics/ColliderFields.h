#pragma once
// The fields every collider type shows to data files; include only where a type registers.
#include "platform/core/Register.h"
#include "platform/physics/Collider.h"

namespace brawler {

template <class T>
void addColliderFields(TypeBuilder<T>& t) {
    t.field("isTrigger", &Collider::isTrigger);
    t.field("center", &Collider::center);
    t.field("walkable", &Collider::walkable);
    t.field("hitsTriggers", &Collider::hitsTriggers);
}

}  // namespace brawler
