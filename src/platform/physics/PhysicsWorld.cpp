/*
 * Keeps a Bullet world in step with the scene's colliders and rigid bodies and advances it in
 * fixed steps. Each registered component has an entry: place() decides a collider's role from its
 * object's ancestors and builds its shape, and rebuildBody() gathers the parts of a body into one
 * compound. Bullet objects point back at ObjectInfo records inside the entries, which the pair
 * filter reads, so an object must leave the world before its entry is freed. A step syncs scene
 * changes in, simulates, writes poses back and then delivers events. The layer matrix is shared by
 * all worlds, and a version counter tells them when to refresh their filters.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

namespace physics {

namespace {

// The layer matrix is global on purpose: a scene component that switches off a pair of layers
// does so for the rest of the run, in whatever world comes next.
std::array<std::uint32_t, 32>& matrix() {
    static std::array<std::uint32_t, 32> m = [] {
        std::array<std::uint32_t, 32> a{};
        // All bits set: until told otherwise, each layer collides with each layer, itself
        // included.
        a.fill(0xffffffffu);
        return a;
    }();
    return m;
}

// Raised by ignoreLayerCollision. A world compares it with the version it last applied, which is
// cheaper than comparing 32 rows.
std::uint64_t& matrixVersion() {
    static std::uint64_t v = 0;
    return v;
}

// Bullet takes a mass of zero to mean immovable, so a dynamic body must stay above it.
constexpr float kMinMass = 1e-4f;

Pose relativePose(const Pose& frame, const Pose& world) {
    const Quat inv = glm::inverse(frame.rotation);
    return {inv * (world.position - frame.position), glm::normalize(inv * world.rotation)};
}

// FNV-1a over raw bytes. The running hash comes in as h, so several buffers can be chained into
// one value.
std::uint64_t hashBytes(std::uint64_t h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Wakes the dynamic bodies whose boxes meet the tested region, skipping static and kinematic ones.
// Returning true keeps the search going past the first hit.
struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (auto* body = btRigidBody::upcast(co); body && !body->isStaticOrKinematicObject())
            body->activate(true);
        return true;
    }
};

}  // namespace

std::uint32_t layerMask(int layer) {
    // The index wraps instead of running off the table: layer 33 reads row 1.
    return matrix()[static_cast<std::size_t>(layer & 31)];
}
std::uint64_t layerMatrixVersion() {
    return matrixVersion();
}

Pose objectPose(const SceneObject& o) {
    return {o.transform().position(), o.transform().rotation()};
}

Pose worldPoseOf(const Collider& c) {
    const Transform& t = c.transform();
    return {t.transformPoint(c.center), t.rotation()};
}

// The key holds what buildShape depends on, so equal keys mean the old shape can be kept. Sign is
// dropped from the scale because boxes, spheres and capsules look the same mirrored.
ShapeKey shapeKeyOf(const Collider& c, const ShapeDesc& d, bool exact) {
    ShapeKey k;
    k.kind = d.kind;
    k.size = d.size;
    k.axis = d.axis;
    k.scale = glm::abs(c.transform().lossyScale());
    k.exact = exact;
    if (d.kind == ShapeDesc::Kind::Mesh && d.vertices && d.indices) {
        // Contents are hashed, not addresses, so vertices edited in place also change the key.
        std::uint64_t h = 14695981039346656037ull;
        h = hashBytes(h, d.vertices->data(), d.vertices->size() * sizeof(Vec3));
        h = hashBytes(h, d.indices->data(), d.indices->size() * sizeof(int));
        k.meshHash = h ^ (d.vertices->size() << 32) ^ d.indices->size();
        k.scale = c.transform().lossyScale();  // mirrored meshes are baked as they are
    }
    return k;
}

// A body answers for its own layer and those of its parts. With the body on layer 3 and a part on
// layer 5, group has bits 3 and 5, and mask is row 3 joined with row 5. This is a coarse first
// pass that PairFilter narrows.
FilterBits filterBits(const ObjectInfo& i) {
    std::uint32_t group = 1u << (i.layer & 31);
    std::uint32_t mask = layerMask(i.layer);
    if (i.body)
        for (int l = 0; l < 32; ++l)
            if (i.layerBits & (1u << l)) {
                group |= 1u << l;
                mask |= layerMask(l);
            }
    return {static_cast<int>(group), static_cast<int>(mask)};
}

// Climbs from the child shape towards the whole object until a shape carries an entry. buildShape
// tags collider shapes; the compound made in rebuildBody has no tag and is passed over.
ColliderEntry* colliderOf(const btCollisionObjectWrapper* w) {
    for (; w; w = w->m_parent)
        if (void* p = w->getCollisionShape()->getUserPointer())
            return static_cast<ColliderEntry*>(p);
    return nullptr;
}

// For a body, index is the compound child, which matches its place in parts. An index out of
// range, such as -1, falls back to the first part; a body with no parts gives null.
ColliderEntry* colliderOf(const btCollisionObject* o, int index) {
    const ObjectInfo* info = infoOf(o);
    if (!info) return nullptr;
    if (info->collider) return info->collider;
    if (!info->body || info->body->parts.empty()) return nullptr;
    const auto& parts = info->body->parts;
    if (index >= 0 && static_cast<std::size_t>(index) < parts.size())
        return parts[static_cast<std::size_t>(index)];
    return parts.front();
}

bool ridesMover(const ObjectInfo& i) {
    return (i.collider && i.collider->role == Role::Mover) || (i.body && i.body->following);
}

// Decides which pairs the broadphase keeps. The cheap bit tests come first, and both sides must
// accept. Since the answer is kept with the pair, whatever it rests on must be refreshed when it
// changes, as refreshFilters does for layers.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
    if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
    const ObjectInfo* a = infoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ObjectInfo* b = infoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    if (a->trigger || b->trigger) {
        // A body meets a trigger through any of its parts, whatever layer the body is on.
        // Whether two triggers both hit triggers is asked at the test: the flag may change.
        const ObjectInfo& t = a->trigger ? *a : *b;
        const ObjectInfo& other = a->trigger ? *b : *a;
        if (!(layerMask(t.layer) & other.layerBits)) return false;
        // Something has to move for an overlap to begin or end, and an object does not trigger
        // itself.
        return (a->moves || b->moves) && a->owner != b->owner;
    }
    // Part layers only widen the bits above; between solid objects, the layers of the objects
    // themselves decide.
    if (!PhysicsWorld::layersCollide(a->layer, b->layer)) return false;
    if (!isDynamicObject(*a) && !isDynamicObject(*b)) return false;
    // Loose bodies pass through movers and whatever rides on them.
    if ((isLooseObject(*a) && ridesMover(*b)) || (isLooseObject(*b) && ridesMover(*a)))
        return false;
    return ownerOf(*a) != ownerOf(*b);
}

// Skips contact generation for pairs with a trigger while stepping, as the solver would ignore
// their contacts. The pairs stay in the broadphase cache.
void stepNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                      const btDispatcherInfo& info) {
    constexpr int kTrigger = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if ((a->getCollisionFlags() | b->getCollisionFlags()) & kTrigger) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Built from the bottom up, since each Bullet piece keeps a pointer to the ones before it. They
// have to outlive the dynamics world.
WorldImpl::WorldImpl(World& w, PhysicsWorld& o) : world(&w), owner(&o) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(stepNearCallback);
    capsuleBox = std::make_unique<CapsuleBoxAlgorithms>(*dispatcher);
    broadphase = std::make_unique<btDbvtBroadphase>();
    // Boxes of moving things are stretched along their motion by their own size, so a crowd
    // walking through one another is re-paired every few steps instead of every step.
    broadphase->setVelocityPrediction(1.0f);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                         solver.get(), config.get());
    dynamics->setGravity(btVector3(0.0f, -9.81f, 0.0f));
    dynamics->getPairCache()->setOverlapFilterCallback(&filter);
    layerVersion = layerMatrixVersion();
}

// Colliders go first, because taking a part out rebuilds its body and needs that body's entry.
// Components that still exist get a null entry_, so they do not reach back into a world that is
// gone. The filter is unhooked last, before the members are destroyed.
WorldImpl::~WorldImpl() {
    for (auto& e : colliders) {
        unplace(*e);
        if (Collider* c = e->ref.get()) c->entry_ = nullptr;
    }
    for (auto& b : bodies) {
        removeBodyObject(*b);
        if (RigidBody* rb = b->ref.get()) rb->entry_ = nullptr;
    }
    colliders.clear();
    bodies.clear();
    dynamics->getPairCache()->setOverlapFilterCallback(nullptr);
}

// The search starts at the object itself, so the nearest body wins over one further up.
BodyEntry* WorldImpl::bodyAbove(const SceneObject& o) const {
    for (const SceneObject* p = &o; p; p = p->parent()) {
        auto it = bodyByObject.find(p);
        if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
}

ColliderEntry* WorldImpl::moverAbove(const SceneObject& o) const {
    for (const SceneObject* p = &o; p; p = p->parent()) {
        auto it = moverByObject.find(p);
        if (it != moverByObject.end()) return it->second;
    }
    return nullptr;
}

void WorldImpl::buildShape(ColliderEntry& e, const ShapeKey& key, const ShapeDesc& d) {
    // The shape goes before the mesh arrays and vectors, since a mesh shape points into them.
    e.shape.reset();
    e.meshArrays.reset();
    e.meshVertices.clear();
    e.meshIndices.clear();
    e.key = key;
    const Vec3 s = key.scale;
    switch (d.kind) {
        case ShapeDesc::Kind::Box: {
            // Bullet wants half sizes: a size of 2 at scale 3 gives 3. The floor keeps a flat box
            // from having zero thickness.
            const Vec3 half = glm::max(glm::abs(d.size * s) * 0.5f, Vec3(1e-4f));
            auto box = std::make_unique<btBoxShape>(toBt(half));
            if (key.exact) box->setMargin(0.0f);  // trigger edges where they are drawn
            e.shape = std::move(box);
            break;
        }
        case ShapeDesc::Kind::Sphere:
            // A sphere cannot be stretched, so the largest of the three scales sets its radius.
            e.shape = std::make_unique<btSphereShape>(
                std::max(d.size.x * std::max({s.x, s.y, s.z}), 1e-4f));
            break;
        case ShapeDesc::Kind::Capsule: {
            const int axis = std::clamp(d.axis, 0, 2);
            const float along = s[axis];
            const float across = axis == 0   ? std::max(s.y, s.z)
                                 : axis == 1 ? std::max(s.x, s.z)
                                             : std::max(s.x, s.y);
            const float r = std::max(d.size.x * across, 1e-4f);
            // size.y is the full height with caps, while Bullet wants only the straight part.
            // Radius 0.5 and height 2 give 1; height 0.8 would give -0.2 and is held at 0, which
            // leaves a sphere.
            const float cyl = std::max(d.size.y * along - 2.0f * r, 0.0f);
            if (axis == 0)
                e.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2)
                e.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                e.shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ShapeDesc::Kind::Mesh: {
            const auto& verts = *d.vertices;
            const auto& idx = *d.indices;
            for (const Vec3& v : verts) {
                const Vec3 w = v * key.scale;
                e.meshVertices.insert(e.meshVertices.end(), {w.x, w.y, w.z});
            }
            const int n = static_cast<int>(verts.size());
            for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
                const int a = idx[t], b = idx[t + 1], c = idx[t + 2];
                // A triangle with an index outside the vertex list is dropped, so Bullet never
                // reads past the array. Leftover indices after the last full triple are ignored by
                // the loop.
                if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
                e.meshIndices.insert(e.meshIndices.end(), {a, b, c});
            }
            if (e.meshIndices.empty()) return;
            // Bullet keeps pointers to these vectors and does not copy them, so they must not grow
            // or be cleared while the shape lives.
            e.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(e.meshIndices.size() / 3), e.meshIndices.data(),
                3 * static_cast<int>(sizeof(int)), n, e.meshVertices.data(),
                3 * static_cast<int>(sizeof(btScalar)));
            e.shape = std::make_unique<btBvhTriangleMeshShape>(e.meshArrays.get(), true);
            break;
        }
        case ShapeDesc::Kind::None:
            return;
    }
    // This is how colliderOf gets from a hit shape back to its entry, so the entry must stay at
    // the same address.
    e.shape->setUserPointer(&e);
}

// What the collider is to the physics world: a mover, a trigger, a part of a body above it,
// static level geometry, or left out (no shape, or a mesh under a body).
Role WorldImpl::placementRole(ColliderEntry& e, const ShapeDesc& d, bool quick) {
    Collider& c = *e.collider;
    SceneObject& o = c.object();
    // Walking up the parents is skipped while the hierarchy is unchanged. Whoever removes a body
    // or mover must clear lookupsKnown on entries that found it, or they would keep a dead
    // pointer.
    if (!quick || !e.lookupsKnown) {
        e.bodyFound = e.isMoverComponent ? nullptr : bodyAbove(o);
        e.moverFound = e.isMoverComponent ? &e : e.bodyFound ? nullptr : moverAbove(o);
        e.lookupsKnown = true;
    }
    Role role = Role::Static;
    if (e.isMoverComponent) {
        role = Role::Mover;
    } else {
        // Being a trigger comes before having a body: a trigger under a body stays an object of
        // its own and is not built into the compound.
        if (c.isTrigger)
            role = Role::Trigger;
        else if (e.bodyFound)
            role = Role::Part;
    }
    // Bullet's triangle mesh shape is meant for static geometry and has no usable inertia. The
    // flag limits the error to once per collider.
    if (role == Role::Part && d.kind == ShapeDesc::Kind::Mesh) {
        if (!e.reportedMeshOnBody)
            world->log().error("MeshCollider on " + o.path() + " is under a rigid body; left out");
        e.reportedMeshOnBody = true;
        role = Role::Unplaced;
    }
    if (d.kind == ShapeDesc::Kind::None) role = Role::Unplaced;
    return role;
}

// Brings a collider's placement up to date and returns early when nothing that matters has
// changed, so it can be called on each sync. Otherwise the collider is taken out and entered
// again. Plain movement is not handled here; syncCollider does that afterwards.
void WorldImpl::place(ColliderEntry& e, bool quick) {
    Collider& c = *e.collider;
    SceneObject& o = c.object();
    const ShapeDesc d = c.shape();
    const Role role = placementRole(e, d, quick);
    BodyEntry* body = e.bodyFound;
    ColliderEntry* mover = e.moverFound;
    // The owner is the object of the body above, else of the mover above, else the collider's own.
    // The filter compares owners to keep one thing's pieces from meeting.
    SceneObject* owner = body ? &body->rb->object() : mover ? &mover->collider->object() : &o;
    const bool onMover = body || mover;
    const ShapeKey key = shapeKeyOf(c, d, role == Role::Trigger);
    const bool shapeOk = e.shape && key == e.key;
    if (role == e.role && body == e.body && owner == e.owner && onMover == e.onMover &&
        o.layer() == e.layer && (shapeOk || role == Role::Unplaced))
        return;
    // Must run before the fields below are overwritten, because it needs the old role and body. It
    // also takes the Bullet object away before buildShape frees the shape it uses.
    unplace(e);
    e.body = body;
    e.owner = owner;
    e.onMover = onMover;
    e.layer = o.layer();
    if (role == Role::Unplaced) return;
    if (!shapeOk) buildShape(e, key, d);
    if (!e.shape) return;  // a mesh with no usable triangle
    e.role = role;
    e.info = ObjectInfo{
        &e,        nullptr, e.owner, 1u << (e.layer & 31), e.layer, role == Role::Trigger,
        e.onMover, false};
    addPlaced(e);
}

// Enters a collider whose role and shape are set: into its body, or as an object of its own.
void WorldImpl::addPlaced(ColliderEntry& e) {
    const auto [group, mask] = filterBits(e.info);
    if (e.role == Role::Part) {
        auto& parts = e.body->parts;
        // Parts are sorted by creation order, so child indices do not depend on the order of
        // placement. Orders 2 and 7 with a new 5 become 2, 5, 7.
        parts.insert(std::upper_bound(parts.begin(), parts.end(), &e,
                                      [](const ColliderEntry* a, const ColliderEntry* b) {
                                          return a->order < b->order;
                                      }),
                     &e);
        rebuildBody(*e.body);
        return;
    }
    if (e.role == Role::Mover) {
        e.pose = {worldPoseOf(*e.collider).position, identityQuat()};
        e.motion = std::make_unique<btDefaultMotionState>(toBt(e.pose));
        btRigidBody::btRigidBodyConstructionInfo ci(0.0f, e.motion.get(), e.shape.get());
        auto rb = std::make_unique<btRigidBody>(ci);
        rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A sleeping kinematic body would stop having its motion state read, and the mover would
        // be left behind.
        rb->setActivationState(DISABLE_DEACTIVATION);
        rb->setUserPointer(&e.info);
        dynamics->addRigidBody(rb.get(), group, mask);
        e.object = std::move(rb);
        return;
    }
    e.pose = worldPoseOf(*e.collider);
    auto co = std::make_unique<btCollisionObject>();
    co->setCollisionShape(e.shape.get());
    co->setWorldTransform(toBt(e.pose));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (e.role == Role::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    co->setCollisionFlags(flags);
    co->setUserPointer(&e.info);
    dynamics->addCollisionObject(co.get(), group, mask);
    e.object = std::move(co);
}

// A part is erased from the list and marked unplaced before the rebuild, so the new compound is
// made without it. Parts own no Bullet object, so the second block is for the other roles. The
// results of the parent lookup are kept for the next place().
void WorldImpl::unplace(ColliderEntry& e) {
    if (e.role == Role::Part && e.body) {
        std::erase(e.body->parts, &e);
        e.partIndex = -1;
        e.role = Role::Unplaced;
        rebuildBody(*e.body);
    }
    if (e.object) {
        // Bodies asleep on top of this would hang in the air once it is gone. Triggers hold
        // nothing up, so they wake nobody.
        if (e.role != Role::Trigger) wakeAround(*e.object);
        dynamics->removeCollisionObject(e.object.get());
        e.object.reset();
        e.motion.reset();
    }
    e.role = Role::Unplaced;
    e.body = nullptr;
}

// The box is widened by 0.1 on each side so that bodies resting against the surface are found, not
// just those overlapping it.
void WorldImpl::wakeAround(const btCollisionObject& o) {
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 pad(0.1f, 0.1f, 0.1f);
    WakeCallback cb;
    broadphase->aabbTest(lo - pad, hi + pad, cb);
}

void WorldImpl::removeBodyObject(BodyEntry& b) {
    if (b.body) {
        wakeAround(*b.body);
        dynamics->removeRigidBody(b.body.get());
    }
    // The body goes first because it points at the motion state and the compound.
    b.body.reset();
    b.motion.reset();
    b.compound.reset();
}

// Makes the Bullet body afresh from the component and the current parts. Needed when parts, layer,
// kinematic state or looseness change. The entry and its ObjectInfo keep their addresses; only the
// Bullet objects are replaced.
void WorldImpl::rebuildBody(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    SceneObject& o = rb.object();
    if (b.body) {
        // b.kinematic still describes the old body here. A dynamic one hands its velocity to the
        // component, to be given back at the end; a body that turns kinematic thus keeps the
        // velocity it had for when it is released.
        if (!b.kinematic) {
            rb.velocity_ = toVec(b.body->getLinearVelocity());
            rb.angularVelocity_ = toVec(b.body->getAngularVelocity());
        }
        removeBodyObject(b);
    }
    b.following = moverByObject.count(&o) > 0;
    b.marked = rb.isKinematic;
    b.kinematic = b.marked || b.following;
    b.layer = o.layer();
    b.mass = std::max(rb.mass, kMinMass);
    b.pose = objectPose(o);
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.parts.size()));
    for (std::size_t i = 0; i < b.parts.size(); ++i) {
        ColliderEntry& part = *b.parts[i];
        // The part's index must equal its child index in the compound, as updateChildTransform and
        // colliderOf rely on it.
        part.partIndex = static_cast<int>(i);
        part.pose = relativePose(b.pose, worldPoseOf(*part.collider));
        b.compound->addChildShape(toBt(part.pose), part.shape.get());
    }
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    const float mass = b.kinematic ? 0.0f : b.mass;
    if (!b.kinematic && !b.parts.empty()) b.compound->calculateLocalInertia(mass, inertia);
    b.motion = std::make_unique<btDefaultMotionState>(toBt(b.pose));
    // Only kinematic bodies get a motion state, through which they are driven. Dynamic ones are
    // read straight from their world transform in writeBack, so their start is set by hand below.
    btRigidBody::btRigidBodyConstructionInfo ci(mass, b.kinematic ? b.motion.get() : nullptr,
                                                b.compound.get(), inertia);
    ci.m_startWorldTransform = toBt(b.pose);
    b.body = std::make_unique<btRigidBody>(ci);
    // Triggers are matched by the layers of the parts, so these are gathered apart from the body's
    // own layer.
    std::uint32_t partBits = 0;
    for (const ColliderEntry* part : b.parts) partBits |= 1u << (part->layer & 31);
    b.loose = !b.kinematic && rb.loose;
    b.info = ObjectInfo{nullptr, &b, &o, partBits, b.layer, false, true, !b.kinematic, b.loose};
    b.body->setUserPointer(&b.info);
    if (b.kinematic) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->setActivationState(DISABLE_DEACTIVATION);
    }
    // Clears the record of what was applied, so the new body gets the full set. The mass is
    // already in the construction info and is not set a second time.
    b.applied = {};
    applyProps(b);
    if (!b.kinematic && !b.parts.empty()) {
        // Fast bodies (a death push) would pass through thin walls in one step otherwise.
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 ext = (hi - lo) * 0.5f;
        // For half sizes 0.5, 1 and 0.5 the smallest is 0.5: sweeping starts once a step moves the
        // body more than 0.25, with a sphere of radius 0.2 that fits inside the shape.
        const float smallest = std::min({ext.x(), ext.y(), ext.z()});
        b.body->setCcdMotionThreshold(smallest * 0.5f);
        b.body->setCcdSweptSphereRadius(smallest * 0.4f);
    }
    const auto [group, mask] = filterBits(b.info);
    // Added after applyProps because Bullet gives a body the world's gravity on entry unless the
    // flag set there forbids it.
    dynamics->addRigidBody(b.body.get(), group, mask);
    if (!b.kinematic) {
        b.body->setLinearVelocity(toBt(rb.velocity_));
        b.body->setAngularVelocity(toBt(rb.angularVelocity_));
    }
}

void WorldImpl::applyProps(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    const BodyProps want{std::max(rb.drag, 0.0f),
                         std::max(rb.angularDrag, 0.0f),
                         rb.useGravity,
                         rb.freezeRotationX,
                         rb.freezeRotationY,
                         rb.freezeRotationZ,
                         std::max(rb.mass, kMinMass)};
    // Runs for each body on each step, so the usual case of no change ends here. Values are
    // compared after clamping: going from drag -1 to -2 is no change.
    if (b.applied.valid && want == b.applied.props) return;
    btRigidBody& body = *b.body;
    // Per-second drag as Bullet's per-step damping: v *= (1 - d)^dt equals v *= exp(-drag * dt).
    body.setDamping(1.0f - std::exp(-want.drag), 1.0f - std::exp(-want.angularDrag));
    body.setAngularFactor(btVector3(want.freezeX ? 0.0f : 1.0f, want.freezeY ? 0.0f : 1.0f,
                                    want.freezeZ ? 0.0f : 1.0f));
    int flags = body.getFlags();
    if (want.useGravity)
        flags &= ~BT_DISABLE_WORLD_GRAVITY;
    else
        flags |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(flags);
    body.setGravity(want.useGravity ? dynamics->getGravity() : btVector3(0.0f, 0.0f, 0.0f));
    // Inertia depends on mass and is worked out again with it; without parts it stays zero.
    // Kinematic bodies keep Bullet's mass of zero.
    if (!b.kinematic && b.applied.valid && want.mass != b.applied.props.mass) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (!b.parts.empty()) b.compound->calculateLocalInertia(want.mass, inertia);
        body.setMassProps(want.mass, inertia);
        body.updateInertiaTensor();
        b.mass = want.mass;
    }
    // A sleeping body would not notice its new settings. On the first pass after a rebuild or a
    // gravity change, valid is false and this is skipped.
    if (b.applied.valid) body.activate(true);
    b.applied = {true, want};
}

// Places again the colliders at or below root after a body or mover has come or gone above them.
// Those without an entry are not registered and are passed over.
void WorldImpl::replaceSubtree(SceneObject& root) {
    for (Collider* c : root.getComponentsInChildren<Collider>(true))
        if (c->entry_) place(*c->entry_);
}

// Pairs are keyed by creation order, so a collider that leaves has to take its own along,
// whichever side it is on.
void WorldImpl::forgetPairs(std::uint64_t order) {
    auto involves = [order](const PairKey& k) { return k.a == order || k.b == order; };
    std::erase_if(triggerPairs, involves);
    std::erase_if(contactPairs, involves);
}

}  // namespace physics

using namespace physics;

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<WorldImpl>(world, *this)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;  // there are 32 layers; others mean nothing
    auto& m = matrix();
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (ignore) {
        // Both rows are changed to keep the matrix symmetric. Ignoring 2 and 5 clears bit 5 in row
        // 2 and bit 2 in row 5.
        m[ua] &= ~(1u << b);
        m[ub] &= ~(1u << a);
    } else {
        m[ua] |= 1u << b;
        m[ub] |= 1u << a;
    }
    ++matrixVersion();
}

bool PhysicsWorld::layersCollide(int a, int b) {
    return (layerMask(a) >> (b & 31)) & 1u;
}

std::uint32_t PhysicsWorld::layerCollisionMask(int layer) {
    return layerMask(layer);
}

Vec3 PhysicsWorld::gravity() const {
    return toVec(impl_->dynamics->getGravity());
}

void PhysicsWorld::setGravity(Vec3 g) {
    impl_->dynamics->setGravity(toBt(g));
    for (auto& b : impl_->bodies) {
        // Forces applyProps to write the new gravity even though the component's own settings are
        // the same.
        b->applied.valid = false;
        if (b->body) impl_->applyProps(*b);
    }
}

std::uint64_t PhysicsWorld::stepCount() const {
    return impl_->steps;
}

// Turns uneven frame times into whole fixed steps and carries the rest over. A frame of two and a
// half steps runs two and leaves half a step for the next. Negative times count as zero.
void PhysicsWorld::physics(double frameTime) {
    constexpr int kMaxSteps = 10;  // a long stall drops time rather than freezing the game
    WorldImpl& w = *impl_;
    w.accumulator += std::max(frameTime, 0.0);
    int n = 0;
    // The small tolerance lets a step run when rounding leaves the sum a hair short of a full
    // step.
    while (w.accumulator + 1e-9 >= kFixedStep) {
        // Reached only when ten steps have run and another is still due; the time left over is
        // then thrown away.
        if (n++ == kMaxSteps) {
            w.accumulator = 0.0;
            break;
        }
        w.accumulator -= kFixedStep;
        step();
    }
    w.removeFallen();
}

// The order matters: scene changes must be in before the simulation, and events come last so that
// handlers see objects where the step left them.
void PhysicsWorld::step() {
    WorldImpl& w = *impl_;
    w.syncIn();
    // Taken after syncIn, which may rebuild bodies, and before the solver changes velocities
    // through contacts.
    for (auto& b : w.bodies)
        if (b->body) b->preStepVelocity = toVec(b->body->getLinearVelocity());
    // With zero substeps Bullet advances once by exactly this time and does no splitting or
    // interpolation of its own.
    w.dynamics->stepSimulation(static_cast<btScalar>(kFixedStep), 0);
    ++w.steps;
    w.writeBack();
    w.deliverEvents();
}

void PhysicsWorld::sceneUnloading(Scene& scene) {
    // The components leave one by one as the scene goes; a new scene starts on a fresh step.
    impl_->accumulator = 0.0;
    // The next scene may already have set its own (its sections come before this).
    if (impl_->killHeight.scene == &scene) impl_->killHeight = {};
}

// The entry is registered before anything is placed, because colliders find their body through
// bodyByObject. The body starts out without parts, and replaceSubtree then brings in the colliders
// beneath it, each one rebuilding the compound.
void PhysicsWorld::addBody(RigidBody& rb) {
    WorldImpl& w = *impl_;
    if (rb.entry_ || w.bodyByObject.count(&rb.object())) return;  // one body per object
    auto entry = std::make_unique<BodyEntry>();
    BodyEntry& b = *entry;
    b.rb = &rb;
    b.ref = &rb;
    b.order = rb.creationOrder();
    w.bodies.push_back(std::move(entry));
    w.bodyByObject[&rb.object()] = &b;
    rb.entry_ = &b;
    w.rebuildBody(b);
    w.replaceSubtree(rb.object());
}

void PhysicsWorld::removeBody(RigidBody& rb) {
    WorldImpl& w = *impl_;
    BodyEntry* b = rb.entry_;
    if (!b) return;
    std::vector<ColliderEntry*> former;
    for (auto& e : w.colliders) {
        if (e->body == b) former.push_back(e.get());
        // Entries that found this body must look again, including those left unplaced under it,
        // such as meshes.
        if (e->bodyFound == b) e->lookupsKnown = false;
    }
    // Emptying the list and marking the parts unplaced keeps unplace from rebuilding a body that
    // is about to go, once per part.
    b->parts.clear();
    for (ColliderEntry* e : former) {
        if (e->role == Role::Part) e->role = Role::Unplaced;
        w.unplace(*e);
    }
    // Kept on the component, so a body added again later goes on at the same speed.
    if (b->body && !b->kinematic) rb.velocity_ = toVec(b->body->getLinearVelocity());
    w.removeBodyObject(*b);
    w.bodyByObject.erase(&rb.object());
    rb.entry_ = nullptr;
    std::erase_if(w.bodies, [b](const auto& p) { return p.get() == b; });
    // Done only after the body is out of the map, so the colliders find the next body up, or
    // become static.
    for (ColliderEntry* e : former) w.place(*e);
}

void PhysicsWorld::addCollider(Collider& c) {
    WorldImpl& w = *impl_;
    if (c.entry_) return;
    auto entry = std::make_unique<ColliderEntry>();
    ColliderEntry& e = *entry;
    e.collider = &c;
    e.ref = &c;
    e.order = c.creationOrder();
    e.isMoverComponent = dynamic_cast<CharacterController*>(&c) != nullptr;
    w.colliders.push_back(std::move(entry));
    c.entry_ = &e;
    // The first mover on an object is the one on record; a second is still placed but does not
    // take over the map entry.
    const bool newMover = e.isMoverComponent && !w.moverByObject.count(&c.object());
    if (newMover) w.moverByObject[&c.object()] = &e;
    w.place(e);
    if (newMover) {
        // What sits under the mover now moves with it, and a body beside it follows it.
        if (RigidBody* rb = c.object().getComponent<RigidBody>(); rb && rb->entry_)
            w.rebuildBody(*rb->entry_);
        w.replaceSubtree(c.object());
    }
}

// Takes the collider out of Bullet, the pair lists and the mover map before its entry is freed.
// When it was the recorded mover, its followers forget it and are placed again.
void PhysicsWorld::removeCollider(Collider& c) {
    WorldImpl& w = *impl_;
    ColliderEntry* e = c.entry_;
    if (!e) return;
    w.unplace(*e);
    w.forgetPairs(e->order);
    bool wasMover = false;
    if (auto it = w.moverByObject.find(&c.object());
        it != w.moverByObject.end() && it->second == e) {
        w.moverByObject.erase(it);
        wasMover = true;
        for (auto& other : w.colliders)
            if (other->moverFound == e) other->lookupsKnown = false;
    }
    // Cleared before replaceSubtree below, which visits this object too and would otherwise follow
    // a pointer to the freed entry.
    c.entry_ = nullptr;
    std::erase_if(w.colliders, [e](const auto& p) { return p.get() == e; });
    if (wasMover) {
        if (RigidBody* rb = c.object().getComponent<RigidBody>(); rb && rb->entry_)
            w.rebuildBody(*rb->entry_);
        w.replaceSubtree(c.object());
    }
}

// Applies a switch of isKinematic at once instead of at the next sync. Other changes wait for
// syncBody, and a component without an entry is ignored.
void PhysicsWorld::refreshBody(RigidBody& rb) {
    if (BodyEntry* b = rb.entry_) {
        if (rb.isKinematic != b->marked) impl_->rebuildBody(*b);
    }
}

}  // namespace brawler
