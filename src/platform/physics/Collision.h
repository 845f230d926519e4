#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace brawler {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};        // from the other collider towards this one
    float separation = 0.0f;  // negative while the two overlap
};

// What onCollisionEnter hears: the other side of a contact that began in the last physics
// step. The pointers are valid for the call only.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    SceneObject* object = nullptr;   // the other collider's object
    RigidBody* rigidBody = nullptr;  // the other side's body; null for level geometry
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0.0f};  // the other side's velocity minus this side's, before the step
};

}  // namespace brawler
