/*
 * Spawns enemies through delayed routines and tracks them in spawnedEnemies. A routine carries the
 * round it was started in; that and the list's size are checked when it wakes, not when it is
 * started. OnEnemyDestroyed shrinks the list and orders a replacement, EndMatch makes pending
 * routines void, and SpawnMusuhAI opens play again.
 */
#include "enemies/GameManagersAI.h"

#include <algorithm>

#include "common/PlaySite.h"
#include "common/SpawnDraw.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {

void GameManagersAI::onStart() {
    instance = this;
    if (playSite(*this) == PlaySite::Arena) SpawnMusuhAI();
}

void GameManagersAI::SpawnMusuhAI() {
    if (ended_) {
        ended_ = false;  // EndMatch already moved the round on
        // The K.O. cleared the arena without a word to us.
        std::erase_if(spawnedEnemies, [](const Ref<SceneObject>& r) { return !r; });
    }
    for (int i = 0; i < SizeSpawn; ++i) start(SpawnRandomEnemyWithDelay(1.0f, round_));
}

void GameManagersAI::EndMatch() {
    if (ended_) return;
    ended_ = true;
    // A spawn started in round 0 now wakes to find round 1 and ends without adding an enemy.
    ++round_;
}

Routine GameManagersAI::SpawnRandomEnemyWithDelay(float delay, int round) {
    co_await wait(delay);
    if (round != round_) co_return;
    // Several spawns can be pending at once; with SizeSpawn 10 and 10 already listed, the surplus
    // ends here.
    if (static_cast<int>(spawnedEnemies.size()) >= SizeSpawn) co_return;
    const SpawnDraw draw = drawSpawn(random(), MusuhAI, spawnPoints, lastIndexSpawned);
    SceneObject* tpl = draw.original;
    SceneObject* point = draw.point;
    // Without a template or a point the attempt ends, and this routine does not try again.
    if (!tpl || !point) co_return;
    SceneObject& enemy =
        scene().instantiate(*tpl, point->transform().position(), point->transform().rotation());
    spawnedEnemies.emplace_back(&enemy);
    enemy.setActive(true);
}

void GameManagersAI::OnEnemyDestroyed(SceneObject& enemy) {
    auto it = std::find_if(spawnedEnemies.begin(), spawnedEnemies.end(),
                           [&](const Ref<SceneObject>& r) { return r.get() == &enemy; });
    if (it != spawnedEnemies.end()) spawnedEnemies.erase(it);
    // The list is kept current even after the end; just the replacement is withheld.
    if (ended_) return;
    if (static_cast<int>(spawnedEnemies.size()) < SizeSpawn)
        start(SpawnRandomEnemyWithDelay(1.0f, round_));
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
