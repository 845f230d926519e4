// Keeping objects and Bullet in step: code's changes go in before a step, the simulation's
// results come out after it.
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"

namespace brawler::physics {

namespace {

// Expresses a world pose in the space of a frame: the offset is rotated back by the inverse, so an
// unrotated frame at x = 1 sees a point at x = 3 as x = 2. Normalizing stops rounding from
// building up in the quaternion.
Pose relative(const Pose& frame, const Pose& world) {
    const Quat inv = glm::inverse(frame.rotation);
    return {inv * (world.position - frame.position), glm::normalize(inv * world.rotation)};
}

// Writes the interpolation transform and the motion state along with the body. Bullet derives a
// kinematic body's velocity from the gap between these, so a jump must leave none. The motion
// state can be null, as dynamic bodies are built without one.
void teleport(btRigidBody& body, const btTransform& t) {
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
    if (btMotionState* m = body.getMotionState()) m->setWorldTransform(t);
}

void setObjectPose(SceneObject& o, const Pose& p) {
    o.transform().setPosition(p.position);
    o.transform().setRotation(p.rotation);
}

}  // namespace

// The version is stored first so that syncIn does not come back here until the matrix changes
// again. Rewriting the bits alone would leave pairs already in the cache; refreshing the proxy
// drops them, so the filter is asked anew.
void WorldImpl::refreshFilters() {
    layerVersion = layerMatrixVersion();
    auto refresh = [this](btCollisionObject* co, const ObjectInfo& info) {
        btBroadphaseProxy* proxy = co->getBroadphaseHandle();
        if (!proxy) return;
        const FilterBits bits = filterBits(info);
        proxy->m_collisionFilterGroup = bits.group;
        proxy->m_collisionFilterMask = bits.mask;
        dynamics->refreshBroadphaseProxy(co);
    };
    for (auto& b : bodies)
        if (b->body) refresh(b->body.get(), b->info);
    for (auto& e : colliders)
        if (e->object) refresh(e->object.get(), e->info);
}

void WorldImpl::syncBody(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    SceneObject& o = rb.object();
    const bool following = moverByObject.count(&o) > 0;
    // A body that becomes loose (or stops being so) changes which pairs it may make.
    const bool loose = !rb.isKinematic && !following && rb.loose;
    // These four are fixed when the Bullet body is built, so a change in one needs a rebuild; the
    // rest can be set on the live body.
    if (rb.isKinematic != b.marked || following != b.following || o.layer() != b.layer ||
        loose != b.loose)
        rebuildBody(b);
    else
        applyProps(b);
    btRigidBody& body = *b.body;
    const Pose now = objectPose(o);
    // writeBack stores the pose it left on the object, so a difference here means code has moved
    // the object since.
    if (!(now == b.pose)) {
        const btTransform t = toBt(now);
        if (b.following) {
            b.motion->setWorldTransform(t);  // moved by its mover: pushes what it meets
        } else {
            teleport(body, t);
            body.activate(true);
        }
        b.pose = now;
    }
    b.movedThisStep = false;
    // Requests are used once. One that sets only position keeps the rotation from b.pose, and the
    // reverse.
    if (rb.hasMovePosition_ || rb.hasMoveRotation_) {
        const Pose target{rb.hasMovePosition_ ? rb.movePosition_ : b.pose.position,
                          rb.hasMoveRotation_ ? rb.moveRotation_ : b.pose.rotation};
        rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
        if (b.kinematic) {
            b.motion->setWorldTransform(toBt(target));
            // Tells writeBack to copy the result to the object, since it otherwise skips kinematic
            // bodies.
            b.movedThisStep = true;
        } else {
            teleport(body, toBt(target));
            body.activate(true);
        }
    }
}

void WorldImpl::syncCollider(ColliderEntry& e, bool quick) {
    place(e, quick);
    switch (e.role) {
        case Role::Static:
        case Role::Trigger: {
            const Pose p = worldPoseOf(*e.collider);
            if (p == e.pose) return;
            e.object->setWorldTransform(toBt(p));
            e.pose = p;
            return;
        }
        case Role::Mover: {
            // Movers stay upright: only the position follows the object, and its rotation is
            // dropped.
            const Pose p{worldPoseOf(*e.collider).position, identityQuat()};
            if (p == e.pose) return;
            auto* body = static_cast<btRigidBody*>(e.object.get());
            // A move that ended exactly at the recorded center goes through the motion state and
            // gives the body velocity. Any other change is a jump and gives none.
            if (e.moverMoved && p.position == e.moverCenter)
                body->getMotionState()->setWorldTransform(toBt(p));
            else
                teleport(*body, toBt(p));
            e.moverMoved = false;
            e.pose = p;
            return;
        }
        case Role::Part: {
            BodyEntry& b = *e.body;
            // Measured against b.pose, so bodies have to be synced before their colliders.
            const Pose rel = relative(b.pose, worldPoseOf(*e.collider));
            if (rel == e.pose || e.partIndex < 0) return;
            b.compound->updateChildTransform(e.partIndex, toBt(rel));
            e.pose = rel;
            return;
        }
        case Role::Unplaced:
            return;
    }
}

// Nothing here refreshes bounding boxes: the step does that for every object first.
void WorldImpl::syncIn() {
    if (layerVersion != layerMatrixVersion()) refreshFilters();
    for (auto& b : bodies) syncBody(*b);
    // Colliders keep the body and mover they found while no object changed parent.
    const std::uint64_t hierarchy = world->scene().hierarchyVersion();
    const bool quick = hierarchy == hierarchySeen;
    hierarchySeen = hierarchy;
    for (auto& e : colliders) syncCollider(*e, quick);
}

void WorldImpl::writeBack() {
    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        // Kinematic bodies follow their objects, so they have nothing to give back unless a move
        // request drove them in this step.
        if (!b.body || (b.kinematic && !b.movedThisStep)) continue;
        SceneObject& o = b.rb->object();
        setObjectPose(o, toPose(b.body->getWorldTransform()));
        // Read back rather than copied, because going through the transform may round the values
        // and the next syncBody compares exactly.
        b.pose = objectPose(o);
        b.movedThisStep = false;
    }
    // Triggers ride on whatever carries them; bring them to where the step left their objects.
    for (auto& e : colliders) {
        if (e->role != Role::Trigger) continue;
        const Pose p = worldPoseOf(*e->collider);
        if (p == e->pose) continue;
        e->object->setWorldTransform(toBt(p));
        e->pose = p;
    }
    dynamics->updateAabbs();
}

}  // namespace brawler::physics
