/*
 * Ties the spawner to the single-player arena: the start publishes this instance and asks for the
 * first enemies, and later calls pass straight through to the spawner, which works on this
 * component's own registered lists.
 */
#include "enemies/GameManagersAI.h"

#include "common/PlaySite.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {

void GameManagersAI::onStart() {
    instance = this;
    // Outside the arena the instance is still set, but the start asks for no enemies.
    if (playSite(*this) == PlaySite::Arena) SpawnMusuhAI();
}

void GameManagersAI::SpawnMusuhAI() {
    spawner_.spawnAll();
}

void GameManagersAI::EndMatch() {
    spawner_.stop();
}

void GameManagersAI::OnEnemyDestroyed(SceneObject& enemy) {
    spawner_.onDestroyed(enemy);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(GameManagersAI) {
    t.field("MusuhAI", &GameManagersAI::MusuhAI);
    // Each one is a live enemy with its body, agent and routines.
    t.field("SizeSpawn", &GameManagersAI::SizeSpawn).range(0, 256);
    t.field("spawnedEnemies", &GameManagersAI::spawnedEnemies);
    t.field("lastIndexSpawned", &GameManagersAI::lastIndexSpawned);
    t.field("spawnPoints", &GameManagersAI::spawnPoints);
    t.op("SpawnMusuhAI", &GameManagersAI::SpawnMusuhAI);
    t.op("EndMatch", &GameManagersAI::EndMatch);
}
