#pragma once
// Keeps the single-player arena populated: SizeSpawn enemies one second after the start, and
// a replacement one second after each reported death.
#include <vector>

#include "platform/core/Component.h"

namespace brawler {

class GameManagersAI : public Component {
  public:
    static inline Ref<GameManagersAI> instance;

    std::vector<Ref<SceneObject>> MusuhAI;
    int SizeSpawn = 10;
    std::vector<Ref<SceneObject>> spawnedEnemies;
    int lastIndexSpawned = -1;
    std::vector<Ref<SceneObject>> spawnPoints;

    void onStart() override;
    void SpawnMusuhAI();
    void OnEnemyDestroyed(SceneObject& enemy);

  private:
    Routine SpawnRandomEnemyWithDelay(float delay);
};

}  // namespace brawler
