// Trigger and collision enters after each step. Trigger overlaps are tested exactly against the
// poses the step produced (contact manifolds report them a step late and keep them a while);
// contacts come from the manifolds. Both are diffed against the previous step.
#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/physics/CapsuleBoxContact.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace brawler::physics {

namespace {

// A contact that has come this close counts as begun; once begun it lasts while the manifold
// keeps a point (Bullet drops points past its breaking distance), so resting bodies do not
// flicker in and out.
constexpr float kTouch = 1e-3f;

// Trigger meets trigger only when both ask for it.
bool bothHitTriggers(const ColliderEntry& a, const ColliderEntry& b) {
    return a.collider->hitsTriggers && b.collider->hitsTriggers;
}

// The exact test of one candidate pair with a trigger on at least one side; a body side
// answers per part, so each part that overlaps is its own pair.
struct TriggerProbe : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() >= 0.0f) return 0.0f;
        overlap(colliderOf(w0), colliderOf(w1));
        return 0.0f;
    }

    void overlap(ColliderEntry* a, ColliderEntry* b) {
        if (!a || !b || a == b || a->owner == b->owner) return;
        if (!a->isTrigger() && !b->isTrigger()) return;
        if (a->isTrigger() && b->isTrigger() && !bothHitTriggers(*a, *b)) return;
        // Two pieces of level geometry never report to each other: one side has to move.
        if (!a->onMover && !b->onMover) return;
        if (!PhysicsWorld::layersCollide(a->layer, b->layer)) return;
        if (b->order < a->order) std::swap(a, b);
        hits.push_back({PairKey{a->order, b->order}, {a, b}});
    }

    std::vector<std::pair<PairKey, std::pair<ColliderEntry*, ColliderEntry*>>> hits;
};

// The shapes an object is made of, each placed in the world: a body's parts, or its one shape.
struct Leaf {
    const btCollisionShape* shape;
    btTransform pose;
};
constexpr int kMostLeaves = 8;

int leavesOf(const btCollisionObject& o, Leaf* out) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
        out[0] = {shape, o.getWorldTransform()};
        return 1;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    const int n = compound->getNumChildShapes();
    if (n > kMostLeaves) return -1;
    for (int i = 0; i < n; ++i)
        out[i] = {compound->getChildShape(i),
                  o.getWorldTransform() * compound->getChildTransform(i)};
    return n;
}

enum class Overlap { No, Yes, Unknown };

