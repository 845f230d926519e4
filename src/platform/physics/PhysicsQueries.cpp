// Queries against the world as the last step (and any later additions) left it.
#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace brawler {

using namespace physics;

namespace {

// What a character mover's capsule runs into: solid things of other owners on layers its own
// layer meets; loose bodies (loot) left out.
struct SolidFilter {
    const SceneObject* selfOwner = nullptr;
    int selfLayer = 0;
    bool levelOnly = false;  // only what never moves: the level's own geometry

    bool accepts(const btBroadphaseProxy* proxy) const {
        const ObjectInfo* i = infoOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!i || isTriggerObject(*i) || isLooseObject(*i) || ownerOf(*i) == selfOwner)
            return false;
        if (levelOnly && movesObject(*i)) return false;
        return PhysicsWorld::layersCollide(selfLayer, i->layer);
    }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SolidFilter filter;
    btVector3 direction;
    btVector3 normal{0.0f, 0.0f, 0.0f};
    btVector3 point{0.0f, 0.0f, 0.0f};
    ColliderEntry* collider = nullptr;
    // The swept capsule, for the closed-form sweeps.
    const btCapsuleShape* capsule = nullptr;
    btTransform from;
    btVector3 motion;

    // Boxes, spheres and upright capsules (alone or in a body's compound) are swept here in
    // closed form, and Bullet is told to leave them; anything else goes on to Bullet's sweep.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!filter.accepts(proxy)) return false;
        auto* self = const_cast<SweepCallback*>(this);
        const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = co->getCollisionShape();
        const btTransform& pose = co->getWorldTransform();
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
            const CapsuleSweep s = sweepCapsuleAgainst(*capsule, from, motion, *shape, pose);
            if (!s.known) return true;
            if (s.hit) self->consider(s.fraction, s.normal, s.point, colliderOf(co, -1));
            return false;
        }
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        constexpr int kMostParts = 8;
        const int parts = compound->getNumChildShapes();
        if (parts > kMostParts) return true;
        CapsuleSweep sweeps[kMostParts];
        for (int i = 0; i < parts; ++i) {
            sweeps[i] = sweepCapsuleAgainst(*capsule, from, motion, *compound->getChildShape(i),
                                            pose * compound->getChildTransform(i));
            if (!sweeps[i].known) return true;
        }
        for (int i = 0; i < parts; ++i)
            if (sweeps[i].hit)
                self->consider(sweeps[i].fraction, sweeps[i].normal, sweeps[i].point,
                               colliderOf(co, i));
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        const btVector3 n =
            normalInWorldSpace
                ? r.m_hitNormalLocal
                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        consider(r.m_hitFraction, n, r.m_hitPointLocal, colliderOf(r.m_hitCollisionObject, index));
        return m_closestHitFraction;
    }

    void consider(btScalar fraction, const btVector3& n, const btVector3& at, ColliderEntry* c) {
        // Surfaces we are leaving or gliding along do not stop the sweep.
        if (n.dot(direction) > -1e-4f) return;
        if (fraction >= m_closestHitFraction) return;
        m_closestHitFraction = fraction;
        normal = n.normalized();
        point = at;
        collider = c;
    }
};

struct PushCallback : btCollisionWorld::ContactResultCallback {
    SolidFilter filter;
    const btCollisionObject* probe = nullptr;
    btVector3 push{0.0f, 0.0f, 0.0f};
    float deepest = 0.0f;
    bool byMover = false;  // the deepest is something that moves (a body, another mover)

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const float depth = -cp.getDistance();
        if (depth <= deepest) return 0.0f;
        deepest = depth;
        // The normal points from the second object to the first.
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btVector3 n = probeFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        push = n * depth;
        const ObjectInfo* other = infoOf((probeFirst ? w1 : w0)->getCollisionObject());
        byMover = other && movesObject(*other);
        return 0.0f;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::uint32_t mask = PhysicsWorld::kAllLayers;
    std::vector<ColliderEntry*> hits;

    // Replaces Bullet's group and mask test, so triggers are found too. Layers are checked later,
    // per collider, because the parts of one body can be on different layers.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return infoOf(static_cast<btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0.0f) return 0.0f;
        ColliderEntry* c = colliderOf(w0->getCollisionObject() == probe ? w1 : w0);
        // Layer 3 passes when bit 3 of the mask is set, for example with mask 8. The same collider
        // can be added once for each contact point.
        if (c && ((mask >> (c->layer & 31)) & 1u)) hits.push_back(c);
        return 0.0f;
    }
};

