#pragma once
// Bullet-side bookkeeping shared by the physics sources. Nothing outside physics/ includes this.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/physics/CapsuleBoxContact.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

namespace brawler {

class World;
class RigidBody;
class PhysicsWorld;

namespace physics {

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

struct Pose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const Pose& o) const {
        return position == o.position && rotation == o.rotation;
    }
};
inline btTransform toBt(const Pose& p) {
    return btTransform(toBt(p.rotation), toBt(p.position));
}
inline Pose toPose(const btTransform& t) {
    return {toVec(t.getOrigin()), toQuat(t.getRotation())};
}

// Where a collider is in the Bullet world.
enum class Role {
    Unplaced,  // not in the world (no shape, or not placeable)
    Static,    // level geometry: its own static object
    Trigger,   // its own object that takes part in no contacts
    Mover,     // a character mover's own kinematic capsule
    Part,      // a child shape of a rigid body's compound
};

struct ColliderEntry;
struct BodyEntry;

// What a btCollisionObject's user pointer leads to: one collider, or one body with its parts;
// with the facts the broadphase filter asks of every overlap, set when the object is placed.
struct ObjectInfo {
    ColliderEntry* collider = nullptr;
    BodyEntry* body = nullptr;
    SceneObject* owner = nullptr;  // colliders of one owner never meet each other
    std::uint32_t layerBits = 0;   // a collider's layer; a body's parts' layers
    int layer = 0;                 // a collider's or a body's own layer
    bool trigger = false;
    bool moves = false;    // a body, or a collider on a body or character mover
    bool dynamic = false;  // a body the simulation moves
    bool loose = false;    // a dynamic body marked loose (RigidBody::loose)
};

// Broadphase group and mask bits of an object: its layer and what that layer meets, widened
// for a body by its parts' layers, so that the bit test passes every pair the exact filter
// may take (and turns away the rest, most of a crowd, without reading the record).
struct FilterBits {
    int group = 0;
    int mask = 0;
};
FilterBits filterBits(const ObjectInfo& i);

struct ShapeKey {
    ShapeDesc::Kind kind = ShapeDesc::Kind::None;
    Vec3 size{0.0f};
    int axis = 1;
    Vec3 scale{1.0f};
    std::uint64_t meshHash = 0;
    bool exact = false;
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderEntry {
    Collider* collider = nullptr;
    Ref<Collider> ref;
    std::uint64_t order = 0;
    bool isMoverComponent = false;  // a CharacterController
    Role role = Role::Unplaced;
    BodyEntry* body = nullptr;     // the body it belongs to (parts, and triggers on a body)
    SceneObject* owner = nullptr;  // colliders of one owner never meet each other
    bool onMover = false;          // moves with a body or a character mover
    int layer = 0;                 // of the collider's own object
    bool reportedMeshOnBody = false;
    // The body and character mover found above the collider's object by the last full place();
    // kept while the hierarchy stays as it was (bodies and movers added or removed re-place
    // the colliders they concern).
    bool lookupsKnown = false;
    BodyEntry* bodyFound = nullptr;
    ColliderEntry* moverFound = nullptr;

    ShapeKey key;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArrays;

    std::unique_ptr<btMotionState> motion;      // movers
    std::unique_ptr<btCollisionObject> object;  // static, trigger, mover (a btRigidBody)
    ObjectInfo info;
    Pose pose;  // world pose given to Bullet; for parts, the pose in the body's frame
    int partIndex = -1;
    // Movers: where the last move() left the capsule; a pose that differs was set by code
    // and is a teleport, not a push.
    Vec3 moverCenter{0.0f};
    bool moverMoved = false;

    bool isTrigger() const { return role == Role::Trigger; }
};

struct BodyProps {
    float drag = 0.0f;
    float angularDrag = 0.0f;
    bool useGravity = true;
    bool freezeX = false;
    bool freezeY = false;
    bool freezeZ = false;
    float mass = 1.0f;
    bool operator==(const BodyProps&) const = default;
};

struct BodyEntry {
    RigidBody* rb = nullptr;
    Ref<RigidBody> ref;
    std::uint64_t order = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderEntry*> parts;  // in compound child order
    ObjectInfo info;

