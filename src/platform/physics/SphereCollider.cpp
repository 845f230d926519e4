/*
 * Describes a sphere for the physics world and answers nearest-point queries in world space.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/core/Transform.h"
#include "platform/physics/ColliderFields.h"

namespace brawler {

ShapeDesc SphereCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.size = Vec3(radius, 0.0f, 0.0f);
    return d;
}

float SphereCollider::worldRadius() const {
    const Vec3 s = transform().lossyScale();
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5.
    return radius * maxAbs(maxAbs(s.x, s.y), s.z);
}

Vec3 SphereCollider::closestPoint(Vec3 world) const {
    const Vec3 c = worldCenter();
    // A capsule with both ends at one point is a sphere.
    return closestPointOnCapsule(world, c, c, worldRadius());
}

BRAWLER_COMPONENT(SphereCollider) {
    addColliderFields(t);
    t.field("radius", &SphereCollider::radius);
}

}  // namespace brawler
