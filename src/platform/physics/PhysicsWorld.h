#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Service.h"

namespace brawler {

class World;
class Collider;
class RigidBody;

namespace physics {
struct WorldImpl;
}

// A hit of a shape swept through the world.
struct ShapeHit {
    float distance = 0.0f;  // along the sweep
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // of the surface hit, towards the swept shape
    Collider* collider = nullptr;
};

// The physics world of one running game (Bullet): rigid bodies, level geometry, triggers and
// character movers. Steps of 0.02 s are taken from the frame time. Before each step the
// transforms that code changed are pushed into the bodies; after it the simulated bodies are
// written back to their objects, and the trigger and collision enters of that step are
// delivered to every enabled component of both objects (and of the bodies they belong to), in
// the order the colliders were created.
class PhysicsWorld : public Service {
  public:
    static constexpr double kFixedStep = 0.02;
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    int order() const override { return 0; }
    void physics(double frameTime) override;
    void sceneUnloading(Scene& scene) override;

    // One fixed step with its syncs and events (physics() takes these from the frame time).
    void step();
    std::uint64_t stepCount() const;

    Vec3 gravity() const;
    void setGravity(Vec3 g);

    // Below this height a simulated body's object is removed at the end of the physics phase:
    // nothing falls forever. A setting of the scene (its "physics" section: {"killHeight": y});
    // with none, nothing is removed. Forgotten when the scene unloads.
    void setKillHeight(const Scene& scene, float y);
    std::optional<float> killHeight() const;

    // The layer matrix is process-wide and outlives every world: once two layers are told to
    // ignore each other they pass through each other in every world from then on.
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool layersCollide(int a, int b);
    static std::uint32_t layerCollisionMask(int layer);

    // Colliders overlapping the sphere whose object's layer is in layerMask (triggers
    // included), in creation order. Uses the poses of the last step, plus whatever has been
    // added since.
    std::vector<Collider*> overlapSphere(Vec3 center, float radius,
                                         std::uint32_t layerMask = kAllLayers);

    // The character mover's queries: an upright capsule (height end to end) at center. Both
    // ignore triggers, `self` and what moves with it, and layers self's layer ignores.
    bool capsuleCast(const Collider& self, Vec3 center, float radius, float height, Vec3 direction,
                     float maxDistance, ShapeHit& hit);
    // The smallest push that takes the capsule out of what it overlaps (zero when free).
    Vec3 capsuleDepenetration(const Collider& self, Vec3 center, float radius, float height);

    // Called by the components as they are enabled and disabled.
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    // A body's kinematic mark changed: rebuild it now so velocity writes land where they should.
    void refreshBody(RigidBody& body);

    physics::WorldImpl& impl() { return *impl_; }

  private:
    std::unique_ptr<physics::WorldImpl> impl_;
};

}  // namespace brawler
