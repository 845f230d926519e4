#pragma once
#include "platform/physics/Collider.h"

namespace brawler {

class BoxCollider : public Collider {
  public:
    Vec3 size{1.0f};

    ShapeDesc shape() const override;
    Vec3 closestPoint(Vec3 world) const override;
    // The eight corners in world space (level geometry for the navigation mesh).
    void worldCorners(Vec3 out[8]) const;
};

}  // namespace brawler