    // As built into Bullet.
    bool kinematic = false;
    bool following = false;  // kinematic because a character mover sits on the same object
    bool marked = false;     // the body's own isKinematic
    bool loose = false;      // dynamic and marked loose
    int layer = 0;
    float mass = 1.0f;
    struct {
        bool valid = false;
        BodyProps props;
    } applied;
    bool movedThisStep = false;  // kinematic: moved by movePosition/moveRotation
    Pose pose;                   // the pose last synced between the object and the body
    Vec3 preStepVelocity{0.0f};
};

// Owner, trigger and motion facts of whatever a Bullet object stands for.
inline const ObjectInfo* infoOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectInfo*>(o->getUserPointer()) : nullptr;
}
inline SceneObject* ownerOf(const ObjectInfo& i) {
    return i.owner;
}
inline bool isTriggerObject(const ObjectInfo& i) {
    return i.trigger;
}
inline bool isDynamicObject(const ObjectInfo& i) {
    return i.dynamic;
}
inline bool movesObject(const ObjectInfo& i) {
    return i.moves;
}
inline bool isLooseObject(const ObjectInfo& i) {
    return i.loose;
}
// A character mover's own capsule, or a body that rides on a mover's object.
bool ridesMover(const ObjectInfo& i);

// The collider that a wrapper (a compound child, a triangle of a mesh, a plain object) belongs to.
ColliderEntry* colliderOf(const btCollisionObjectWrapper* w);
// The collider of a manifold point's side (index is the compound child for bodies).
ColliderEntry* colliderOf(const btCollisionObject* o, int index);

// Keeps pairs out of the broadphase that can never make contacts or trigger enters:
// layer-ignored ones, two things no step moves, and two parts of one owner. Pairs with a
// trigger stay in the pair cache as candidates for the exact test after the step.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// The step's near callback: leaves trigger pairs out of contact generation (they are tested
// after the step), the rest as Bullet does it. Only the step uses it; queries on trigger pairs
// still get every shape algorithm's contact points.
void stepNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                      const btDispatcherInfo& info);

struct PairKey {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    auto operator<=>(const PairKey&) const = default;
};

struct WorldImpl {
    explicit WorldImpl(World& w, PhysicsWorld& o);
    ~WorldImpl();

    World* world;
    PhysicsWorld* owner;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<CapsuleBoxAlgorithms> capsuleBox;  // in the dispatcher's table
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    PairFilter filter;

    std::vector<std::unique_ptr<BodyEntry>> bodies;         // in the order they were enabled
    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // likewise
    std::unordered_map<const SceneObject*, BodyEntry*> bodyByObject;
    std::unordered_map<const SceneObject*, ColliderEntry*> moverByObject;

    std::vector<PairKey> triggerPairs;  // overlapping after the last step, sorted
    std::vector<PairKey> contactPairs;  // touching after the last step, sorted
    double accumulator = 0.0;
    std::uint64_t steps = 0;
    std::uint64_t layerVersion = 0;
    std::uint64_t hierarchySeen = ~0ull;  // the scene's hierarchy version at the last sync

    // The scene's kill height ("physics" section), kept for the scene that set it; the witness
    // tells that scene from a later one built at the same address.
    struct {
        const Scene* scene = nullptr;
        Ref<SceneObject> witness;
        bool hasWitness = false;
        float y = 0.0f;
    } killHeight;
    void removeFallen();  // PhysicsKillHeight.cpp

    // Structure (PhysicsWorld.cpp)
    // quick: trust the entry's lookups (see ColliderEntry::lookupsKnown).
    void place(ColliderEntry& e, bool quick = false);
    Role placementRole(ColliderEntry& e, const ShapeDesc& d, bool quick);
    void addPlaced(ColliderEntry& e);
    void unplace(ColliderEntry& e);
    void replaceSubtree(SceneObject& root);
    void rebuildBody(BodyEntry& b);
    void applyProps(BodyEntry& b);
    void buildShape(ColliderEntry& e, const ShapeKey& key, const ShapeDesc& desc);
    void removeBodyObject(BodyEntry& b);
    void forgetPairs(std::uint64_t order);
    void wakeAround(const btCollisionObject& o);
    BodyEntry* bodyAbove(const SceneObject& o) const;
    ColliderEntry* moverAbove(const SceneObject& o) const;

    // Sync (PhysicsSync.cpp)
    void syncIn();
    void syncBody(BodyEntry& b);
    void syncCollider(ColliderEntry& e, bool quick);
    void writeBack();
    void refreshFilters();

    // Events (PhysicsEvents.cpp)
    void deliverEvents();
};

Pose worldPoseOf(const Collider& c);
Pose objectPose(const SceneObject& o);
ShapeKey shapeKeyOf(const Collider& c, const ShapeDesc& d, bool exact);
std::uint32_t layerMask(int layer);
std::uint64_t layerMatrixVersion();

}  // namespace physics
}  // namespace brawler
