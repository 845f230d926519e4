#pragma once
// Keeps the single-player arena populated: SizeSpawn enemies one second after the start, and
// a replacement one second after each reported death, until the match ends (EndMatch, on the
// player's K.O.): from then on nothing arrives, not even replacements already due.
#include <vector>

#include "enemies/EnemySpawner.h"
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
    void EndMatch();

  private:
    EnemySpawner spawner_{*this,
                          {MusuhAI, spawnPoints, spawnedEnemies, lastIndexSpawned, SizeSpawn}};
};

}  // namespace brawler