// Bullet's capsule height excludes the round caps: radius 0.5 and height 2 leave a middle section
// of 1. A height below the diameter is clamped to 0, which makes a sphere.
btCapsuleShape uprightCapsule(float radius, float height) {
    const float r = std::max(radius, 1e-4f);
    return btCapsuleShape(r, std::max(height - 2.0f * r, 0.0f));
}

}  // namespace

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius,
                                                   std::uint32_t layerMask) {
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world, so it needs no cleanup and other queries do not see
    // it.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapCallback cb;
    cb.probe = &probe;
    cb.mask = layerMask;
    impl_->dynamics->contactTest(&probe, cb);
    // Sorting by creation order makes the result independent of Bullet's reporting order and puts
    // repeats side by side, which unique relies on.
    std::sort(cb.hits.begin(), cb.hits.end(), [](auto* a, auto* b) { return a->order < b->order; });
    cb.hits.erase(std::unique(cb.hits.begin(), cb.hits.end()), cb.hits.end());
    std::vector<Collider*> out;
    out.reserve(cb.hits.size());
    for (ColliderEntry* e : cb.hits) out.push_back(e->collider);
    return out;
}

namespace {

// The closest solid hit of an upright capsule swept from center along dir (unit) for up to
// maxDistance.
bool sweepCapsule(const btCollisionWorld& world, const SolidFilter& filter, Vec3 center,
                  float radius, float height, Vec3 dir, float maxDistance, ShapeHit& hit) {
    btCapsuleShape capsule = uprightCapsule(radius, height);
    SweepCallback cb;
    cb.filter = filter;
    cb.direction = toBt(dir);
    const btTransform from(btQuaternion::getIdentity(), toBt(center));
    const btTransform to(btQuaternion::getIdentity(), toBt(center + dir * maxDistance));
    cb.capsule = &capsule;
    cb.from = from;
    cb.motion = to.getOrigin() - from.getOrigin();
    world.convexSweepTest(&capsule, from, to, cb);
    if (!cb.hasHit()) return false;
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.normal = toVec(cb.normal);
    hit.point = toVec(cb.point);
    hit.collider = cb.collider ? cb.collider->collider : nullptr;
    return true;
}

SolidFilter solidFilterFor(const Collider& self, const ColliderEntry* entry) {
    return {entry && entry->owner ? entry->owner : &self.object(), self.object().layer()};
}

}  // namespace

bool PhysicsWorld::capsuleCast(const Collider& self, Vec3 center, float radius, float height,
                               Vec3 direction, float maxDistance, ShapeHit& hit) {
    const float len = glm::length(direction);
    if (len < 1e-6f || maxDistance <= 1e-6f) return false;
    return sweepCapsule(*impl_->dynamics, solidFilterFor(self, self.entry_), center, radius, height,
                        direction / len, maxDistance, hit);
}

Vec3 PhysicsWorld::capsuleDepenetration(const Collider& self, Vec3 center, float radius,
                                        float height) {
    btCapsuleShape capsule = uprightCapsule(radius, height);
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    const SolidFilter filter = solidFilterFor(self, self.entry_);
    SolidFilter level = filter;
    level.levelOnly = true;
    bool pushedByMover = false;
    // Up to four pushes out of the deepest overlap, from at.
    auto stepOut = [&](const SolidFilter& f, Vec3 at) {
        Vec3 total(0.0f);
        for (int i = 0; i < 4; ++i) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(at + total)));
            PushCallback cb;
            cb.filter = f;
            cb.probe = &probe;
            impl_->dynamics->contactTest(&probe, cb);
            if (cb.deepest < 1e-4f) break;
            pushedByMover = pushedByMover || cb.byMover;
            total += toVec(cb.push) * 1.001f;
        }
        return total;
    };
    const Vec3 plain = stepOut(filter, center);
    if (!pushedByMover) return plain;
    // Something that moves is in us. Its pushes alone can take us into the floor or through a
    // wall (a coin flung into a corner, whose overlap flips side as we go), and the sweeps that
    // follow would start inside the level and pass through it. So: out of the level first, then
    // as far along the bodies' push as the level lets us, then out of the level again.
    Vec3 at = center + stepOut(level, center);
    const Vec3 push = stepOut(filter, at);
    const float len = glm::length(push);
    if (len > 1e-5f) {
        constexpr float kGap = 0.01f;  // short of the level's surface
        ShapeHit hit;
        const Vec3 dir = push / len;
        float go = len;
        if (sweepCapsule(*impl_->dynamics, level, at, radius, height, dir, len + kGap, hit))
            go = std::clamp(hit.distance - kGap, 0.0f, len);
        at += dir * go;
    }
    at += stepOut(level, at);
    return at - center;
}

}  // namespace brawler
