#include "utilities/SceneUtilities.h"

#include <cmath>
#include <memory>

#include "platform/animation/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace brawler {

void CameraAnimation::onCreate() {
    _animation = getComponent<ClipPlayer>();
}

void CameraAnimation::onStart() {
    if (!animationClip) return;
    if (!_animation) {
        log().error("CameraAnimation on " + object().path() + " has no ClipPlayer; clip " +
                    animationClip.name + " not played");
        return;
    }
    // Registered under the clip's own name, so a clip the player already has under that name is
    // replaced.
    const std::string name = animationClip->name;
    _animation->addClip(animationClip, name);
    _animation->setSpeed(name, animationSpeed);
    _animation->play(name);
}

namespace {

// The whole-number part of z, truncated toward zero, picks the capsule's axis (0 x, 1 y, 2 z).
// Values past the three axes would overflow the cast, so they go to the nearest axis.
int capsuleAxis(float z) {
    if (std::isnan(z)) return 1;
    const float whole = std::trunc(z);
    if (whole <= 0.0f) return 0;
    if (whole >= 2.0f) return 2;
    return static_cast<int>(whole);
}

}  // namespace

void ColliderScript::onCreate() {
    colliderComponent = getComponent<Collider>();
}

void ColliderScript::onStart() {
    // The shape is set before the collider is added, so it enters the physics world as authored.
    // A collider the object already had stays; only this component's reference moves on.
    std::unique_ptr<Collider> added;
    switch (colliderType) {
        case ColliderType::Box: {
            auto c = std::make_unique<BoxCollider>();
            c->size = colliderSize;
            added = std::move(c);
            break;
        }
        case ColliderType::Sphere: {
            auto c = std::make_unique<SphereCollider>();
            c->radius = colliderSize.x;
            added = std::move(c);
            break;
        }
        case ColliderType::Capsule: {
            auto c = std::make_unique<CapsuleCollider>();
            c->radius = colliderSize.x;
            c->height = colliderSize.y;
            c->direction = capsuleAxis(colliderSize.z);
            added = std::move(c);
            break;
        }
        default:  // not one of the three shapes: nothing is added
            return;
    }
    added->center = colliderCenter;
    colliderComponent = static_cast<Collider*>(&object().addComponent(std::move(added)));
}

void SpawnObject::onStart() {
    if (spawnOnStart) Spawn();
}

void SpawnObject::Spawn() {
    SceneObject* original = objectToSpawn.get();
    if (!original) {
        log().error("SpawnObject on " + object().path() + " has nothing to spawn");
        return;
    }
    // Top level, world placement; the copy is not kept.
    scene().instantiate(*original, spawnPosition, spawnRotation);
}

void SphereMovement::onStart() {
    rb = getComponent<RigidBody>();
    if (!rb)
        log().error("SphereMovement on " + object().path() +
                    " has no RigidBody; it stays where it is");
}

// Each frame, not each physics step: the target is one frame's distance from where the last step
// left the body, so a frame without a step only renews the target (at 60 frames a second the body
// covers about five sixths of `speed`).
void SphereMovement::onUpdate() {
    const Vec3 p = transform().position();
    if (p.y >= maxHeight)
        direction.value = -1.0f;
    else if (p.y <= minHeight)
        direction.value = 1.0f;
    if (rb)
        rb->movePosition(p + Vec3(0.0f, 1.0f, 0.0f) * direction.value * speed *
                                 static_cast<float>(deltaTime()));
}

void SetPhysicsLayersMatrix::onCreate() {
    PhysicsWorld::ignoreLayerCollision(2, 2, true);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(CameraAnimation) {
    t.field("animationClip", &CameraAnimation::animationClip);
    t.field("animationSpeed", &CameraAnimation::animationSpeed);
}
BRAWLER_COMPONENT(ColliderScript) {
    t.field("colliderType", &ColliderScript::colliderType);
    t.field("colliderSize", &ColliderScript::colliderSize);
    t.field("colliderCenter", &ColliderScript::colliderCenter);
}
BRAWLER_COMPONENT(SpawnObject) {
    t.field("objectToSpawn", &SpawnObject::objectToSpawn);
    t.field("spawnPosition", &SpawnObject::spawnPosition);
    t.field("spawnRotation", &SpawnObject::spawnRotation);
    t.field("spawnOnStart", &SpawnObject::spawnOnStart);
    t.op("Spawn", &SpawnObject::Spawn);
}
BRAWLER_COMPONENT(SphereMovement) {
    t.field("speed", &SphereMovement::speed);
    t.field("maxHeight", &SphereMovement::maxHeight);
    t.field("minHeight", &SphereMovement::minHeight);
    t.field("direction", &SphereMovement::direction);
}
BRAWLER_COMPONENT(SetPhysicsLayersMatrix) {}
