#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Collision.h"

namespace brawler {

class RigidBody;

namespace physics {
struct ColliderEntry;
struct WorldImpl;
}  // namespace physics

// A collider's shape in its object's local space, before the object's scale.
struct ShapeDesc {
    enum class Kind { None, Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::None;
    Vec3 size{0.0f};  // Box: full size. Sphere: x is the radius. Capsule: x radius, y height.
    int axis = 1;     // Capsule: the axis it lies along (0 x, 1 y, 2 z)
    const std::vector<Vec3>* vertices = nullptr;  // Mesh
    const std::vector<int>* indices = nullptr;    // Mesh: three per triangle
};

// Base of every collider. Which role a collider plays is found from where it sits: under a
// RigidBody (on its object or an ancestor) it is part of that body; with no body above it, it
// is level geometry that never moves by itself; a trigger reports overlaps and blocks nothing.
class Collider : public Component {
  public:
    bool isTrigger = false;
    Vec3 center{0.0f};      // in the object's local space
    bool walkable = false;  // level geometry that goes into the navigation mesh
    // Triggers ignore other triggers unless both set this.
    bool hitsTriggers = false;

    virtual ShapeDesc shape() const = 0;
    // The point of the collider nearest to `world`; the point itself when it lies inside.
    virtual Vec3 closestPoint(Vec3 world) const = 0;

    // The body this collider moves with: the nearest RigidBody on its object or an ancestor.
    RigidBody* attachedRigidBody() const;
    Vec3 worldCenter() const;

    void onEnable() override;
    void onDisable() override;

  protected:
    physics::ColliderEntry* physicsEntry() const { return entry_; }

  private:
    friend class PhysicsWorld;
    friend struct physics::WorldImpl;
    physics::ColliderEntry* entry_ = nullptr;
};

// Shared by the shape classes: nearest point of a capsule (segment a-b, radius r).
Vec3 closestPointOnCapsule(Vec3 p, Vec3 a, Vec3 b, float r);
// Largest absolute component, for radii under non-uniform scale.
float maxAbs(float a, float b);

}  // namespace brawler
