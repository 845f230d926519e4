#pragma once
// Places a copy of an object at a fixed spot, on start or when its operation is called.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class SpawnObject : public Component {
  public:
    Ref<SceneObject> objectToSpawn;
    Vec3 spawnPosition{0.0f};
    Quat spawnRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool spawnOnStart = false;

    void onStart() override;
    void Spawn();
};

}  // namespace brawler
