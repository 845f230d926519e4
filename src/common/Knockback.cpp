/*
 * Draws the number that heavyRoll judges, and replaces a hit body's motion with the throw.
 */
#include "common/Knockback.h"

#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

bool rollHeavyHit(Random& random) {
    return heavyRoll(random.range(0.0f, 100.0f));
}

void knockBack(RigidBody& body, const Transform& facing, float speed, float lift) {
    body.setVelocity(Vec3(0.0f));
    // With forward (0, 0, 1) and speed 5 the body leaves at (0, 0, -5).
    body.setVelocity(body.velocity() - facing.forward() * speed);
    if (lift > 0.0f) body.addForce(facing.up() * lift, ForceMode::Force);
}

}  // namespace brawler