// A capsule against a box, a sphere or a capsule along it, in closed form.
Overlap closedFormOverlap(const Leaf& a, const Leaf& b) {
    CapsuleBoxNearest n{};
    bool known = false;
    if (a.shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
        known = capsuleNearestWorld(static_cast<const btCapsuleShape&>(*a.shape), a.pose, *b.shape,
                                    b.pose, n);
    else if (b.shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
        known = capsuleNearestWorld(static_cast<const btCapsuleShape&>(*b.shape), b.pose, *a.shape,
                                    a.pose, n);
    if (!known) return Overlap::Unknown;
    return n.distance < 0.0f ? Overlap::Yes : Overlap::No;
}

// The exact test of a candidate pair in closed form, when every pair of their shapes is one it
// covers (fighters' capsules against each other, boxes, hit spheres); false leaves the pair to
// Bullet's test.
bool closedFormTriggerTest(const btCollisionObject& o0, const btCollisionObject& o1,
                           TriggerProbe& probe) {
    Leaf l0[kMostLeaves], l1[kMostLeaves];
    const int n0 = leavesOf(o0, l0), n1 = leavesOf(o1, l1);
    if (n0 < 0 || n1 < 0) return false;
    bool overlaps[kMostLeaves][kMostLeaves];
    for (int i = 0; i < n0; ++i)
        for (int j = 0; j < n1; ++j) {
            const Overlap o = closedFormOverlap(l0[i], l1[j]);
            if (o == Overlap::Unknown) return false;
            overlaps[i][j] = o == Overlap::Yes;
        }
    for (int i = 0; i < n0; ++i)
        for (int j = 0; j < n1; ++j)
            if (overlaps[i][j])
                probe.overlap(static_cast<ColliderEntry*>(l0[i].shape->getUserPointer()),
                              static_cast<ColliderEntry*>(l1[j].shape->getUserPointer()));
    return true;
}

bool bothTriggersDeaf(const ObjectInfo& a, const ObjectInfo& b) {
    return isTriggerObject(a) && isTriggerObject(b) && !bothHitTriggers(*a.collider, *b.collider);
}

struct ContactSample {
    PairKey key;
    ColliderEntry* a;  // the lower creation order
    ColliderEntry* b;
    const btCollisionObject* objectA;
    const btCollisionObject* objectB;
    ContactPoint point;  // as seen from a
};

struct Event {
    PairKey key;
    bool trigger = false;
    Ref<Collider> a, b;
    Ref<SceneObject> receiversA[2], receiversB[2];
    Ref<RigidBody> bodyA, bodyB;
    std::vector<ContactPoint> contacts;  // as seen from a
    Vec3 velocityA{0.0f}, velocityB{0.0f};
};

Vec3 velocityOf(const btCollisionObject* o) {
    const ObjectInfo* i = infoOf(o);
    if (!i) return Vec3(0.0f);
    if (i->body)
        return i->body->kinematic ? toVec(i->body->body->getLinearVelocity())
                                  : i->body->preStepVelocity;
    if (const btRigidBody* rb = btRigidBody::upcast(o)) return toVec(rb->getLinearVelocity());
    return Vec3(0.0f);
}

void fillSides(Event& ev, ColliderEntry& a, ColliderEntry& b) {
    ev.a = a.collider;
    ev.b = b.collider;
    auto receivers = [](ColliderEntry& e, Ref<SceneObject>* out) {
        SceneObject* own = &e.collider->object();
        out[0] = own;
        if (e.body && &e.body->rb->object() != own) out[1] = &e.body->rb->object();
    };
    receivers(a, ev.receiversA);
    receivers(b, ev.receiversB);
    if (a.body) ev.bodyA = a.body->rb;
    if (b.body) ev.bodyB = b.body->rb;
}

template <class F>
void deliverTo(const Ref<SceneObject>& target, F&& call) {
    SceneObject* o = target.get();
    if (!o || !o->activeInHierarchy()) return;
    std::vector<Ref<Component>> comps;
    comps.reserve(o->components().size());
    for (const auto& c : o->components()) comps.emplace_back(c.get());
    for (const auto& r : comps) {
        Component* c = r.get();
        if (c && c->enabled() && o->activeInHierarchy()) call(*c);
    }
}

void deliver(const Event& ev) {
    Collider* a = ev.a.get();
    Collider* b = ev.b.get();
    if (!a || !b) return;
    if (ev.trigger) {
        for (const auto& r : ev.receiversA)
            deliverTo(r, [&](Component& c) { c.onTriggerEnter(*b); });
        for (const auto& r : ev.receiversB)
            deliverTo(r, [&](Component& c) { c.onTriggerEnter(*a); });
        return;
    }
    Collision forA{b, &b->object(), ev.bodyB.get(), ev.contacts, ev.velocityB - ev.velocityA};
    Collision forB{a, &a->object(), ev.bodyA.get(), ev.contacts, ev.velocityA - ev.velocityB};
    for (ContactPoint& p : forB.contacts) p.normal = -p.normal;
    for (const auto& r : ev.receiversA)
        deliverTo(r, [&](Component& c) { c.onCollisionEnter(forA); });
    for (const auto& r : ev.receiversB)
        deliverTo(r, [&](Component& c) { c.onCollisionEnter(forB); });
}

using TriggerHits = std::vector<std::pair<PairKey, std::pair<ColliderEntry*, ColliderEntry*>>>;

// Trigger overlaps, exact at the poses this step produced: the broadphase is brought up to them
// (it only re-pairs what moved), then each candidate pair with a trigger is tested. Sorted by
// pair, one entry a pair.
TriggerHits findTriggerOverlaps(WorldImpl& w) {
    w.broadphase->calculateOverlappingPairs(w.dispatcher.get());
    TriggerProbe probe;
    btOverlappingPairCache* cache = w.broadphase->getOverlappingPairCache();
    const int pairCount = cache->getNumOverlappingPairs();
    btBroadphasePair* pairs = pairCount ? cache->getOverlappingPairArrayPtr() : nullptr;
    for (int i = 0; i < pairCount; ++i) {
        const btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
        const btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        const ObjectInfo* i0 = infoOf(o0);
        const ObjectInfo* i1 = infoOf(o1);
        if (!i0 || !i1 || (!isTriggerObject(*i0) && !isTriggerObject(*i1)) ||
            bothTriggersDeaf(*i0, *i1))
            continue;
        // The cache drops pairs that came apart only now and then.
        if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax))
            continue;
        if (closedFormTriggerTest(*o0, *o1, probe)) continue;
        // Near-zero depths come out of Bullet's shape test differently by argument order, so a
        // trigger is always the first argument; two triggers overlap when either one says so.
        const std::size_t before = probe.hits.size();
        if (isTriggerObject(*i0)) w.dynamics->contactPairTest(o0, o1, probe);
        if (probe.hits.size() == before && isTriggerObject(*i1))
            w.dynamics->contactPairTest(o1, o0, probe);
    }
    TriggerHits& overlaps = probe.hits;
    std::sort(overlaps.begin(), overlaps.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    overlaps.erase(std::unique(overlaps.begin(), overlaps.end(),
                               [](const auto& x, const auto& y) { return x.first == y.first; }),
                   overlaps.end());
    return std::move(probe.hits);
}

// An event for each overlap that was not there after the last step; the overlaps become the
// remembered ones.
void addTriggerEvents(WorldImpl& w, const TriggerHits& overlaps, std::vector<Event>& events) {
    std::vector<PairKey> nowOverlapping;
    nowOverlapping.reserve(overlaps.size());
    for (const auto& [key, pair] : overlaps) {
        nowOverlapping.push_back(key);
        if (std::binary_search(w.triggerPairs.begin(), w.triggerPairs.end(), key)) continue;
        Event ev;
        ev.key = key;
        ev.trigger = true;
        fillSides(ev, *pair.first, *pair.second);
        events.push_back(std::move(ev));
    }
    w.triggerPairs = std::move(nowOverlapping);
}

// Every contact point of the step, per pair of colliders (the lower creation order first),
// sorted by pair and otherwise in the manifolds' order.
std::vector<ContactSample> collectContacts(WorldImpl& w) {
    std::vector<ContactSample> samples;
    for (int i = 0; i < w.dispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* m = w.dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderEntry* c0 = colliderOf(o0, pt.m_index0);
            ColliderEntry* c1 = colliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool swap = c1->order < c0->order;
            // Bullet's normal points from body 1 to body 0.
            const Vec3 n = toVec(pt.m_normalWorldOnB);
            ContactPoint cp{toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                            swap ? -n : n, pt.getDistance()};
            if (swap)
                samples.push_back({PairKey{c1->order, c0->order}, c1, c0, o1, o0, cp});
            else
                samples.push_back({PairKey{c0->order, c1->order}, c0, c1, o0, o1, cp});
        }
    }
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto& x, const auto& y) { return x.key < y.key; });
    return samples;
}

