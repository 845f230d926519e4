/*
 * Declares a sphere collider with a local radius and a scaled world radius.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace brawler {

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;

    ShapeDesc shape() const override;
    Vec3 closestPoint(Vec3 world) const override;
    float worldRadius() const;
};

}  // namespace brawler
