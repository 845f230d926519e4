/*
 * Passes a component's velocity, force and move requests to its Bullet body, or keeps them in the
 * component when there is none to take them. Enabling registers the component with the physics
 * world and disabling takes it out; the entry pointer decides which path each call takes.
 * Velocities and forces reach a non-kinematic body at once, while move targets wait as flagged
 * values for the physics world to pick up.
 */
#include "platform/physics/RigidBody.h"

#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace brawler {

using physics::toBt;
using physics::toVec;

namespace {

// Null when there is no entry, no Bullet body or a kinematic one, so callers need just one test
// before falling back to the stored values.
btRigidBody* dynamicBody(physics::BodyEntry* e) {
    return e && e->body && !e->kinematic ? e->body.get() : nullptr;
}

}  // namespace

Vec3 RigidBody::velocity() const {
    if (btRigidBody* b = dynamicBody(entry_)) return toVec(b->getLinearVelocity());
    return velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
    // Stored first, so the value survives even when no dynamic body can take it.
    velocity_ = v;
    if (btRigidBody* b = dynamicBody(entry_)) {
        b->setLinearVelocity(toBt(v));
        // Bullet does not integrate a sleeping body, so without waking it the new velocity would
        // have no effect.
        b->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    if (btRigidBody* b = dynamicBody(entry_)) return toVec(b->getAngularVelocity());
    return angularVelocity_;
}

void RigidBody::setAngularVelocity(Vec3 radiansPerSecond) {
    angularVelocity_ = radiansPerSecond;
    if (btRigidBody* b = dynamicBody(entry_)) {
        b->setAngularVelocity(toBt(radiansPerSecond));
        b->activate(true);
    }
}

void RigidBody::setKinematic(bool on) {
    isKinematic = on;
    if (!entry_) return;
    if (auto* physics = world().findService<PhysicsWorld>()) physics->refreshBody(*this);
}

void RigidBody::setFreezeRotation(bool on) {
    freezeRotationX = freezeRotationY = freezeRotationZ = on;
}

void RigidBody::addForce(Vec3 force, ForceMode mode) {
    btRigidBody* b = dynamicBody(entry_);
    // The field is tested as well as the entry, since code can write isKinematic directly and
    // leave the entry's own mark behind.
    if (!b || isKinematic) return;  // kinematic bodies go only where code puts them
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(toBt(force));
            break;
        case ForceMode::Acceleration:
            // Bullet divides a force by the mass, so multiplying first cancels it: 10 on a mass of
            // 2 is applied as 20 and accelerates by 10.
            b->applyCentralForce(toBt(force * entry_->mass));
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(toBt(force));
            break;
        case ForceMode::VelocityChange:
            b->setLinearVelocity(b->getLinearVelocity() + toBt(force));
            break;
    }
    b->activate(true);
}

void RigidBody::movePosition(Vec3 position) {
    if (!entry_) {
        transform().setPosition(position);
        return;
    }
    // A second call before the target is consumed replaces the first.
    movePosition_ = position;
    hasMovePosition_ = true;
}

void RigidBody::moveRotation(Quat rotation) {
    if (!entry_) {
        transform().setRotation(rotation);
        return;
    }
    moveRotation_ = glm::normalize(rotation);
    hasMoveRotation_ = true;
}

Vec3 RigidBody::position() const {
    // A target still waiting from movePosition does not show here.
    if (entry_ && entry_->body) return toVec(entry_->body->getWorldTransform().getOrigin());
    return transform().position();
}

Quat RigidBody::rotation() const {
    if (entry_ && entry_->body)
        return physics::toQuat(entry_->body->getWorldTransform().getRotation());
    return transform().rotation();
}

bool RigidBody::simulatedKinematic() const {
    return entry_ ? entry_->kinematic : isKinematic;
}

void RigidBody::onEnable() {
    world().service<PhysicsWorld>().addBody(*this);
}

void RigidBody::onDisable() {
    if (auto* physics = world().findService<PhysicsWorld>()) physics->removeBody(*this);
    // Drops unconsumed targets, which would otherwise still be flagged when the component is
    // enabled again.
    hasMovePosition_ = hasMoveRotation_ = false;
}

BRAWLER_COMPONENT(RigidBody) {
    t.field("mass", &RigidBody::mass);
    t.field("drag", &RigidBody::drag);
    t.field("angularDrag", &RigidBody::angularDrag);
    t.field("useGravity", &RigidBody::useGravity);
    t.field("isKinematic", &RigidBody::isKinematic);
    t.field("freezeRotationX", &RigidBody::freezeRotationX);
    t.field("freezeRotationY", &RigidBody::freezeRotationY);
    t.field("freezeRotationZ", &RigidBody::freezeRotationZ);
    t.field("loose", &RigidBody::loose);
    t.op("setKinematic", &RigidBody::setKinematic);
    t.op("setFreezeRotation", &RigidBody::setFreezeRotation);
    t.op("setVelocity", &RigidBody::setVelocity);
    t.op("movePosition", &RigidBody::movePosition);
}

}  // namespace brawler
