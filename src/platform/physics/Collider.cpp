/*
 * Ties a collider's registration with PhysicsWorld to its being enabled, and holds the geometry
 * helpers the shapes share.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

RigidBody* Collider::attachedRigidBody() const {
    return object().getComponentInParent<RigidBody>();
}

Vec3 Collider::worldCenter() const {
    return transform().transformPoint(center);
}

void Collider::onEnable() {
    world().service<PhysicsWorld>().addCollider(*this);
}

void Collider::onDisable() {
    if (auto* physics = world().findService<PhysicsWorld>()) physics->removeCollider(*this);
}

Vec3 closestPointOnCapsule(Vec3 p, Vec3 a, Vec3 b, float r) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Position along the segment, held to 0..1 so the ends give round caps; a segment of no length
    // uses a, avoiding division by zero.
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec3 q = a + ab * t;
    const Vec3 d = p - q;
    const float dist = glm::length(d);
    if (dist <= r) return p;
    // Here dist exceeds r, so with a radius of zero or more the division is by a positive number.
    return q + d * (r / dist);
}

float maxAbs(float a, float b) {
    return std::max(std::abs(a), std::abs(b));
}

}  // namespace brawler
