#pragma once
// Small components scene authors attach to objects: play a clip, add a collider, spawn a copy,
// move a body up and down, and switch off collisions within physics layer 2.
#include "platform/animation/AnimationClip.h"
#include "platform/animation/Readout.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/AssetRef.h"

namespace brawler {

class ClipPlayer;
class Collider;
class RigidBody;

class CameraAnimation : public Component {
  public:
    AssetRef<AnimationClip> animationClip;
    float animationSpeed = 1.0f;
    Ref<ClipPlayer> _animation;

    void onCreate() override;
    void onStart() override;
};

enum class ColliderType { Box = 0, Sphere = 1, Capsule = 2 };

class ColliderScript : public Component {
  public:
    ColliderType colliderType = ColliderType::Box;
    Vec3 colliderSize{1.0f};
    Vec3 colliderCenter{0.0f};
    Ref<Collider> colliderComponent;

    void onCreate() override;
    void onStart() override;
};

class SpawnObject : public Component {
  public:
    Ref<SceneObject> objectToSpawn;
    Vec3 spawnPosition{0.0f};
    Quat spawnRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool spawnOnStart = false;

    void onStart() override;
    void Spawn();
};

class SphereMovement : public Component {
  public:
    float speed = 5.0f;
    float maxHeight = 5.0f;
    float minHeight = 0.0f;
    Ref<RigidBody> rb;
    // +1 going up, -1 going down; shown in dumps, kept by the component.
    Readout<float> direction{1.0f};

    void onStart() override;
    void onUpdate() override;
};

class SetPhysicsLayersMatrix : public Component {
  public:
    void onCreate() override;
};

}  // namespace brawler
