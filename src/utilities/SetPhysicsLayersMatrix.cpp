/*
 * Makes one class-wide PhysicsWorld call on creation, pairing layer 2 with itself; nothing here
 * undoes it.
 */
#include "utilities/SetPhysicsLayersMatrix.h"

#include "platform/core/Register.h"
#include "platform/physics/PhysicsWorld.h"

namespace brawler {

void SetPhysicsLayersMatrix::onCreate() {
    PhysicsWorld::ignoreLayerCollision(2, 2, true);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(SetPhysicsLayersMatrix) {}
