/*
 * Describes a capsule in local units, and finds nearest points by reducing it to a scaled
 * world-space segment with a radius.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/physics/ColliderFields.h"

namespace brawler {

ShapeDesc CapsuleCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.size = Vec3(radius, height, 0.0f);
    // Clamped because direction comes from data files and is used as a vector index in
    // closestPoint.
    d.axis = std::clamp(direction, 0, 2);
    return d;
}

Vec3 CapsuleCollider::closestPoint(Vec3 world) const {
    const Transform& t = transform();
    const int axis = std::clamp(direction, 0, 2);
    const Vec3 s = glm::abs(t.lossyScale());
    // The cross-section stays round under uneven scale by taking the larger of the two scales
    // across the axis.
    const float across = axis == 0   ? std::max(s.y, s.z)
                         : axis == 1 ? std::max(s.x, s.z)
                                     : std::max(s.x, s.y);
    const float r = radius * across;
    // Half the segment between the cap centres: height 2 and radius 0.5 at scale 1 give 0.5. At 0
    // the capsule is a sphere.
    const float half = std::max(height * s[axis] * 0.5f - r, 0.0f);
    Vec3 localAxis(0.0f);
    localAxis[axis] = 1.0f;
    const Vec3 dir = t.rotation() * localAxis;
    const Vec3 c = worldCenter();
    return closestPointOnCapsule(world, c - dir * half, c + dir * half, r);
}

BRAWLER_COMPONENT(CapsuleCollider) {
    addColliderFields(t);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
}

}  // namespace brawler
