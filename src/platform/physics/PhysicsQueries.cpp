// Queries against the world as the last step (and any later additions) left it.
#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace brawler {

using namespace physics;

namespace {

// What a character mover's capsule runs into: solid things of other owners on layers its own
// layer meets.
struct SolidFilter {
    const SceneObject* selfOwner = nullptr;
    int selfLayer = 0;
    bool levelOnly = false;  // only what never moves: the level's own geometry

    bool accepts(const btBroadphaseProxy* proxy) const {
        const ObjectInfo* i = infoOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!i || isTriggerObject(*i) || ownerOf(*i) == selfOwner) return false;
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

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        const btVector3 n =
            normalInWorldSpace
                ? r.m_hitNormalLocal
                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces we are leaving or gliding along do not stop the sweep.
        if (n.dot(direction) > -1e-4f) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        normal = n.normalized();
        point = r.m_hitPointLocal;
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        collider = colliderOf(r.m_hitCollisionObject, index);
        return r.m_hitFraction;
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

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return infoOf(static_cast<btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0.0f) return 0.0f;
        ColliderEntry* c = colliderOf(w0->getCollisionObject() == probe ? w1 : w0);
        if (c && ((mask >> (c->layer & 31)) & 1u)) hits.push_back(c);
        return 0.0f;
    }
};

btCapsuleShape uprightCapsule(float radius, float height) {
    const float r = std::max(radius, 1e-4f);
    return btCapsuleShape(r, std::max(height - 2.0f * r, 0.0f));
}

}  // namespace

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius,
                                                   std::uint32_t layerMask) {
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapCallback cb;
    cb.probe = &probe;
    cb.mask = layerMask;
    impl_->dynamics->contactTest(&probe, cb);
    std::sort(cb.hits.begin(), cb.hits.end(), [](auto* a, auto* b) { return a->order < b->order; });
    cb.hits.erase(std::unique(cb.hits.begin(), cb.hits.end()), cb.hits.end());
    std::vector<Collider*> out;
    out.reserve(cb.hits.size());
    for (ColliderEntry* e : cb.hits) out.push_back(e->collider);
    return out;
}

bool PhysicsWorld::capsuleCast(const Collider& self, Vec3 center, float radius, float height,
                               Vec3 direction, float maxDistance, ShapeHit& hit) {
    const float len = glm::length(direction);
    if (len < 1e-6f || maxDistance <= 1e-6f) return false;
    const SolidFilter filter{
        self.entry_ && self.entry_->owner ? self.entry_->owner : &self.object(),
        self.object().layer()};
    const Vec3 dir = direction / len;
    btCapsuleShape capsule = uprightCapsule(radius, height);
    SweepCallback cb;
    cb.filter = filter;
    cb.direction = toBt(dir);
    const btTransform from(btQuaternion::getIdentity(), toBt(center));
    const btTransform to(btQuaternion::getIdentity(), toBt(center + dir * maxDistance));
    impl_->dynamics->convexSweepTest(&capsule, from, to, cb);
    if (!cb.hasHit()) return false;
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.normal = toVec(cb.normal);
    hit.point = toVec(cb.point);
    hit.collider = cb.collider ? cb.collider->collider : nullptr;
    return true;
}

Vec3 PhysicsWorld::capsuleDepenetration(const Collider& self, Vec3 center, float radius,
                                        float height) {
    btCapsuleShape capsule = uprightCapsule(radius, height);
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    const SolidFilter filter{
        self.entry_ && self.entry_->owner ? self.entry_->owner : &self.object(),
        self.object().layer()};
    Vec3 total(0.0f);
    bool pushedByMover = false;
    auto stepOut = [&](const SolidFilter& f) {
        for (int i = 0; i < 4; ++i) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center + total)));
            PushCallback cb;
            cb.filter = f;
            cb.probe = &probe;
            impl_->dynamics->contactTest(&probe, cb);
            if (cb.deepest < 1e-4f) break;
            pushedByMover = pushedByMover || cb.byMover;
            total += toVec(cb.push) * 1.001f;
        }
    };
    stepOut(filter);
    // A body that moved onto us may have pushed us into the floor or a wall; the sweeps that
    // follow would start inside it and pass through. The level has the last word.
    if (pushedByMover) {
        SolidFilter level = filter;
        level.levelOnly = true;
        stepOut(level);
    }
    return total;
}

}  // namespace brawler
