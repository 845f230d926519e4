#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

namespace physics {
struct BodyEntry;
struct WorldImpl;
}  // namespace physics

enum class ForceMode {
    Force,          // applied over the next physics step, divided by the mass
    Impulse,        // an instant change of momentum
    Acceleration,   // like Force, ignoring the mass
    VelocityChange  // like Impulse, ignoring the mass
};

// A body moved by the physics world. Its shape is the non-trigger colliders on its object and
// its children. A kinematic body is moved only by code (transform, movePosition); velocity and
// forces do not move it. A body on an object that also has a CharacterController follows the
// mover as a kinematic body.
class RigidBody final : public Component {
  public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    // A small loose thing (loot): character movers, and the bodies that ride on them, pass
    // through it (they neither stand on it nor are stopped by it, and it is never shoved off
    // by a push out of an overlap); the level and other bodies meet it as usual.
    bool loose = false;

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 radiansPerSecond);
    void setKinematic(bool on);
    void setFreezeRotation(bool on);

    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // Kinematic: moves there during the next step, pushing what is in the way. Otherwise a
    // teleport at the next step.
    void movePosition(Vec3 position);
    void moveRotation(Quat rotation);
    // Where the physics world has the body (the object's position when it is not simulated).
    Vec3 position() const;
    Quat rotation() const;
    // Simulated as kinematic right now (marked, or following a character mover).
    bool simulatedKinematic() const;
    bool inWorld() const { return entry_ != nullptr; }

    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsWorld;
    friend struct physics::WorldImpl;
    physics::BodyEntry* entry_ = nullptr;
    Vec3 velocity_{0.0f};  // kept while kinematic or outside the world
    Vec3 angularVelocity_{0.0f};
    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    Vec3 movePosition_{0.0f};
    Quat moveRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace brawler
