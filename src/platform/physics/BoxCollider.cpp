/*
 * Describes a box to the physics code in local units and answers world-space queries by applying
 * the object's transform.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/Transform.h"
#include "platform/physics/ColliderFields.h"

namespace brawler {

ShapeDesc BoxCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.size = size;
    return d;
}

Vec3 BoxCollider::closestPoint(Vec3 world) const {
    const Transform& t = transform();
    const Quat q = t.rotation();
    const Vec3 c = t.transformPoint(center);
    // A mirrored (negative) scale would otherwise put the clamp's lower bound above its upper one.
    const Vec3 half = glm::abs(size * t.lossyScale()) * 0.5f;
    // Only the rotation is undone, so local stays in world units and half must include the scale.
    const Vec3 local = glm::inverse(q) * (world - c);
    return c + q * glm::clamp(local, -half, half);
}

void BoxCollider::worldCorners(Vec3 out[8]) const {
    const Mat4 m = transform().localToWorld();
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the side on x, y and z: i = 5 gives (+0.5, -0.5, +0.5).
        const Vec3 sign((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        out[i] = Vec3(m * Vec4(center + size * sign, 1.0f));
    }
}

BRAWLER_COMPONENT(BoxCollider) {
    addColliderFields(t);
    t.field("size", &BoxCollider::size);
}

}  // namespace brawler
