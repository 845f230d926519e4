#include "utilities/SceneUtilities.h"

#include "platform/animation/ClipPlayer.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

void CameraAnimation::onCreate() { _animation = getComponent<ClipPlayer>(); }

void CameraAnimation::onStart() {
    if (!animationClip || !_animation) return;
    const std::string& name = animationClip.name;
    _animation->addClip(animationClip, name);
    _animation->setSpeed(name, animationSpeed);
    _animation->play(name);
}

void ColliderScript::onCreate() { colliderComponent = getComponent<Collider>(); }

void ColliderScript::onStart() {
    switch (colliderType) {
        case ColliderType::Box: {
            auto& c = object().addComponent<BoxCollider>();
            c.size = colliderSize;
            c.center = colliderCenter;
            colliderComponent = &c;
            break;
        }
        case ColliderType::Sphere: {
            auto& c = object().addComponent<SphereCollider>();
            c.radius = colliderSize.x;
            c.center = colliderCenter;
            colliderComponent = &c;
            break;
        }
        case ColliderType::Capsule: {
            auto& c = object().addComponent<CapsuleCollider>();
            c.radius = colliderSize.x;
            c.height = colliderSize.y;
            c.center = colliderCenter;
            c.direction = static_cast<int>(colliderSize.z);  // truncated toward zero
            colliderComponent = &c;
            break;
        }
    }
}

void SpawnObject::onStart() {
    if (spawnOnStart) Spawn();
}

void SpawnObject::Spawn() {
    if (SceneObject* original = objectToSpawn.get()) scene().instantiate(*original, spawnPosition, spawnRotation);
}

void SphereMovement::onStart() { rb = getComponent<RigidBody>(); }

void SphereMovement::onUpdate() {
    const Vec3 p = transform().position();
    if (p.y >= maxHeight) direction = -1.0f;
    else if (p.y <= minHeight) direction = 1.0f;
    if (rb) rb->movePosition(p + Vec3(0.0f, 1.0f, 0.0f) * direction * speed * static_cast<float>(deltaTime()));
}

void SetPhysicsLayersMatrix::onCreate() { PhysicsWorld::ignoreLayerCollision(2, 2, true); }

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
