#pragma once
#include "platform/physics/Collider.h"

namespace brawler {

// A capsule: height is end to end (at least twice the radius), along `direction`.
class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 x, 1 y, 2 z

    ShapeDesc shape() const override;
    Vec3 closestPoint(Vec3 world) const override;
};

}  // namespace brawler