// An event for each pair that begins touching; a pair stays touching while it has points.
void addContactEvents(WorldImpl& w, const std::vector<ContactSample>& samples,
                      std::vector<Event>& events) {
    std::vector<PairKey> nowTouching;
    for (std::size_t i = 0; i < samples.size();) {
        std::size_t j = i;
        float closest = samples[i].point.separation;
        while (j < samples.size() && samples[j].key == samples[i].key)
            closest = std::min(closest, samples[j++].point.separation);
        const ContactSample& s = samples[i];
        const bool was = std::binary_search(w.contactPairs.begin(), w.contactPairs.end(), s.key);
        if (was || closest <= kTouch) {
            nowTouching.push_back(s.key);
            if (!was) {
                Event ev;
                ev.key = s.key;
                fillSides(ev, *s.a, *s.b);
                for (std::size_t k = i; k < j; ++k) ev.contacts.push_back(samples[k].point);
                ev.velocityA = velocityOf(s.objectA);
                ev.velocityB = velocityOf(s.objectB);
                events.push_back(std::move(ev));
            }
        }
        i = j;
    }
    w.contactPairs = std::move(nowTouching);
}

}  // namespace

void WorldImpl::deliverEvents() {
    std::vector<Event> events;
    addTriggerEvents(*this, findTriggerOverlaps(*this), events);
    addContactEvents(*this, collectContacts(*this), events);
    // Per pair, the trigger event before the contact event.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        if (x.key != y.key) return x.key < y.key;
        return x.trigger && !y.trigger;
    });
    for (const Event& ev : events) deliver(ev);
}

}  // namespace brawler::physics
