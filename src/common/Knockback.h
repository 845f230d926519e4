#pragma once
// The push a fighter takes from a hit, the same for the player's fighter and the computer ones.
namespace brawler {

class Random;
class RigidBody;
class Transform;

// A roll from 0 to 100 below 50 is a heavy hit (a knockdown); the rest are light hits.
inline bool heavyRoll(float roll) {
    return roll < 50.0f;
}
// Draws the roll for one hit.
bool rollHeavyHit(Random& random);

// The body stops, then is thrown back against `facing`'s forward at `speed`; a `lift` above
// zero also pushes it up with that force.
void knockBack(RigidBody& body, const Transform& facing, float speed, float lift = 0.0f);

}  // namespace brawler
