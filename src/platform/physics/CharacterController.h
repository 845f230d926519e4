#pragma once
#include "platform/physics/Collider.h"

namespace brawler {

// What the last move touched.
enum CollisionFlags : unsigned {
    CollidedNone = 0,
    CollidedSides = 1u,
    CollidedAbove = 2u,
    CollidedBelow = 4u,
};

// The collision-aware mover: an upright capsule (it does not turn with its object) moved by
// code. It slides along walls, climbs steps lower than stepOffset, stands on slopes up to
// slopeLimit and keeps skinWidth away from what it touches. It blocks bodies and other movers,
// and triggers see it like any collider.
class CharacterController : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.0f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f;  // degrees
    float skinWidth = 0.08f;
    float minMoveDistance = 0.001f;  // shorter moves are ignored

    // Moves by delta (world space), stopping at and sliding along what is in the way.
    unsigned move(Vec3 delta);
    // Moves at speed (units per second, y ignored) for this frame, falling under gravity.
    bool simpleMove(Vec3 speed);
    bool isGrounded() const { return grounded_; }
    unsigned collisionFlags() const { return flags_; }

    ShapeDesc shape() const override;
    Vec3 closestPoint(Vec3 world) const override;
    float worldRadius() const;
    float worldHeight() const;

  private:
    struct Walk;
    unsigned moveSide(Walk& w, Vec3 step, bool allowStep);
    unsigned moveVertical(Walk& w, float dy);
    bool grounded_ = false;
    unsigned flags_ = CollidedNone;
    float fallSpeed_ = 0.0f;
};

}  // namespace brawler
