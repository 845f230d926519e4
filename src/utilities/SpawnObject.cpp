/*
 * Copies the referenced object into the scene at the authored position and rotation. onStart and
 * the registered operation share Spawn, so a repeated call asks for a further copy.
 */
#include "utilities/SpawnObject.h"

#include "platform/core/Log.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"

namespace brawler {

void SpawnObject::onStart() {
    // The flag is read just here, so setting it after the start spawns nothing.
    if (spawnOnStart) Spawn();
}

void SpawnObject::Spawn() {
    SceneObject* original = objectToSpawn.get();
    // An empty reference is logged and the call ends, before the dereference below.
    if (!original) {
        log().error("SpawnObject on " + object().path() + " has nothing to spawn");
        return;
    }
    // Top level, world placement; the copy is not kept.
    scene().instantiate(*original, spawnPosition, spawnRotation);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(SpawnObject) {
    t.field("objectToSpawn", &SpawnObject::objectToSpawn);
    t.field("spawnPosition", &SpawnObject::spawnPosition);
    t.field("spawnRotation", &SpawnObject::spawnRotation);
    t.field("spawnOnStart", &SpawnObject::spawnOnStart);
    t.op("Spawn", &SpawnObject::Spawn);
}
