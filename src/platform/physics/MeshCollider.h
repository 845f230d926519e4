#pragma once
#include <vector>

#include "platform/physics/Collider.h"

namespace brawler {

// Static triangle mesh in the object's local space (offset by center). Only level geometry:
// under a rigid body it is left out (a body needs convex parts).
class MeshCollider : public Collider {
  public:
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle

    ShapeDesc shape() const override;
    Vec3 closestPoint(Vec3 world) const override;
    // Triangle t in local space; false when one of its indices is out of range.
    bool triangle(std::size_t t, Vec3& a, Vec3& b, Vec3& c) const;
    std::size_t triangleCount() const { return indices.size() / 3; }
};

}  // namespace brawler
